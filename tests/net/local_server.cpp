/*
 * Implements the test HTTP server. The constructor binds a listening socket on a free loopback
 * port and starts an accept thread, which polls every 20 ms and gives each accepted connection its
 * own thread running serve. serve reads the request until its headers and any Content-Length body
 * are in, and passes it to the handler. It then records the request under the mutex, wakes
 * waitForRequests, writes the reply whole or dripped, optionally stalls, and closes. The stopping_
 * flag is checked in every loop, so the destructor can end all threads within about one poll
 * interval before joining them.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quenlo::testing {
namespace {

// Header names compare equal after tolower on each byte, so "content-length" matches
// "Content-Length". The cast to unsigned char keeps bytes above 127 valid arguments to tolower.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Skips the request line, then reads lines up to the blank line that ends the headers. Lines
// without a colon are dropped. Names keep their case and any spaces before the colon; values lose
// only their leading spaces. For "GET / HTTP/1.1\r\nHost: a\r\nX:b\r\n\r\n" it yields (Host, a)
// and (X, b).
std::vector<std::pair<std::string, std::string>> headerLines(std::string_view raw) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t end = raw.find("\r\n\r\n");
    std::size_t pos = raw.find("\r\n");
    // When the request has no blank line, end is npos, so every CRLF-led line up to the last one
    // is read.
    while (pos != std::string_view::npos && pos < end) {
        pos += 2;
        const std::size_t next = raw.find("\r\n", pos);
        std::string_view line = raw.substr(pos, next - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        pos = next;
    }
    return out;
}

// Port 0 asks the kernel to pick a free port at bind. The port and address are converted to
// network byte order as sockaddr_in requires.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Content-Length always matches the body. The extra headers must each end in CRLF themselves,
// since only the blank line is appended after them. The reason phrase is "Status" whatever the
// code.
Reply Reply::page(std::string_view body, std::string_view extraHeaders, int status) {
    std::string r = "HTTP/1.1 " + std::to_string(status) +
                    " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
    r.append(extraHeaders);
    r.append("\r\n");
    r.append(body);
    return {r, Then::Close};
}

// Content-Length states announced while only body follows, so when announced exceeds body.size()
// the client sees the connection close early.
Reply Reply::truncated(std::string_view body, std::size_t announced) {
    std::string r =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
    r.append(body);
    return {r, Then::Close};
}

// Reparses raw on each call and returns the first match, so of a repeated header only its first
// value is seen here.
std::string ReceivedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headerLines(raw))
        if (equalsNoCase(n, name)) return v;
    return {};
}

// Counts every matching line, which lets tests see duplicate headers that header() hides.
int ReceivedRequest::headerCount(std::string_view name) const {
    int count = 0;
    for (const auto& [n, v] : headerLines(raw))
        count += equalsNoCase(n, name);
    return count;
}

// Binding to port 0 and reading the port back with getsockname keeps tests from competing for a
// fixed port. Any failed step throws before the accept thread starts.
LocalServer::LocalServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("local test server cannot listen");
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// stopping_ is set first so every loop exits within one 20 ms poll or 10 ms sleep. The accept
// thread is joined before connections_ is walked, because it is the only thread that appends to
// that vector.
LocalServer::~LocalServer() {
    stopping_ = true;
    changed_.notify_all();
    acceptThread_.join();
    for (auto& t : connections_)
        t.join();
    ::close(listenFd_);
}

std::string LocalServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReceivedRequest> LocalServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Returns at once if count requests are already recorded; otherwise the count is checked again
// after each notify_all from serve until the timeout.
bool LocalServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

// Returns a port the kernel just handed out, with the socket that held it already closed.
int LocalServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    // Port 0 on the loopback cannot be refused; getsockname then reads the port given.
    static_cast<void>(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Polls rather than blocking in accept so that stopping_ is seen within 20 ms. One thread per
// connection means a stalled reply never delays the next accept.
void LocalServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void LocalServer::serve(int fd) {
    // Reads until the whole request is in, the client goes or the server stops.
    std::string raw;
    // Stays npos until the header block is complete, then becomes the end of the headers plus 4
    // plus Content-Length. For example, headers ending at offset 100 with Content-Length 5 give
    // 109.
    std::size_t wanted = std::string::npos;
    while (!stopping_ && raw.size() < wanted) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero or an error means the client closed or failed, and the loop ends with whatever has
        // arrived.
        if (n <= 0) break;
        raw.append(buf, static_cast<std::size_t>(n));
        const std::size_t end = raw.find("\r\n\r\n");
        // Computed once, on the first read that completes the header block; the throwaway
        // ReceivedRequest exists only to reach header().
        if (end != std::string::npos && wanted == std::string::npos) {
            ReceivedRequest probe{raw, "", "", ""};
            const std::string length = probe.header("Content-Length");
            wanted = end + 4 + (length.empty() ? 0 : std::stoul(length));
        }
    }
    // An incomplete request, because the client left or the server is stopping, is neither handled
    // nor recorded.
    if (raw.size() < wanted) {
        ::close(fd);
        return;
    }
    ReceivedRequest request;
    request.raw = raw;
    // The method and target are the first two space-separated words of the request line; the body
    // is everything after the blank line.
    const std::size_t sp1 = raw.find(' '), sp2 = raw.find(' ', sp1 + 1);
    request.method = raw.substr(0, sp1);
    request.target = raw.substr(sp1 + 1, sp2 - sp1 - 1);
    request.body = raw.substr(raw.find("\r\n\r\n") + 4);
    // The handler runs before the request is recorded, so once a test sees a request in requests()
    // its reply has already been built.
    const Reply reply = handler_(request);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    changed_.notify_all();

    // Loops because send may write only part of the data. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of SIGPIPE. Returns false when a write fails or stopping cut it
    // short.
    auto sendAll = [&](std::string_view out) {
        while (!out.empty() && !stopping_) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            out.remove_prefix(static_cast<std::size_t>(n));
        }
        return out.empty();
    };
    const std::string_view bytes = reply.bytes;
    // With a pause, the first atOnce bytes (clamped to the size) go together and the rest go one
    // per pause. For example, 100 bytes with atOnce 40 and a 50 ms pause send 40 at once, then 60
    // single bytes over about 3 s.
    const std::size_t atOnce = reply.pause.count() > 0 ? std::min(reply.atOnce, bytes.size()) : bytes.size();
    if (sendAll(bytes.substr(0, atOnce))) {
        for (std::size_t i = atOnce; i < bytes.size() && !stopping_; ++i) {
            // Paused in short steps so that stopping the server is not held up.
            const auto until = std::chrono::steady_clock::now() + reply.pause;
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!sendAll(bytes.substr(i, 1))) break;
        }
    }
    if (reply.then == Reply::Then::Stall) {
        // Held open until the client closes its end or the server stops.
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
            }
        }
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace quenlo::testing
