#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// An HTTP client taken one step at a time, each step able to fail on its own, so a caller can say
// exactly which part of an exchange went wrong: check the platform, split the URL, open a session,
// a connection and a request, set it up, send, receive the response, query its headers, then read
// the body as it arrives. Closing is the end of each object's life. Texts are bytes as the caller
// gives them; URLs are UTF-8.
//
// http and https are supported. A step waits at most its timeout and can be cancelled from another
// thread through a flag the caller owns.
//
// A step says whether it worked by its result, and why not in a std::error_code: the library's own
// code (CURLcode, its message curl_easy_strerror's) in curlCategory(), a code of its transfer
// driver (CURLMcode) in curlMultiCategory() or of its URL parser (CURLUcode) in curlUrlCategory(),
// or errno in the system category where the library met a system error (a refused connection is
// ECONNREFUSED). A step that waited too long fails with CURLE_OPERATION_TIMEDOUT, a cancelled one
// with CURLE_ABORTED_BY_CALLBACK; these compare equal to std::errc::timed_out and
// std::errc::operation_canceled. A call out of turn or with a bad argument (an unknown method, a
// header line without a colon) fails with CURLE_BAD_FUNCTION_ARGUMENT.
namespace quenlo::http {

const std::error_category& curlCategory();
const std::error_category& curlMultiCategory();
const std::error_category& curlUrlCategory();

// Whether the client can run at all on this system (the library initialises and speaks HTTP).
[[nodiscard]] bool checkPlatform(std::error_code* error = nullptr);

struct UrlParts {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    std::string path;  // with the query, at least "/"
};

// Nothing when the text is not an absolute http or https URL.
[[nodiscard]] std::optional<UrlParts> crackUrl(std::string_view url, std::error_code* error = nullptr);

class Session {
  public:
    // `proxyList` holds entries separated by blanks or semicolons: "http=host:port" for http URLs,
    // "https=host:port" for https URLs, or "host:port" for both. Empty: direct connections.
    [[nodiscard]] static std::unique_ptr<Session> open(std::string_view proxyList = {},
                                                       std::error_code* error = nullptr);

    // The proxy for URLs of `scheme`, empty for none.
    std::string proxyFor(std::string_view scheme) const;

  private:
    Session() = default;
    std::string httpProxy_, httpsProxy_;
};

class Connection {
  public:
    [[nodiscard]] static std::unique_ptr<Connection> open(const Session& session, const UrlParts& url,
                                                          std::error_code* error = nullptr);

  private:
    friend class Request;
    Connection() = default;
    UrlParts url_;
    std::string proxy_;
};

// Each 0 sets no limit of its own (a connection still gives up after the library's few minutes).
struct Timeouts {
    std::chrono::milliseconds resolve{10'000};
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds send{30'000};
    // Longest wait for the response, and later for each piece of the body.
    std::chrono::milliseconds receive{30'000};
    // The whole exchange from send() to the body's end, however the pieces trickle in: a server
    // sending a byte now and then never passes the limits above.
    std::chrono::milliseconds total{0};
};

class Request {
  public:
    // `method` is "GET", "POST", "HEAD" or "PUT"; `pathAndQuery` replaces the connection URL's.
    [[nodiscard]] static std::unique_ptr<Request> open(const Connection& connection, std::string_view method,
                                                       std::string_view pathAndQuery,
                                                       std::error_code* error = nullptr);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Why the last step that returned false failed. Once the exchange broke off (it timed out, was
    // cancelled or the connection went) every later step that waits on it fails for the same reason.
    const std::error_code& error() const { return error_; }

    [[nodiscard]] bool setTimeouts(const Timeouts& timeouts);
    [[nodiscard]] bool setProxyCredentials(std::string_view user, std::string_view password);
    // The request neither stores nor sends cookies of its own accord; the caller's header lines
    // alone carry them.
    [[nodiscard]] bool disableCookies();
    [[nodiscard]] bool setFollowRedirects(bool follow);
    // Header lines separated by CR LF (the last may lack it). A line with an empty value is sent
    // as it is, not taken as a request to leave that header out.
    [[nodiscard]] bool addHeaders(std::string_view block);
    // While `*flag` is true every later step gives up at once.
    void setCancelFlag(const std::atomic<bool>* flag);

    // Resolves, connects and writes the request with `body`. Fails when the name does not
    // resolve, the connection is refused or the write fails or times out.
    [[nodiscard]] bool send(std::string_view body = {});
    // Waits for the status line and headers of the final response. Fails when none comes before
    // the receive timeout or the connection closes first.
    [[nodiscard]] bool receiveResponse();

    int statusCode() const { return status_; }
    // The final response's status line and header lines, each ending with CR LF, then CR LF.
    const std::string& queryHeaders() const { return headers_; }

    // Waits until body bytes are ready: how many (0 at the end of the body), or nothing when the
    // connection is lost, the chunked encoding is broken, the body is shorter than announced or
    // no byte came within the receive timeout.
    [[nodiscard]] std::optional<std::size_t> queryDataAvailable();
    // Takes up to `size` of the bytes ready.
    std::string readData(std::size_t size);

  private:
    struct Transfer;
    explicit Request(std::unique_ptr<Transfer> transfer);
    bool fail(std::error_code error);

    std::unique_ptr<Transfer> t_;
    int status_ = 0;
    std::string headers_;
    std::error_code error_;
};

}  // namespace quenlo::http
