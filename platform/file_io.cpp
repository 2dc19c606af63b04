#include "platform/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace quenlo::file_io {
namespace {

std::atomic<int> g_failingWrites{0};
std::atomic<int> g_renamesUntilFailure{0};
std::atomic<std::size_t> g_readLimit{kReadLimit};

class FileErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
            case FileError::NotRegularFile:
                return "not a regular file";
            case FileError::TooLarge:
                return "larger than " + std::to_string(g_readLimit.load() >> 20) +
                       " MiB, more than any contact list";
            case FileError::ForeignLink:
                return "a link made by another user in a shared folder";
            case FileError::ForeignFile:
                return "a file made by another user in a shared folder";
        }
        return "unknown file error " + std::to_string(value);
    }
};

// ---- Temporary names the signal handler removes. The names are prepared before the files exist
// and only read by the handler, which may run at any moment: plain arrays and lock-free flags.

constexpr int kSlots = 8;
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> armed{false};
    char path[PATH_MAX];
};
Slot g_slots[kSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporariesAndEnd(int signal) {
    for (Slot& slot : g_slots)
        if (slot.armed.load()) ::unlink(slot.path);
    // The handler was installed with SA_RESETHAND: the signal now ends the process as it would have.
    ::raise(signal);
}

// Only where the signal would simply end the process: a program that handles or ignores a signal
// (nohup ignores SIGHUP) keeps its own way.
void installCleanupHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kCleanupSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = removeTemporariesAndEnd;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(sig, &action, nullptr);
        }
    });
}

int claimSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_slots[i].taken.compare_exchange_strong(expected, true)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            return i;
        }
    }
    return -1;  // more saves at once than slots: these go without the cleanup
}

void releaseSlot(int& slot) {
    if (slot < 0) return;
    g_slots[slot].armed = false;
    g_slots[slot].taken = false;
    slot = -1;
}

// Signals that would end the process are held back while files are renamed into place, so a group
// of files is never left half replaced by one.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : kCleanupSignals)
            sigaddset(&held, sig);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t previous_;
};

// A name in `folder` that no file has yet, "<folder>/.quenlo-XXXXXXXXXX": short, so that a target
// name near the system's limit still saves, and random, so that nobody can make the name first.
std::string candidateName(const std::filesystem::path& folder) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Only before the kernel's generator is ready: the clock's nanoseconds are still unknown
        // to anyone else, and O_EXCL keeps even a guessed name from being taken over.
        static std::atomic<unsigned> counter{0};
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long long n = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                                     static_cast<unsigned long long>(now.tv_sec) ^
                                     (counter++ + static_cast<unsigned>(::getpid()) * 2654435761ull);
        std::memcpy(random, &n, sizeof n);
    }
    std::string name = ".quenlo-";
    for (unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    return (folder / name).string();
}

}  // namespace

bool isSharedFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) &&
           (info.st_mode & S_IWOTH);
}

