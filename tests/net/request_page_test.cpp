/*
 * Tests the page request routine and the HTTP client beneath it against a local server that plays
 * back a scripted reply and records each request it gets. Every exchange goes through `fetch`,
 * which checks on every call that a failure carries its number, text and a lower-level cause, and
 * that a success carries no cause. The cases cover the numbered failures, URL splitting, settings
 * refused before any send, waits and overall deadlines, the page size limit, charset conversion to
 * GBK, header lines, proxies, redirects and cancellation. The client test follows the fixed order
 * of steps: session, connection, request, send, receive, then reads until no data is left.
 */
#include "net/request_page.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "gbk.h"
#include "local_server.h"
#include "platform/http.h"
#include "platform/system_error.h"

using quenlo::net::PageRequest;
using quenlo::net::PageResult;
using quenlo::net::RequestFailure;
using quenlo::net::requestPage;
using quenlo::testing::LocalServer;
using quenlo::testing::ReceivedRequest;
using quenlo::testing::Reply;
using namespace std::chrono_literals;

namespace {

// Every exchange goes through here: a result is either a page or exactly one failure text, and a
// failure says why its step failed.
PageResult fetch(const PageRequest& request) {
    PageResult r = requestPage(request);
    if (r.failed()) {
        EXPECT_EQ(r.failure.category(), quenlo::net::requestFailureCategory());
        // The number heads the text, followed by one space. For example, failure 711 must start
        // "711 ". Taking four characters works because every failure number has three digits.
        EXPECT_EQ(r.text.substr(0, 4), std::to_string(r.failure.value()) + " ");
        // A failure must keep the lower-level reason for the step that failed, and that reason
        // must have a message of its own.
        EXPECT_TRUE(r.cause) << r.text;
        EXPECT_NE(r.cause.message(), "") << r.text;
    } else {
        EXPECT_FALSE(r.cause) << r.cause.message();
    }
    return r;
}

// Wraps a raw libcurl code in the client's category so that it compares equal to `r.cause`.
// `std::error_code` equality compares both the value and the category.
std::error_code curlError(CURLcode code) {
    return {code, quenlo::http::curlCategory()};
}

std::error_code curlUrlError(CURLUcode code) {
    return {code, quenlo::http::curlUrlCategory()};
}

// A request with every other setting left at its default.
PageResult fetch(const std::string& url) {
    PageRequest request;
    request.url = url;
    return fetch(request);
}

// Every request gets the same reply. The lambda holds its own copy of `reply`, so the argument
// need not outlive the server.
LocalServer serving(const Reply& reply) {
    return LocalServer([reply](const ReceivedRequest&) { return reply; });
}

// Each failure keeps the number it has always been shown and stored with, at the head of its text.
TEST(RequestFailure, NamesKeepTheirNumbersAndTexts) {
    struct Case {
        RequestFailure failure;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {RequestFailure::NoHttpService, 700, "700 当前系统不支持WinHttp服务!"},
        {RequestFailure::UrlNotSplit, 701, "701 解析URL地址失败!"},
        {RequestFailure::SessionNotOpened, 702, "702 创建WinHttp会话失败!"},
        {RequestFailure::ConnectionNotOpened, 703, "703 创建WinHttp连接失败!"},
        {RequestFailure::RequestNotOpened, 704, "704 创建WinHttp请求失败!"},
        {RequestFailure::TimeoutsNotSet, 705, "705 设置超时时间失败!"},
        {RequestFailure::ProxyCredentialsNotSet, 707, "707 设置代理凭证失败!"},
        {RequestFailure::CookiesNotDisabled, 708, "708 禁止自动设置Cookies失败!"},
        {RequestFailure::RedirectsNotSet, 709, "709 重定向设置失败!"},
        {RequestFailure::HeadersNotAdded, 710, "710 设置协议头失败!"},
        {RequestFailure::SendFailed, 711, "711 发送请求失败!"},
        {RequestFailure::NoResponse, 712, "712 服务器未响应!"},
        {RequestFailure::ReadFailed, 713, "713 读取数据失败!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The failure converts to an `error_code`. Its message must be the same GBK text that
        // `failureText` gives, so both paths show the same words.
        const std::error_code code = c.failure;
        EXPECT_EQ(code.value(), c.number);
        EXPECT_EQ(quenlo::net::failureText(c.failure), gbk(c.text));
        EXPECT_EQ(code.message(), gbk(c.text));
    }
    // 706 is not among the failures above, and a number with no failure gives an empty text.
    EXPECT_EQ(quenlo::net::failureText(static_cast<RequestFailure>(706)), "");
}

TEST(RequestPage, UrlThatCannotBeSplitFailsBeforeAnyConnection) {
    // A live server makes the zero-request check at the end meaningful: a URL failure must stop
    // before anything is connected.
    LocalServer server = serving(Reply::page("x"));
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        CURLUcode cause;
    };
    // The URL split rejects several inputs. An empty URL, text with no scheme and a URL with no
    // host are refused, and so are the ftp and file schemes. Port 99999 is above 65535. The last
    // URL is 18 bytes: 17 readable characters and then an embedded NUL. By contrast, https passes
    // this step (see ProxyServesHttpUrlsOnly).
    const Case cases[] = {
        {"", CURLUE_BAD_SCHEME},
        {"not a url", CURLUE_BAD_SCHEME},
        {"127.0.0.1:" + port + "/", CURLUE_UNSUPPORTED_SCHEME},
        {"ftp://127.0.0.1:" + port + "/", CURLUE_UNSUPPORTED_SCHEME},
        {"http://", CURLUE_NO_HOST},
        {"http://127.0.0.1:99999/", CURLUE_BAD_PORT_NUMBER},
        {"file:///etc/passwd", CURLUE_UNSUPPORTED_SCHEME},
        {std::string("http://127.0.0.1/\0", 18), CURLUE_MALFORMED_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        PageResult r = fetch(c.url);
        EXPECT_EQ(r.failure, RequestFailure::UrlNotSplit);
        EXPECT_EQ(r.text, gbk("701 解析URL地址失败!"));
        // The cause keeps the URL parser's own code, not a general error.
        EXPECT_EQ(r.cause, curlUrlError(c.cause)) << r.cause.message();
    }
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST(RequestPage, ClosedPortFailsTheSend) {
    // Nothing listens on this port, so the connect is refused and the failure belongs to the send
    // step.
    PageResult r = fetch("http://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/");
    EXPECT_EQ(r.failure, RequestFailure::SendFailed);
    EXPECT_EQ(r.text, gbk("711 发送请求失败!"));
    // What the system said, kept as its errno.
    EXPECT_EQ(r.cause, quenlo::systemError(ECONNREFUSED)) << r.cause.message();
    // The same cause also matches the portable condition, so callers can test for it without
    // platform errno values.
    EXPECT_EQ(r.cause, std::errc::connection_refused);
}

// The steps before the send that fail on what the caller asked for, each with the number it has
// always had.
TEST(RequestPage, RefusedSettingsFailTheirStep) {
    // It has static storage so that the capture-free lambda below can name it. It is already true,
    // so the request is cancelled before it starts.
    static const std::atomic<bool> kCancelled{true};
    struct Case {
        const char* what;
        // This is a plain function pointer, so each lambda in the table must capture nothing.
        void (*change)(PageRequest&);
        RequestFailure failure;
        CURLcode cause;
    };
    // An unknown method, a negative timeout and a header line with no colon each fail their own
    // step. A preset cancel fails the send with the callback-abort code.
    const Case cases[] = {
        {"unknown method", [](PageRequest& r) { r.method = "DELETE"; }, RequestFailure::RequestNotOpened,
         CURLE_BAD_FUNCTION_ARGUMENT},
        {"negative timeout", [](PageRequest& r) { r.receiveTimeout = -1ms; }, RequestFailure::TimeoutsNotSet,
         CURLE_BAD_FUNCTION_ARGUMENT},
        {"header line without a colon", [](PageRequest& r) { r.headers = "no colon"; },
         RequestFailure::HeadersNotAdded, CURLE_BAD_FUNCTION_ARGUMENT},
        {"cancelled before it began", [](PageRequest& r) { r.cancel = &kCancelled; },
         RequestFailure::SendFailed, CURLE_ABORTED_BY_CALLBACK},
    };
    LocalServer server = serving(Reply::page("x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageRequest request;
        request.url = server.url();
        // Only the one setting named by the case differs from the defaults.
        c.change(request);
        PageResult r = fetch(request);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.cause, curlError(c.cause)) << r.cause.message();
    }
    // No case reaches the server, including the cancel, even though its failure is numbered as the
    // send.
    EXPECT_EQ(server.requests().size(), 0u);
}

// Steps the request routine always takes in order, taken out of turn or with what no connection can
// use: each refuses with its reason, and the exchange still goes through once in order.
TEST(HttpClient, StepsOutOfTurnSayWhy) {
    namespace http = quenlo::http;
    LocalServer server = serving(Reply::page("x"));
    std::error_code error;
    // The error is reported through the out-parameter, and the result tests false on failure.
    const auto session = http::Session::open({}, &error);
    ASSERT_TRUE(session) << error.message();
    // Connection::open checks the host and port before any network use. An empty host gives
    // NO_HOST, and ports 0 and 65536 fall outside 1 to 65535.
    for (const auto& [host, port, cause] :
         {std::tuple{"", 80, CURLUE_NO_HOST}, std::tuple{"127.0.0.1", 0, CURLUE_BAD_PORT_NUMBER},
          std::tuple{"127.0.0.1", 65536, CURLUE_BAD_PORT_NUMBER}}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(http::Connection::open(*session, {"http", host, port, "/"}, &error));
        EXPECT_EQ(error, curlUrlError(cause)) << error.message();
    }
    // crackUrl splits the server's URL into the parts that Connection::open takes.
    const auto url = http::crackUrl(server.url(), &error);
    ASSERT_TRUE(url) << error.message();
    const auto connection = http::Connection::open(*session, *url, &error);
    ASSERT_TRUE(connection) << error.message();
    // Methods are matched with their letter case, so lowercase "get" is refused.
    EXPECT_FALSE(http::Request::open(*connection, "get", "/", &error));
    EXPECT_EQ(error, curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    const auto request = http::Request::open(*connection, "GET", "/", &error);
    ASSERT_TRUE(request) << error.message();

    // Receiving or asking for data before the send is refused, and `error()` keeps the reason of
    // the last failed step.
    EXPECT_FALSE(request->receiveResponse());
    EXPECT_EQ(request->error(), curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    EXPECT_FALSE(request->queryDataAvailable());
    EXPECT_EQ(request->error(), curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    ASSERT_TRUE(request->send()) << request->error().message();
    // A request is sent only once; a second send is refused.
    EXPECT_FALSE(request->send());
    EXPECT_EQ(request->error(), curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    ASSERT_TRUE(request->receiveResponse()) << request->error().message();
    EXPECT_EQ(request->statusCode(), 200);
    // The one-byte body is reported as available, read, and then 0 marks the end of the data.
    EXPECT_EQ(request->queryDataAvailable(), 1u);
    EXPECT_EQ(request->readData(1), "x");
    EXPECT_EQ(request->queryDataAvailable(), 0u);
}

// The client's reasons read as libcurl words them, and its waits and cancels as the standard
// conditions.
TEST(HttpClient, ReasonsInTheLibrarysWords) {
    // Each category's message is the matching libcurl strerror text, one per libcurl error family.
    EXPECT_EQ(curlError(CURLE_COULDNT_RESOLVE_HOST).message(),
              curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST));
    EXPECT_EQ(curlUrlError(CURLUE_BAD_PORT_NUMBER).message(), curl_url_strerror(CURLUE_BAD_PORT_NUMBER));
    const std::error_code multi(CURLM_OUT_OF_MEMORY, quenlo::http::curlMultiCategory());
    EXPECT_EQ(multi.message(), curl_multi_strerror(CURLM_OUT_OF_MEMORY));
    // Timeouts and aborts map to the standard conditions, so callers can test them portably. Other
    // codes, such as a partial file, do not match them.
    EXPECT_EQ(curlError(CURLE_OPERATION_TIMEDOUT), std::errc::timed_out);
    EXPECT_EQ(curlError(CURLE_ABORTED_BY_CALLBACK), std::errc::operation_canceled);
    EXPECT_NE(curlError(CURLE_PARTIAL_FILE), std::errc::timed_out);
    // The same value 0 in two categories is not equal.
    EXPECT_NE(curlError(CURLE_OK), curlUrlError(CURLUE_OK));
}

TEST(RequestPage, HeaderLineWithoutColonFailsTheHeaders) {
    LocalServer server = serving(Reply::page("x"));
    PageRequest request;
    request.url = server.url();
    // The first line is well formed, but the second lacks a colon. The whole header set fails, so
    // nothing is sent.
    request.headers = "X-Good: 1\r\nnot a header line";
    PageResult r = fetch(request);
    EXPECT_EQ(r.failure, RequestFailure::HeadersNotAdded);
    EXPECT_EQ(r.text, gbk("710 设置协议头失败!"));
    EXPECT_EQ(r.cause, curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST(RequestPage, NoResponseFailsTheReceive) {
    struct Case {
        const char* what;
        Reply reply;
        CURLcode cause;
    };
    // A server that never answers and headers that never end both run out the 300 ms receive wait.
    // A close with no bytes gives GOT_NOTHING. All three are numbered as no response, because the
    // headers were never complete.
    const Case cases[] = {
        {"server never answers", Reply::stall(), CURLE_OPERATION_TIMEDOUT},
        {"server closes without a word", Reply::closeAtOnce(), CURLE_GOT_NOTHING},
        {"headers never finished",
         {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", Reply::Then::Stall},
         CURLE_OPERATION_TIMEDOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server = serving(c.reply);
        PageRequest request;
        request.url = server.url();
        request.receiveTimeout = 300ms;
        PageResult r = fetch(request);
        EXPECT_EQ(r.failure, RequestFailure::NoResponse);
        EXPECT_EQ(r.text, gbk("712 服务器未响应!"));
        EXPECT_EQ(r.cause, curlError(c.cause)) << r.cause.message();
    }
}

TEST(RequestPage, BrokenBodyFailsTheRead) {
    struct Case {
        const char* what;
        Reply reply;
        std::error_code cause;
    };
    // Each case breaks the body in a different way. "abc" sent against an announced 100 bytes is a
    // partial file. "zz" is not a hex chunk size, which gives a receive error. Chunks ending
    // without a final empty chunk are partial. Three of ten bytes followed by a stall time out.
    // One byte over the page limit gives the standard message_size condition, not a libcurl code.
    const Case cases[] = {
        {"body shorter than announced", Reply::truncated("abc", 100), curlError(CURLE_PARTIAL_FILE)},
        {"broken chunked encoding",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nxyz", Reply::Then::Close},
         curlError(CURLE_RECV_ERROR)},
        {"chunked body cut off",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", Reply::Then::Close},
         curlError(CURLE_PARTIAL_FILE)},
        {"body stalls",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", Reply::Then::Stall},
         curlError(CURLE_OPERATION_TIMEDOUT)},
        {"body over 16 MiB", Reply::page(std::string(quenlo::net::kMaxPageBytes + 1, 'a')),
         std::make_error_code(std::errc::message_size)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server = serving(c.reply);
        PageRequest request;
        request.url = server.url();
        // Only the stalled body needs a short wait; the others fail on their own.
        if (c.reply.then == Reply::Then::Stall) request.receiveTimeout = 300ms;
        PageResult r = fetch(request);
        EXPECT_EQ(r.failure, RequestFailure::ReadFailed);
        EXPECT_EQ(r.text, gbk("713 读取数据失败!"));
        EXPECT_EQ(r.cause, c.cause) << r.cause.message();
    }
}

// A server that sends a byte now and then never passes the step limits; the whole exchange still
// ends at its overall deadline, with the failure of the step it had reached.
TEST(RequestPage, SlowDripEndsAtTheOverallDeadline) {
    // The status line (17 bytes), the length line (22) and the blank line (2) make 41 header
    // bytes.
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    const std::string page = headers + std::string(1000, 'a');
    struct Case {
        const char* what;
        Reply reply;
        RequestFailure failure;
    };
    // The third argument is the header length, so only the body drips in the second case. If a
    // byte comes every 100 ms, the headers alone would take 4.1 s, far past the 800 ms deadline.
    const Case cases[] = {
        {"headers dripping", Reply::drip(page, 100ms), RequestFailure::NoResponse},
        {"body dripping", Reply::drip(page, 100ms, headers.size()), RequestFailure::ReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server = serving(c.reply);
        PageRequest request;
        request.url = server.url();
        request.receiveTimeout = 10s;  // ends neither case within the time allowed below
        request.totalTimeout = 800ms;
        const auto before = std::chrono::steady_clock::now();
        PageResult r = fetch(request);
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.cause, curlError(CURLE_OPERATION_TIMEDOUT)) << r.cause.message();
        // The exchange ends no earlier than the overall deadline, and far short of the 10 s step
        // wait or the full drip.
        EXPECT_GE(took, 800ms);
        EXPECT_LT(took, 5s);
    }
}

// The limit is inclusive: exactly kMaxPageBytes is read whole, while one byte more fails (see
// BrokenBodyFailsTheRead).
TEST(RequestPage, BodyOfExactlyTheLimitIsRead) {
    LocalServer server = serving(Reply::page(std::string(quenlo::net::kMaxPageBytes, 'a')));
    PageResult r = fetch(server.url());
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.text.size(), quenlo::net::kMaxPageBytes);
}

TEST(RequestPage, PagesComeBackAsGbk) {
    struct Case {
        const char* what;
        std::string body;      // as served
        std::string expected;  // the page text
    };
    // "\xFF" is not valid GBK, yet a page declared as GBK keeps its bytes, so no validity check is
    // made on such a page.
    const std::string gbkPage = "<html><meta charset=\"gbk\">" + gbk("中文") + "\xFF\x80</html>";
    const std::string gb2312Page =
        "<META http-equiv=Content-Type content=\"text/html; charset=GB2312\">" + gbk("公告");
    const std::string plain = gbk("公告：一切正常") + "\r\n\x81\x30";
    // The charset declared in the page's meta tag, in any letter case, decides the conversion, and
    // a UTF-8 byte-order mark is dropped. GBK and GB2312 pages, pages with no declaration and
    // pages with unknown names keep their bytes. An empty body stays empty.
    const Case cases[] = {
        {"declared utf-8", "<meta charset=\"utf-8\"><p>\xE4\xB8\xAD\xE6\x96\x87</p>",
         "<meta charset=\"utf-8\"><p>" + gbk("中文") + "</p>"},
        {"declared UTF-8 with a byte-order mark", "\xEF\xBB\xBF<META CHARSET=UTF-8>\xE5\x85\xAC",
         "<META CHARSET=UTF-8>" + gbk("公")},
        {"declared big5", "<meta content=\"text/html; charset=big5\">\xA4\xA4",
         "<meta content=\"text/html; charset=big5\">" + gbk("中")},
        {"declared gbk, bytes untouched", gbkPage, gbkPage},
        {"declared gb2312 in capitals, bytes untouched", gb2312Page, gb2312Page},
        {"plain text file, bytes untouched", plain, plain},
        {"unknown charset, bytes untouched", "<meta charset=x-nothing>\xFF", "<meta charset=x-nothing>\xFF"},
        {"empty body", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server = serving(Reply::page(c.body));
        PageResult r = fetch(server.url("/Soft_Notice.txt"));
        EXPECT_FALSE(r.failed()) << r.text;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST(RequestPage, HeadYieldsAnEmptyPage) {
    // The server announces 5 bytes but sends none and then closes. The HEAD result is an empty
    // page, not a read failure.
    LocalServer server([](const ReceivedRequest&) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n", Reply::Then::Close};
    });
    PageRequest request;
    request.url = server.url();
    request.method = "HEAD";
    PageResult r = fetch(request);
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.text, "");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "HEAD");
}

TEST(RequestPage, ErrorStatusYieldsItsBody) {
    // A 404 is not a failure: the status and the body are both returned.
    LocalServer server = serving(Reply::page(gbk("找不到"), "", 404));
    PageResult r = fetch(server.url());
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.text, gbk("找不到"));
}

TEST(RequestPage, DefaultHeaderLinesAreSent) {
    LocalServer server = serving(Reply::page("x"));
    ASSERT_FALSE(fetch(server.url("/a?b=1")).failed());
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest got = server.requests()[0];
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.target, "/a?b=1");
    // The default lines are sent as fixed strings. No Cookie line is sent when no cookies are
    // given, and no Expect line is sent either.
    EXPECT_EQ(got.header("User-Agent"),
              "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
    EXPECT_EQ(got.header("Accept"), "text/html, application/xhtml+xml, */*");
    EXPECT_EQ(got.header("Accept-Encoding"), "gbk, GB2312");
    EXPECT_EQ(got.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.header("Cache-Control"), "no-cache");
    // The default Host line includes the port.
    EXPECT_EQ(got.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(got.headerCount("Cookie"), 0);
    EXPECT_EQ(got.headerCount("Expect"), 0);
}

TEST(RequestPage, CallerLinesReplaceDefaultsOfTheSameName) {
    LocalServer server = serving(Reply::page("x"));
    PageRequest request;
    request.url = server.url();
    // The last line without CR LF, names in other letter case, a Host of another name.
    request.headers =
        "Host: notice.example\r\nuser-agent: Tester/1.0\r\nCONTENT-TYPE:text/plain\r\nX-Empty:\r\nX-Extra: "
        "yes";
    // The cookies field becomes the Cookie line as it stands.
    request.cookies = "a=1; b=2";
    ASSERT_FALSE(fetch(request).failed());
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest got = server.requests()[0];
    EXPECT_EQ(got.header("Host"), "notice.example");
    EXPECT_EQ(got.headerCount("Host"), 1);
    EXPECT_EQ(got.header("User-Agent"), "Tester/1.0");
    EXPECT_EQ(got.headerCount("User-Agent"), 1);
    EXPECT_EQ(got.header("Content-Type"), "text/plain");
    EXPECT_EQ(got.headerCount("Content-Type"), 1);
    EXPECT_EQ(got.headerCount("X-Empty"), 1);
    EXPECT_EQ(got.header("X-Extra"), "yes");
    EXPECT_EQ(got.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(got.header("Cookie"), "a=1; b=2");
}

TEST(RequestPage, DataIsSentAsTheBody) {
    LocalServer server = serving(Reply::page("ok"));
    // POST and PUT both send `data` as the body, with a matching Content-Length. The shared server
    // records the two requests in order.
    for (const char* method : {"POST", "PUT"}) {
        SCOPED_TRACE(method);
        PageRequest request;
        request.url = server.url("/form");
        request.method = method;
        request.data = "name=" + gbk("张三") + "&x=1";
        PageResult r = fetch(request);
        EXPECT_EQ(r.text, "ok");
    }
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& got : server.requests()) {
        EXPECT_EQ(got.body, "name=" + gbk("张三") + "&x=1");
        EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
    }
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[1].method, "PUT");
}

TEST(RequestPage, ChinesePathIsSentEscapedInUtf8) {
    LocalServer server = serving(Reply::page("x"));
    // The path and query, given as GBK bytes, are sent as percent-escaped UTF-8, with the space as
    // %20.
    ASSERT_FALSE(fetch(server.url("/") + gbk("公告") + " 1.txt?q=" + gbk("中")).failed());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/%E5%85%AC%E5%91%8A%201.txt?q=%E4%B8%AD");
}

TEST(RequestPage, ProxyGetsTheAbsoluteUrlAndCredentials) {
    // The environment's exceptions do not apply to a proxy the caller names.
    struct NoProxyEverywhere {
        NoProxyEverywhere() {
            ::setenv("NO_PROXY", "*", 1);
            ::setenv("no_proxy", "*", 1);
        }
        ~NoProxyEverywhere() {
            ::unsetenv("NO_PROXY");
            ::unsetenv("no_proxy");
        }
    } noProxy;
    LocalServer proxy = serving(Reply::page("via proxy"));
    PageRequest request;
    // The ".test" host is never resolved here. The proxy receives the absolute URL as the target
    // and a Host line without a port.
    request.url = "http://quenlo-notice.test/Soft_Notice.txt?v=2";
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    request.proxyUser = "user";
    request.proxyPassword = "secret";
    PageResult r = fetch(request);
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.text, "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    const ReceivedRequest got = proxy.requests()[0];
    EXPECT_EQ(got.target, "http://quenlo-notice.test/Soft_Notice.txt?v=2");
    EXPECT_EQ(got.header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");  // user:secret
    EXPECT_EQ(got.header("Host"), "quenlo-notice.test");
}

TEST(RequestPage, ProxyWithoutCredentialsSendsNone) {
    LocalServer proxy = serving(Reply::page("x"));
    PageRequest request;
    request.url = "http://quenlo-notice.test/";
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    ASSERT_FALSE(fetch(request).failed());
    ASSERT_EQ(proxy.requests().size(), 1u);
    // Without a proxy user, no Proxy-Authorization line is sent.
    EXPECT_EQ(proxy.requests()[0].headerCount("Proxy-Authorization"), 0);
}

TEST(RequestPage, ProxyServesHttpUrlsOnly) {
    LocalServer proxy = serving(Reply::page("x"));
    PageRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/";
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    // The https URL bypasses the HTTP proxy. It fails the send only because its port is closed.
    EXPECT_EQ(fetch(request).failure, RequestFailure::SendFailed);  // went straight to the closed port
    EXPECT_EQ(proxy.requests().size(), 0u);
}

class Redirects : public ::testing::Test {
  protected:
    // /old answers 302 to /new with one cookie. Every other path answers 200 with an HttpOnly
    // cookie and one named old.
    LocalServer server{[](const ReceivedRequest& r) {
        if (r.target == "/old")
            return Reply::page("moved", "Location: /new\r\nSet-Cookie: s=1; path=/\r\n", 302);
        return Reply::page("new page", "Set-Cookie: id=7; HttpOnly\r\nSet-Cookie: old=deleted\r\n");
    }};
};

TEST_F(Redirects, FollowedByDefault) {
    PageResult r = fetch(server.url("/old"));
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text, "new page");
    EXPECT_EQ(r.location, "");
    // After following the redirect, only the last response's cookies are kept, as name=value
    // without attributes. s=1 from the 302 and old=deleted are both absent.
    EXPECT_EQ(r.cookies, "id=7");
    EXPECT_EQ(r.headers.substr(0, 17), "HTTP/1.1 200 Stat");
    // The headers are those of the final response, ending with the blank line.
    EXPECT_EQ(r.headers.substr(r.headers.size() - 4), "\r\n\r\n");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/new");
}

TEST_F(Redirects, NotFollowedWhenSwitchedOff) {
    PageRequest request;
    request.url = server.url("/old");
    request.followRedirects = false;
    PageResult r = fetch(request);
    EXPECT_FALSE(r.failed()) << r.text;
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.text, "moved");
    // When the redirect is not followed, Location is returned as sent, relative and unresolved,
    // together with the 302's body and cookie.
    EXPECT_EQ(r.location, "/new");
    EXPECT_EQ(r.cookies, "s=1");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RequestPage, CancelledRequestGivesUpPromptly) {
    LocalServer server = serving(Reply::stall());
    std::atomic<bool> cancel{false};
    PageRequest request;
    request.url = server.url();
    request.cancel = &cancel;
    // The flag is set only after the server holds the request, so the cancel must interrupt the
    // wait for the reply.
    std::thread canceller([&] {
        server.waitForRequests(1);
        cancel = true;
    });
    PageResult r = fetch(request);  // would wait 30 s for the reply without the cancel
    // The thread is joined before the checks, so it never outlives the flag it writes.
    canceller.join();
    EXPECT_EQ(r.failure, RequestFailure::NoResponse);
    // Cancelling while waiting for a reply is numbered as no response, with the callback-abort
    // cause.
    EXPECT_EQ(r.cause, curlError(CURLE_ABORTED_BY_CALLBACK)) << r.cause.message();
}

}  // namespace
