#include "platform/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/file_io.h"

namespace quenlo {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<MemoryFile> MemoryFile::holding(std::string_view bytes) {
    // An anonymous file in memory, named through /proc; where there is no /proc, a file in the
    // user's own temporary folder that lives only as long as this object.
    int fd = ::memfd_create("quenlo-input", MFD_CLOEXEC);
    if (fd >= 0) {
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (writeAll(fd, bytes) && ::access(path.c_str(), R_OK) == 0)
            return MemoryFile(fd, std::move(path), false);
        ::close(fd);
    }
    const auto folder = file_io::privateTemporaryFolder();
    if (!folder) return std::nullopt;
    std::string path = (*folder / "input-XXXXXX").string();
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (!writeAll(fd, bytes)) {
        ::close(fd);
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return MemoryFile(fd, std::move(path), true);
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      unlink_(std::exchange(other.unlink_, false)) {}

MemoryFile::~MemoryFile() {
    if (fd_ < 0) return;
    if (unlink_) ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace quenlo