namespace {

// The file a link chain ends in, which may not exist yet. ELOOP for a loop; ForeignLink for a link
// in a shared folder that the process's user did not make. The kernel's own rule (protected
// symlinks) also lets the folder's owner's links through and may be switched off; this one holds
// everywhere, and for root too, whom the kernel's rule protects least.
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path, std::error_code& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (info.st_uid != ::geteuid() && isSharedFolder(path.parent_path())) {
            error = FileError::ForeignLink;
            return std::nullopt;
        }
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            // The library's errno values come in the generic category; callers compare system ones.
            error = systemError(ec.value());
            return std::nullopt;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = systemError(ELOOP);
    return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes, std::error_code& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? lastSystemError() : systemError(ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads `fd` to its end; `sizeHint` bytes are expected (0 when unknown), `limit` are allowed.
std::optional<std::string> readAll(int fd, std::size_t sizeHint, std::size_t limit, std::error_code* error) {
    auto fail = [&](std::error_code e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    std::string bytes;
    // A long list read into 4 KB pages costs a page fault for each; huge pages spare nearly all.
    bytes.reserve(std::min(sizeHint, limit));
    memory::preferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(std::min(sizeHint, limit));
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // Read as much as expected: look for more with a small probe, so a file that does not
            // grow is never held twice.
            char probe[4096];
            const ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(lastSystemError());
            if (n == 0) break;
            if (used + static_cast<std::size_t>(n) > limit) return fail(FileError::TooLarge);
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 65536), limit));
            std::copy(probe, probe + n, bytes.data() + used);
            used += static_cast<std::size_t>(n);
            continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(lastSystemError());
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> readOpen(int fd, bool regularOnly, std::error_code* error) {
    auto fail = [&](std::error_code e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(lastSystemError());
    if (S_ISDIR(info.st_mode)) return fail(systemError(EISDIR));
    const std::size_t limit = g_readLimit.load();
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::size_t>(info.st_size) > limit) return fail(FileError::TooLarge);
        return readAll(fd, static_cast<std::size_t>(info.st_size), limit, error);
    }
    if (regularOnly) return fail(FileError::NotRegularFile);
    return readAll(fd, 0, limit, error);
}

// Opens a file to read as readFile does, or gives -1 with `error` set.
int openToRead(const std::filesystem::path& path, bool regularOnly, std::error_code* error) {
    // The links are checked, then the kernel follows them itself: names such as /dev/fd/63 (a
    // shell's process substitution) are links whose text names no file.
    std::error_code why;
    if (!resolveLinks(path, why)) {
        if (error) *error = why;
        return -1;
    }
    // Without O_NONBLOCK opening a pipe would wait for a writer before the check could refuse it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0 && error) *error = lastSystemError();
    return fd;
}

std::optional<std::string> openAndRead(const std::filesystem::path& path, bool regularOnly,
                                       std::error_code* error) {
    const int fd = openToRead(path, regularOnly, error);
    if (fd < 0) return std::nullopt;
    auto bytes = readOpen(fd, regularOnly, error);
    ::close(fd);
    return bytes;
}

// Where a name leads: the file a link chain ends in, made absolute with "." and ".." resolved.
std::filesystem::path placeOf(const std::filesystem::path& path) {
    std::error_code ignored;
    const std::filesystem::path end = resolveLinks(path, ignored).value_or(path);
    std::error_code ec;
    const std::filesystem::path place = std::filesystem::weakly_canonical(end, ec);
    return ec ? std::filesystem::absolute(end, ec).lexically_normal() : place;
}

}  // namespace

const std::error_category& fileErrorCategory() {
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), fileErrorCategory()};
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::error_code* error) {
    return openAndRead(path, false, error);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::error_code* error) {
    return openAndRead(path, true, error);
}

std::optional<std::string> readStandardInput(std::error_code* error) {
    return readOpen(STDIN_FILENO, false, error);
}

FileInPieces::FileInPieces(const std::filesystem::path& path, std::size_t pieceBytes) : buffer_(pieceBytes) {
    fd_ = openToRead(path, true, &error_);
    if (fd_ < 0) return;
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        fail(lastSystemError());
    else if (S_ISDIR(info.st_mode))
        fail(systemError(EISDIR));
    else if (!S_ISREG(info.st_mode))
        fail(FileError::NotRegularFile);
    else if (static_cast<std::size_t>(info.st_size) > g_readLimit.load())
        fail(FileError::TooLarge);
    else
        fill();  // a failure is kept in error_
}

FileInPieces::~FileInPieces() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileInPieces::fail(std::error_code error) {
    error_ = error;
    held_ = 0;
    atEnd_ = true;
    return false;
}

