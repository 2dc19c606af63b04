#pragma once

#include <string>
#include <system_error>

// Why a page request failed: each step of the exchange has its own failure, numbered as the
// request routine has always numbered them. The number starts the failure text and is what a
// caller stores or shows, so the values never change.
namespace quenlo::net {

enum class RequestFailure {
    NoHttpService = 700,  // the HTTP client cannot run on this system
    UrlNotSplit = 701,    // not an absolute http or https URL
    SessionNotOpened = 702,
    ConnectionNotOpened = 703,
    RequestNotOpened = 704,
    TimeoutsNotSet = 705,
    ProxyCredentialsNotSet = 707,  // 706 was never used
    CookiesNotDisabled = 708,
    RedirectsNotSet = 709,
    HeadersNotAdded = 710,  // a header line without a colon, for one
    SendFailed = 711,       // no connection, or the request could not be written
    NoResponse = 712,       // no status line and headers before the receive timeout
    ReadFailed = 713,       // the body broke off, stalled or passed the size limit
};

// The failure text (GBK), "701 ..." for UrlNotSplit.
std::string failureText(RequestFailure failure);

// The category of RequestFailure values held in a std::error_code; its message() is failureText.
const std::error_category& requestFailureCategory();

std::error_code make_error_code(RequestFailure failure);

}  // namespace quenlo::net

template <>
struct std::is_error_code_enum<quenlo::net::RequestFailure> : std::true_type {};
