/*
 * Implements the stepwise HTTP client on libcurl: each Request owns a heap-held Transfer with one
 * easy handle run by its own multi handle, so a step waits only as long as its own limit. The
 * library's callbacks record progress into the Transfer, and send, receiveResponse and
 * queryDataAvailable each hand driveUntil a condition on that state. Session parses the proxy
 * list, Connection keeps a URL and its scheme's proxy, and Request::open builds the handle from
 * both. Calls go open, set up, send once, receiveResponse, then queryDataAvailable and readData;
 * each failure lands in error_.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <mutex>

#include "platform/ascii.h"
#include "platform/system_error.h"

namespace quenlo::http {
namespace {

using ascii::equalsNoCase;
using ascii::startsWithNoCase;

class CurlCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "libcurl"; }
    std::string message(int value) const override { return curl_easy_strerror(static_cast<CURLcode>(value)); }
    // Only these three codes map to generic conditions, so comparing CURLE_OPERATION_TIMEDOUT with
    // std::errc::timed_out holds; every other code stays a condition of this category, equal only
    // to itself.
    std::error_condition default_error_condition(int value) const noexcept override {
        switch (static_cast<CURLcode>(value)) {
            case CURLE_OPERATION_TIMEDOUT:
                return std::errc::timed_out;
            case CURLE_ABORTED_BY_CALLBACK:
                return std::errc::operation_canceled;
            case CURLE_OUT_OF_MEMORY:
                return std::errc::not_enough_memory;
            default:
                return {value, *this};
        }
    }
};

// No mapping to generic conditions here: a CURLMcode compares equal only to the same code of this
// category.
class CurlMultiCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "libcurl multi"; }
    std::string message(int value) const override {
        return curl_multi_strerror(static_cast<CURLMcode>(value));
    }
};

class CurlUrlCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "libcurl URL"; }
    std::string message(int value) const override { return curl_url_strerror(static_cast<CURLUcode>(value)); }
};

// The overloads pick the category from the code's type, so callers never name it.
std::error_code curlError(CURLcode code) {
    return {static_cast<int>(code), curlCategory()};
}

std::error_code curlError(CURLMcode code) {
    return {static_cast<int>(code), curlMultiCategory()};
}

std::error_code curlError(CURLUcode code) {
    return {static_cast<int>(code), curlUrlCategory()};
}

// Hands `why` to the caller who asked for it.
void tell(std::error_code* error, std::error_code why) {
    // A null pointer means the caller asked for no reason.
    if (error) *error = why;
}

// curl_global_init runs once per process whichever thread comes first; its result is kept, so a
// failed start is reported again on every later call rather than retried.
CURLcode globalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_FAILED_INIT;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

// The URL parser takes neither blanks nor bytes above 0x7F; in the path and query they are
// escaped as a browser would, leaving scheme and host as written.
std::string escapeAfterHost(std::string_view url) {
    std::size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : url.find_first_of("/?#", start + 3);
    if (start == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, start));
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : url.substr(start)) {
        if (c > 0x7F || c == ' ') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// An empty result stands both for a part the URL lacks and for a failed lookup. The library's copy
// is freed once it is copied into the string.
std::string urlPart(CURLU* h, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(h, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string s(value);
    curl_free(value);
    return s;
}

}  // namespace

const std::error_category& curlCategory() {
    static const CurlCategory category;
    return category;
}

const std::error_category& curlMultiCategory() {
    static const CurlMultiCategory category;
    return category;
}

const std::error_category& curlUrlCategory() {
    static const CurlUrlCategory category;
    return category;
}

// Succeeds only when the library started and its protocol list names "http"; anything else is
// reported as CURLE_UNSUPPORTED_PROTOCOL.
bool checkPlatform(std::error_code* error) {
    if (const CURLcode init = globalInit(); init != CURLE_OK) {
        tell(error, curlError(init));
        return false;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info && info->protocols)
        for (const char* const* p = info->protocols; *p; ++p)
            if (std::string_view(*p) == "http") return true;
    tell(error, curlError(CURLE_UNSUPPORTED_PROTOCOL));
    return false;
}

std::optional<UrlParts> crackUrl(std::string_view url, std::error_code* error) {
    auto refused = [error](CURLUcode why) {
        tell(error, curlError(why));
        return std::nullopt;
    };
    // A NUL byte would cut the C string the parser gets, so such text is refused before parsing.
    if (url.find('\0') != std::string_view::npos) return refused(CURLUE_MALFORMED_INPUT);
    // The parser handle is released on every return path by the unique_ptr.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
    if (!h) return refused(CURLUE_OUT_OF_MEMORY);
    if (const CURLUcode set = curl_url_set(h.get(), CURLUPART_URL, escapeAfterHost(url).c_str(), 0);
        set != CURLUE_OK)
        return refused(set);
    UrlParts parts;
    parts.scheme = urlPart(h.get(), CURLUPART_SCHEME);
    if (parts.scheme != "http" && parts.scheme != "https") return refused(CURLUE_UNSUPPORTED_SCHEME);
    parts.host = urlPart(h.get(), CURLUPART_HOST);
    if (parts.host.empty()) return refused(CURLUE_NO_HOST);
    const std::string port = urlPart(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), parts.port);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size())
        return refused(CURLUE_BAD_PORT_NUMBER);
    parts.path = urlPart(h.get(), CURLUPART_PATH);
    if (parts.path.empty()) parts.path = "/";
    const std::string query = urlPart(h.get(), CURLUPART_QUERY);
    if (!query.empty()) parts.path += "?" + query;
    return parts;
}

// For "http=p1:80;https=p2:443" the two proxies differ; "p:8080" sets both. Matching of "http="
// and "https=" ignores case, other "name=" entries are ignored, repeated separators give empty
// entries that are skipped, and a later entry overwrites an earlier one.
std::unique_ptr<Session> Session::open(std::string_view proxyList, std::error_code* error) {
    if (const CURLcode init = globalInit(); init != CURLE_OK) {
        tell(error, curlError(init));
        return nullptr;
    }
    std::unique_ptr<Session> s(new Session());
    std::size_t pos = 0;
    while (pos < proxyList.size()) {
        // std::min turns a missing separator into the end of the text; pos then passes the size
        // and the loop ends.
        const std::size_t end = std::min(proxyList.find_first_of("; \t", pos), proxyList.size());
        const std::string_view entry = proxyList.substr(pos, end - pos);
        pos = end + 1;
        if (entry.empty()) continue;
        if (startsWithNoCase(entry, "http=")) {
            s->httpProxy_ = entry.substr(5);
        } else if (startsWithNoCase(entry, "https=")) {
            s->httpsProxy_ = entry.substr(6);
        } else if (entry.find('=') == std::string_view::npos) {
            s->httpProxy_ = s->httpsProxy_ = entry;
        }
    }
    return s;
}

// Any scheme other than http and https gets no proxy.
std::string Session::proxyFor(std::string_view scheme) const {
    if (scheme == "http") return httpProxy_;
    if (scheme == "https") return httpsProxy_;
    return {};
}

std::unique_ptr<Connection> Connection::open(const Session& session, const UrlParts& url,
                                             std::error_code* error) {
    // The parts may be built by the caller without crackUrl, so host and port range are checked
    // again here; nothing is connected at this point, the Connection only records URL and proxy.
    if (url.host.empty() || url.port <= 0 || url.port > 65535) {
        tell(error, curlError(url.host.empty() ? CURLUE_NO_HOST : CURLUE_BAD_PORT_NUMBER));
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection());
    c->url_ = url;
    c->proxy_ = session.proxyFor(url.scheme);
    return c;
}

// The callbacks get a raw pointer to this object, which stays at one address because the Request
// only ever holds it through a unique_ptr.
struct Request::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    bool inMulti = false;

    std::string method;
    std::string body;
    bool hasBody = false;
    Timeouts timeouts;
    // Set by send() from timeouts.total; every later wait ends by it.
    std::chrono::steady_clock::time_point overallDeadline = std::chrono::steady_clock::time_point::max();
    bool follow = true;
    const std::atomic<bool>* cancel = nullptr;

    // What the exchange has reached so far.
    bool headerOut = false;
    // Body bytes the library reported as written, counted by onDebug.
    std::size_t bodyOut = 0;
    int status = 0;
    bool locationSeen = false;
    std::string headerText;  // of the response being received
    // finalHeaders, finalHeaderText and finalStatus are set together by markFinal and never change
    // afterwards.
    bool finalHeaders = false;
    std::string finalHeaderText;
    int finalStatus = 0;
    // readData moves dataOffset instead of erasing, and onBody empties the buffer once every byte
    // was taken.
    std::string data;  // body bytes not yet taken
    std::size_t dataOffset = 0;
    bool done = false;
    CURLcode result = CURLE_OK;
    bool broken = false;  // timed out or cancelled: every later step fails
    std::error_code brokenBy;

    // The easy handle leaves the multi handle before either is cleaned up; curl_slist_free_all
    // accepts a null list.
    ~Transfer() {
        if (inMulti) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
    }

    bool cancelled() const { return cancel && cancel->load(); }
    // With no body, body.size() is 0 and the header going out alone counts as sent.
    bool sent() const { return headerOut && bodyOut >= body.size(); }
    bool endedWell() const { return done && result == CURLE_OK; }
    std::size_t ready() const { return data.size() - dataOffset; }

    // Why the exchange went no further: it broke off, or it ended with the library's result. A
    // connection that could not be made says what the system said.
    std::error_code why() const {
        if (broken) return brokenBy;
        // Only a failed connect asks the system's errno, so a refused connection reads as
        // ECONNREFUSED.
        if (result == CURLE_COULDNT_CONNECT) {
            long osErrno = 0;
            if (curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0)
                return systemError(static_cast<int>(osErrno));
        }
        // An exchange that ended well yet never reached what the step waits for had nothing to give.
        return curlError(result == CURLE_OK ? CURLE_GOT_NOTHING : result);
    }

    // Returns false so a caller can end with return breakOff(...) as driveUntil's result.
    bool breakOff(std::error_code cause) {
        broken = true;
        brokenBy = cause;
        return false;
    }

    // Runs the exchange until `reached` holds or it can go no further: the transfer ended, the
    // deadline passed or the caller cancelled. True when `reached` holds; why() says why not.
    bool driveUntil(const std::function<bool()>& reached, std::chrono::milliseconds timeout) {
        // A timeout of 0 sets no limit; the caller's cancel flag still ends the wait.
        constexpr auto kNever = std::chrono::steady_clock::time_point::max();
        // The earlier of the step's own limit and the whole exchange's: a 30 s step with total 0
        // ends 30 s from now, while a total already 5 s from its end cuts it to 5 s.
        const auto deadline = std::min(
            timeout.count() == 0 ? kNever : std::chrono::steady_clock::now() + timeout, overallDeadline);
        while (!broken) {
            // Checked before any network work, so a condition already met, such as bytes still
            // buffered, returns at once.
            if (reached()) return true;
            if (done) return false;
            // A cancel wins over a timeout met on the same round.
            if (cancelled()) return breakOff(curlError(CURLE_ABORTED_BY_CALLBACK));
            if (std::chrono::steady_clock::now() >= deadline)
                return breakOff(curlError(CURLE_OPERATION_TIMEDOUT));
            int running = 0;
            if (const CURLMcode performed = curl_multi_perform(multi, &running); performed != CURLM_OK)
                return breakOff(curlError(performed));
            int queued = 0;
            // Only one easy handle is in this multi handle, so any DONE message is its end.
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    result = msg->data.result;
                }
            }
            // The callbacks ran inside curl_multi_perform, so the state may have changed since the
            // check above.
            if (reached()) return true;
            if (done) return false;
            // Short waits, so a cancel from another thread is seen promptly.
            int wait = 50;
            if (deadline != kNever) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                wait = static_cast<int>(std::clamp<long long>(left.count(), 0, 50));
            }
            // curl_multi_poll returns early when a socket becomes ready.
            if (const CURLMcode polled = curl_multi_poll(multi, nullptr, 0, wait, nullptr);
                polled != CURLM_OK)
                return breakOff(curlError(polled));
        }
        return false;
    }

    // With VERBOSE on, the library hands its trace here instead of printing it; returning 0 lets
    // the transfer go on.
    static int onDebug(CURL*, curl_infotype type, char*, size_t size, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (type == CURLINFO_HEADER_OUT) t->headerOut = true;
        if (type == CURLINFO_DATA_OUT) t->bodyOut += size;
        return 0;
    }

    // A status line opens a new header block, as for each 100 reply or followed redirect:
    // "HTTP/1.1 404 Not Found" gives 404, "HTTP/2 200" gives 200, and a line with no blank gives
    // 0.
    static size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(buffer, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (startsWithNoCase(line, "HTTP/")) {
            t->headerText.clear();
            t->locationSeen = false;
            const std::size_t blank = line.find(' ');
            t->status = blank == std::string_view::npos
                            ? 0
                            : std::atoi(std::string(line.substr(blank + 1, 3)).c_str());
        } else if (startsWithNoCase(line, "Location:")) {
            t->locationSeen = true;
        }
        t->headerText.append(line).append("\r\n");
        // The blank line ends a block. A 100 reply is interim; a 301 with Location is interim
        // while redirects are followed and final when they are not.
        if (line.empty()) {
            // Informational replies and redirects that will be followed are not the response.
            const bool interim = t->status < 200 || (t->follow && t->status / 100 == 3 && t->locationSeen);
            if (!interim) t->markFinal();
        }
        // Returning the whole size tells the library every byte was taken; any other count would
        // end the transfer with an error.
        return size * count;
    }

    // The first call wins; later blocks leave the recorded response alone.
    void markFinal() {
        if (finalHeaders) return;
        finalHeaders = true;
        finalHeaderText = headerText;
        finalStatus = status;
    }

    // Body bytes fix the headers received so far as the response even if the blank line was not
    // judged final. The buffer is emptied only when every byte was taken, so unread bytes are
    // never lost.
    static size_t onBody(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        t->markFinal();
        if (t->dataOffset > 0 && t->dataOffset == t->data.size()) {
            t->data.clear();
            t->dataOffset = 0;
        }
        t->data.append(buffer, size * count);
        return size * count;
    }

    // A nonzero return makes the library abort with CURLE_ABORTED_BY_CALLBACK, which ends the
    // transfer even while curl_multi_perform is running.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(user)->cancelled() ? 1 : 0;
    }
};

Request::Request(std::unique_ptr<Transfer> transfer) : t_(std::move(transfer)) {}
Request::~Request() = default;

std::unique_ptr<Request> Request::open(const Connection& connection, std::string_view method,
                                       std::string_view pathAndQuery, std::error_code* error) {
    auto refused = [error](std::error_code why) {
        tell(error, why);
        return nullptr;
    };
    // Methods are compared exactly: "get" is refused.
    if (method != "GET" && method != "POST" && method != "HEAD" && method != "PUT")
        return refused(curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->multi = curl_multi_init();
    // Returning drops t, whose destructor frees whichever handle was made.
    if (!t->easy || !t->multi) return refused(curlError(CURLE_FAILED_INIT));
    t->method = method;

    const UrlParts& u = connection.url_;
    std::string path(pathAndQuery.empty() ? std::string_view(u.path) : pathAndQuery);
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    const std::string url = u.scheme + "://" + u.host + ":" + std::to_string(u.port) + path;

    CURL* e = t->easy;
    // The first option the library refuses says why there is no request.
    CURLcode result = CURLE_OK;
    // Only the first failure is kept; later options are still applied, and the QUICK_EXIT result
    // is never passed here.
    const auto set = [&result](CURLcode code) {
        if (result == CURLE_OK) result = code;
    };
    set(curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
    // An empty proxy also keeps the library from taking one from the environment.
    set(curl_easy_setopt(e, CURLOPT_PROXY, connection.proxy_.c_str()));
    // The proxy the caller gave is used as given: no environment variable may switch it off.
    set(curl_easy_setopt(e, CURLOPT_NOPROXY, ""));
    set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    // A request dropped while its host name is still being looked up leaves the lookup to finish
    // on its own instead of waiting for it, so a cancelled request ends at once.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // The debug hook is how the client learns that the request has gone out; with it in place
    // nothing is printed.
    set(curl_easy_setopt(e, CURLOPT_VERBOSE, 1L));
    set(curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug));
    set(curl_easy_setopt(e, CURLOPT_DEBUGDATA, t.get()));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get()));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get()));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get()));
    // POST and PUT only note that a body will come; it is set in send(). PUT is named outright
    // because the body goes in through POSTFIELDS, which otherwise makes the library send POST.
    if (method == "HEAD") {
        set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
    } else if (method == "POST") {
        t->hasBody = true;
    } else if (method == "PUT") {
        t->hasBody = true;
        set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT"));
    }
    if (result != CURLE_OK) return refused(curlError(result));
    std::unique_ptr<Request> r(new Request(std::move(t)));
    // Defaults go through the same setters a caller uses: a connect limit of 10000 + 10000 = 20000
    // ms and up to 10 followed redirects.
    if (!r->setTimeouts(Timeouts{}) || !r->setFollowRedirects(true)) return refused(r->error());
    return r;
}

// Records the reason and returns false, so steps end with return ok || fail(...).
bool Request::fail(std::error_code error) {
    error_ = error;
    return false;
}

bool Request::setTimeouts(const Timeouts& timeouts) {
    if (timeouts.resolve.count() < 0 || timeouts.connect.count() < 0 || timeouts.send.count() < 0 ||
        timeouts.receive.count() < 0 || timeouts.total.count() < 0)
        return fail(curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    t_->timeouts = timeouts;
    // Only resolve plus connect is given to the library; send, receive and total are enforced by
    // driveUntil and send().
    const long connectMs = static_cast<long>((timeouts.resolve + timeouts.connect).count());
    // 0 is the library's own limit of some minutes for the connection, and no limit of ours.
    const CURLcode set = curl_easy_setopt(t_->easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    return set == CURLE_OK || fail(curlError(set));
}

bool Request::setProxyCredentials(std::string_view user, std::string_view password) {
    const std::string u(user), p(password);
    CURLcode set = curl_easy_setopt(t_->easy, CURLOPT_PROXYUSERNAME, u.c_str());
    if (set == CURLE_OK) set = curl_easy_setopt(t_->easy, CURLOPT_PROXYPASSWORD, p.c_str());
    if (set == CURLE_OK)
        set = curl_easy_setopt(t_->easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    return set == CURLE_OK || fail(curlError(set));
}

bool Request::disableCookies() {
    // The library keeps no cookies unless a cookie file or list is given, and none is.
    const CURLcode set = curl_easy_setopt(t_->easy, CURLOPT_COOKIE, nullptr);
    return set == CURLE_OK || fail(curlError(set));
}

// The flag is also read by onHeader, since a redirect that is not followed becomes the final
// response. At most 10 redirects are followed, to http and https only.
bool Request::setFollowRedirects(bool follow) {
    t_->follow = follow;
    CURLcode set = curl_easy_setopt(t_->easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (set == CURLE_OK) set = curl_easy_setopt(t_->easy, CURLOPT_MAXREDIRS, 10L);
    if (set == CURLE_OK) set = curl_easy_setopt(t_->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    return set == CURLE_OK || fail(curlError(set));
}

// "Accept: x\r\nX-Empty:\r\n" gives "Accept: x" and "X-Empty;". Leading blanks are trimmed only to
// test for an empty value; the line is otherwise sent as given.
bool Request::addHeaders(std::string_view block) {
    curl_slist* list = nullptr;
    // On failure curl_slist_append returns null and leaves the list as it was, so the list built
    // so far can still be freed.
    auto add = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) return false;
        list = grown;
        return true;
    };
    auto refused = [&list, this](CURLcode why) {
        curl_slist_free_all(list);
        return fail(curlError(why));
    };
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t end = block.find('\n', pos);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        // A colon first means an empty header name.
        if (colon == 0 || colon == std::string_view::npos || line.find('\0') != std::string_view::npos)
            return refused(CURLE_BAD_FUNCTION_ARGUMENT);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        // "Name:" alone would tell the library to drop its own header of that name; "Name;"
        // sends the header with an empty value.
        if (!add(value.empty() ? std::string(line.substr(0, colon)) + ";" : std::string(line)))
            return refused(CURLE_OUT_OF_MEMORY);
    }
    // No "Expect: 100-continue" wait before a body: the server gets the request in one go.
    if (!add("Expect:")) return refused(CURLE_OUT_OF_MEMORY);
    if (const CURLcode set = curl_easy_setopt(t_->easy, CURLOPT_HTTPHEADER, list); set != CURLE_OK)
        return refused(set);
    // The old list is freed only once the handle points at the new one, and a failed call leaves
    // the previous headers in use.
    curl_slist_free_all(t_->headerList);
    t_->headerList = list;
    return true;
}

// Only the pointer is kept; the flag must outlive every later step of this request.
void Request::setCancelFlag(const std::atomic<bool>* flag) {
    t_->cancel = flag;
}

bool Request::send(std::string_view body) {
    Transfer& t = *t_;
    if (t.inMulti) return fail(curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    // A body given with GET keeps the method named GET, since POSTFIELDS would otherwise turn it
    // into POST.
    if (t.hasBody || !body.empty()) {
        t.body.assign(body);
        if (t.method == "GET") curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, "GET");
        CURLcode set =
            curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        // The size is set first so bytes after a NUL are sent; the pointer is into t.body, which
        // lives as long as the transfer.
        if (set == CURLE_OK) set = curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.body.data());
        if (set != CURLE_OK) return fail(curlError(set));
    }
    // Without any addHeaders call the empty block still installs "Expect:".
    if (!t.headerList && !addHeaders({})) return false;
    if (const CURLMcode added = curl_multi_add_handle(t.multi, t.easy); added != CURLM_OK)
        return fail(curlError(added));
    t.inMulti = true;
    // The whole exchange's clock starts here, before resolving.
    if (t.timeouts.total.count() > 0) t.overallDeadline = std::chrono::steady_clock::now() + t.timeouts.total;
    const auto& to = t.timeouts;
    // One limit spans resolving, connecting and writing: 10 + 10 + 30 = 50 s by default; a send
    // limit of 0 sets none of its own.
    const auto limit =
        to.send.count() == 0 ? std::chrono::milliseconds(0) : to.resolve + to.connect + to.send;
    // A transfer that already ended well also counts, as when the reply finished before every body
    // byte was counted as written.
    return t.driveUntil([&t] { return t.sent() || t.endedWell(); }, limit) || fail(t.why());
}

bool Request::receiveResponse() {
    Transfer& t = *t_;
    // Only after send() is the handle in the multi handle.
    if (!t.inMulti) return fail(curlError(CURLE_BAD_FUNCTION_ARGUMENT));
    if (!t.driveUntil([&t] { return t.finalHeaders || t.endedWell(); }, t.timeouts.receive))
        return fail(t.why());
    if (!t.finalHeaders) {
        // The exchange ended before the library passed on a final response (a redirect it chose
        // not to follow): the last headers received are the response.
        t.markFinal();
    }
    status_ = t.finalStatus;
    headers_ = t.finalHeaderText;
    // Status 0 means no readable status line arrived.
    return status_ > 0 || fail(curlError(CURLE_WEIRD_SERVER_REPLY));
}

std::optional<std::size_t> Request::queryDataAvailable() {
    Transfer& t = *t_;
    // Body steps need the final headers, which receiveResponse or the arrival of body bytes fixes.
    if (!t.finalHeaders) {
        fail(curlError(CURLE_BAD_FUNCTION_ARGUMENT));
        return std::nullopt;
    }
    // Buffered bytes are returned without touching the network.
    if (t.ready() > 0) return t.ready();
    // A transfer that ended well with nothing buffered returns 0, the end of the body; bytes
    // buffered before a failure are handed out first, and the failure is reported once they are
    // taken.
    if (!t.driveUntil([&t] { return t.ready() > 0 || t.done; }, t.timeouts.receive) ||
        (t.ready() == 0 && t.result != CURLE_OK)) {
        fail(t.why());
        return std::nullopt;
    }
    return t.ready();
}

// Never waits: asking for more than is ready gives only what is ready, and an empty string when
// nothing is.
std::string Request::readData(std::size_t size) {
    Transfer& t = *t_;
    const std::size_t n = std::min(size, t.ready());
    std::string out = t.data.substr(t.dataOffset, n);
    t.dataOffset += n;
    return out;
}

}  // namespace quenlo::http