// Reads until the buffer is full or the file ends.
bool FileInPieces::fill() {
    while (held_ < buffer_.size()) {
        const ssize_t n = ::read(fd_, buffer_.data() + held_, buffer_.size() - held_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(lastSystemError());
        if (n == 0) {
            atEnd_ = true;
            return true;
        }
        total_ += static_cast<std::size_t>(n);
        if (total_ > g_readLimit.load()) return fail(FileError::TooLarge);  // it grew while being read
        held_ += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileInPieces::more(std::size_t used) {
    if (error_) return false;
    if (used == 0 && held_ == buffer_.size()) buffer_.resize(buffer_.size() * 2, held_);
    std::memmove(buffer_.data(), buffer_.data() + used, held_ - used);
    held_ -= used;
    return atEnd_ || fill();
}

bool FileInPieces::rewind() {
    if (error_) return false;
    if (::lseek(fd_, 0, SEEK_SET) != 0) return fail(lastSystemError());
    held_ = 0;
    total_ = 0;
    atEnd_ = false;
    return fill();
}

bool readFileInPieces(const std::filesystem::path& path,
                      const std::function<std::size_t(std::string_view, bool)>& each,
                      std::error_code* error) {
    FileInPieces file(path);
    while (file.ok()) {
        if (file.atEnd()) {
            each(file.bytes(), true);
            return true;
        }
        if (!file.more(each(file.bytes(), false))) break;
    }
    if (error) *error = file.error();
    return false;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists || secondExists) return false;
    return placeOf(a) == placeOf(b);
}

// ---- ReplacementFile

ReplacementFile::ReplacementFile(const std::filesystem::path& requested) {
    const auto target = resolveLinks(requested, error_);
    if (!target) return;
    target_ = *target;
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            fail(systemError(EISDIR));
            return;
        }
        if (!S_ISREG(existing.st_mode)) {
            fail(FileError::NotRegularFile);
            return;
        }
        // Anyone may make a file under the name a save will use (split parts are numbered) in a
        // shared folder; a save must not end up in a file its maker owns. The kernel's own rule
        // (protected regular files) spares root.
        if (existing.st_uid != ::geteuid() && isSharedFolder(target_.parent_path())) {
            fail(FileError::ForeignFile);
            return;
        }
        // Replacing by rename needs only the folder to be writable; a file its owner made read-only
        // stays as it is, as an ordinary write would.
        if (::access(target_.c_str(), W_OK) != 0) {
            fail(lastSystemError());
            return;
        }
        existed_ = true;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
        mode_ = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(lastSystemError());
        return;
    }
    installCleanupHandlers();
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    // A new file is made with the mode any new file gets here (the kernel applies the umask and a
    // folder's default access list); one replacing a file starts private and gets that file's mode.
    const mode_t mode = existed_ ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = candidateName(folder);
        slot_ = claimSlot(temporary_);
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            if (slot_ >= 0) g_slots[slot_].armed = true;
            return;
        }
        const std::error_code why = lastSystemError();
        releaseSlot(slot_);
        if (why != std::errc::file_exists) {
            temporary_.clear();
            fail(why);
            return;
        }
    }
    temporary_.clear();
    fail(systemError(EEXIST));
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::fail(std::error_code error) {
    if (!error_) error_ = error;
    discard();
    return false;
}

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    releaseSlot(slot_);
}

bool ReplacementFile::write(std::string_view bytes) {
    if (!ok() || fd_ < 0) return false;
    std::error_code error;
    if (!writeAll(fd_, bytes, error)) return fail(error);
    // The disk starts on what was written while the rest is being made, so that the flush in
    // finish() waits for the last piece rather than for the whole file. Only a hint: finish()'s
    // fsync is what says the file is safe, so a refusal here changes nothing.
    [[maybe_unused]] const int started = ::sync_file_range(
        fd_, static_cast<off_t>(written_), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
    written_ += bytes.size();
    return true;
}

bool ReplacementFile::finish() {
    if (!ok() || fd_ < 0) return false;
    if (g_failingWrites.load() > 0) {
        --g_failingWrites;
        return fail(systemError(ENOSPC));
    }
    if (existed_) {
        // Root saving over someone else's file leaves it theirs; anyone else keeps the group where
        // they may. Where neither is allowed the file becomes the saver's, as any file they write.
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_uid != owner_ || made.st_gid != group_) &&
            ::fchown(fd_, owner_, group_) != 0) {
            [[maybe_unused]] const int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), group_);
        }
        if (::fchmod(fd_, mode_) != 0) return fail(lastSystemError());
    }
    if (::fsync(fd_) != 0) return fail(lastSystemError());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(lastSystemError());
    return true;
}

