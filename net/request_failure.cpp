/*
 * Maps each RequestFailure to its numbered text and carries failures in std::error_code.
 * failureText scans the fixed table and converts the matching UTF-8 text to GBK on each call; the
 * category's message() delegates to it, and make_error_code binds the enum value to the one
 * category instance.
 */
#include "net/request_failure.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/codepage.h"

namespace quenlo::net {
namespace {

// Written in UTF-8 here and handed out in the system's code page.
constexpr std::array<std::pair<RequestFailure, std::string_view>, 13> kFailureTexts{{
    {RequestFailure::NoHttpService, "700 当前系统不支持WinHttp服务!"},
    {RequestFailure::UrlNotSplit, "701 解析URL地址失败!"},
    {RequestFailure::SessionNotOpened, "702 创建WinHttp会话失败!"},
    {RequestFailure::ConnectionNotOpened, "703 创建WinHttp连接失败!"},
    {RequestFailure::RequestNotOpened, "704 创建WinHttp请求失败!"},
    {RequestFailure::TimeoutsNotSet, "705 设置超时时间失败!"},
    {RequestFailure::ProxyCredentialsNotSet, "707 设置代理凭证失败!"},
    {RequestFailure::CookiesNotDisabled, "708 禁止自动设置Cookies失败!"},
    {RequestFailure::RedirectsNotSet, "709 重定向设置失败!"},
    {RequestFailure::HeadersNotAdded, "710 设置协议头失败!"},
    {RequestFailure::SendFailed, "711 发送请求失败!"},
    {RequestFailure::NoResponse, "712 服务器未响应!"},
    {RequestFailure::ReadFailed, "713 读取数据失败!"},
}};

class RequestFailureCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "page request"; }
    // Any int may arrive here; a value missing from the table gives an empty message.
    std::string message(int value) const override { return failureText(static_cast<RequestFailure>(value)); }
};

}  // namespace

std::string failureText(RequestFailure failure) {
    for (const auto& [f, text] : kFailureTexts)
        if (f == failure) return codepage::utf8ToGbk(text);
    // A value with no table entry, such as 706, ends here with an empty text.
    return {};
}

const std::error_category& requestFailureCategory() {
    // A single function-local instance: error categories compare by address, so every code made by
    // make_error_code shares it.
    static const RequestFailureCategory category;
    return category;
}

std::error_code make_error_code(RequestFailure failure) {
    // For example, UrlNotSplit becomes value 701 in this category.
    return {static_cast<int>(failure), requestFailureCategory()};
}

}  // namespace quenlo::net