bool ReplacementFile::commit() {
    if (!ok() || fd_ >= 0 || temporary_.empty()) return false;
    if (g_renamesUntilFailure.load() > 0 && --g_renamesUntilFailure == 0) return fail(systemError(EIO));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(lastSystemError());
    committed_ = true;
    temporary_.clear();
    releaseSlot(slot_);
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::error_code* error) {
    WriteFailure failure;
    const FileContent file{path, bytes};
    if (writeFilesAtomically({&file, 1}, &failure)) return true;
    if (error) *error = failure.error;
    return false;
}

bool writeFilesAtomically(std::span<const FileContent> files, WriteFailure* failure) {
    std::vector<std::unique_ptr<ReplacementFile>> pending;
    auto failed = [&](const std::filesystem::path& path, std::error_code error) {
        if (failure) *failure = {path, error};
        return false;
    };
    for (const FileContent& file : files) {
        auto& replacement = pending.emplace_back(std::make_unique<ReplacementFile>(file.path));
        if (!replacement->ok() || !replacement->write(file.bytes) || !replacement->finish())
            return failed(file.path, replacement->error());
    }
    // A file renamed into place and the old content it replaced, kept under a second name (a hard
    // link) until the whole group is in place.
    struct Renamed {
        const std::filesystem::path* target;
        std::string backup;
    };
    std::vector<Renamed> renamed;
    auto putBack = [&] {
        // Iterators rather than a reversed view: clang 14 cannot use libstdc++ 12's ranges.
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {  // NOLINT(modernize-loop-convert)
            const Renamed& file = *it;
            if (file.backup.empty())
                ::unlink(file.target->c_str());
            else
                ::rename(file.backup.c_str(), file.target->c_str());
        }
    };
    const HeldSignals held;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        ReplacementFile& file = *pending[i];
        Renamed step{&file.target(), {}};
        const bool last = i + 1 == pending.size();
        struct stat info {};
        if (!last && ::lstat(file.target().c_str(), &info) == 0) {
            std::filesystem::path folder = file.target().parent_path();
            if (folder.empty()) folder = ".";
            for (int attempt = 0; attempt < 100 && step.backup.empty(); ++attempt) {
                std::string name = candidateName(folder);
                if (::link(file.target().c_str(), name.c_str()) == 0)
                    step.backup = std::move(name);
                else if (errno != EEXIST)
                    break;
            }
            if (step.backup.empty()) {
                const std::error_code why = lastSystemError();
                putBack();
                return failed(files[i].path, why);
            }
        }
        if (!file.commit()) {
            if (!step.backup.empty()) ::unlink(step.backup.c_str());
            putBack();
            return failed(files[i].path, file.error());
        }
        renamed.push_back(std::move(step));
    }
    for (const Renamed& step : renamed)
        if (!step.backup.empty()) ::unlink(step.backup.c_str());
    return true;
}

std::optional<std::filesystem::path> privateTemporaryFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    const std::filesystem::path folder = base / ("quenlo-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 0077) != 0)
        return std::nullopt;
    return folder;
}

namespace testing {
void failNextWrites(int count) {
    g_failingWrites = count;
}
void failRename(int nth) {
    g_renamesUntilFailure = nth;
}
void setReadLimit(std::size_t bytes) {
    g_readLimit = bytes == 0 ? kReadLimit : bytes;
}
}  // namespace testing

}  // namespace quenlo::file_io
