#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/memory.h"
#include "platform/system_error.h"

// Whole-file reads and writes. Paths are native paths; contents are bytes, written as they are.
namespace quenlo::file_io {

// Why a read or write failed: an errno value (std::system_category) or one of our own reasons
// below, each with its short English reason as the error_code's message() ("No space left on
// device", "not a regular file"). A function says whether it worked by its result and why not in
// the error_code it is given. The values are below 0, apart from every errno value, and are the
// numbers a message shows for a reason it has no words of its own for.
enum class FileError {
    // A target that is neither a regular file nor a link to one (a device, a pipe, a socket), which
    // no save ever replaces.
    NotRegularFile = -1,
    // More than kReadLimit bytes to read.
    TooLarge = -2,
    // A link another user made in a shared folder (sticky and writable by all, as /tmp): it may
    // point anywhere its maker likes, so it is never followed.
    ForeignLink = -3,
    // A file another user made in a shared folder, which a save would replace: its maker could read
    // and change what is saved there, so it is left alone.
    ForeignFile = -4,
};

const std::error_category& fileErrorCategory();
std::error_code make_error_code(FileError error);

// No contact list comes near this; a file or stream past it is refused rather than filling memory.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 30;

// The file's bytes, or nothing when it cannot be opened or read (a folder cannot), is larger than
// kReadLimit (TooLarge, found before anything is read for a regular file) or is reached through a
// link another user made in a shared folder (ForeignLink); `error` then says why. Anything else
// (a pipe, a device) is read until it ends or passes kReadLimit, which may take long: see
// readRegularFile. Read with read(), never mapped, so a file that shrinks or grows meanwhile gives
// the bytes that were there, not a crash.
[[nodiscard]] std::optional<std::string> readFile(const std::filesystem::path& path,
                                                  std::error_code* error = nullptr);

// As readFile, but what is not a regular file (a pipe, a device, a socket) is refused at once with
// NotRegularFile, without waiting for a writer or reading anything: for callers that must not
// block, as the window's thread.
[[nodiscard]] std::optional<std::string> readRegularFile(const std::filesystem::path& path,
                                                         std::error_code* error = nullptr);

// Standard input read to its end, on the same terms as readFile.
[[nodiscard]] std::optional<std::string> readStandardInput(std::error_code* error = nullptr);

// How much of a file FileInPieces and readFileInPieces hold at first.
inline constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

// A regular file read from its front through one reused buffer, for a reader that asks for more as
// it goes: a long file is never held whole, and its bytes are not copied into fresh memory, which
// the system must fill with zeros first. Opened on the terms of readRegularFile: what is not a
// regular file is refused at once with NotRegularFile.
class FileInPieces {
  public:
    // `pieceBytes`: how much is held at first (tests read through tiny pieces).
    explicit FileInPieces(const std::filesystem::path& path, std::size_t pieceBytes = kPieceBytes);
    ~FileInPieces();
    FileInPieces(const FileInPieces&) = delete;
    FileInPieces& operator=(const FileInPieces&) = delete;

    // False, with error(), when the file could not be opened or read.
    bool ok() const { return !error_; }
    const std::error_code& error() const { return error_; }
    // The bytes held: the file's first piece once opened, then what more() leaves.
    std::string_view bytes() const { return {buffer_.data(), held_}; }
    // Whether the bytes held run to the file's end.
    bool atEnd() const { return atEnd_; }
    // Drops the first `used` bytes held and reads more after the rest; the buffer grows when
    // nothing of a full one was used. False, with error(), when reading failed.
    [[nodiscard]] bool more(std::size_t used);
    // Back to the file's front, as it was opened.
    [[nodiscard]] bool rewind();

  private:
    // Both false when reading failed, with error_ set.
    bool fill();
    bool fail(std::error_code error);

    int fd_ = -1;
    memory::HugePageBuffer buffer_;
    std::size_t held_ = 0;
    std::size_t total_ = 0;
    bool atEnd_ = false;
    std::error_code error_;
};

// Reads a regular file through one reused buffer, for a caller that goes through it once: a long
// file is never held whole, and its bytes are not copied into fresh memory, which the system must
// fill with zeros first. `each` is given the bytes not used yet and whether they are the file's last
// (once, at its end); it returns how many it used, and the rest comes again at the front of the next
// call, with more after it. The buffer grows when `each` uses nothing of a full one. False, with
// `error`, when the file cannot be read, on the terms of readRegularFile (what is not a regular file
// is refused at once with NotRegularFile); `each` may have been given the front of the file then.
[[nodiscard]] bool readFileInPieces(const std::filesystem::path& path,
                                    const std::function<std::size_t(std::string_view, bool)>& each,
                                    std::error_code* error = nullptr);

// A folder where anyone may make a file and only its maker may remove it, as /tmp: what another
// user made there is theirs, and a link of theirs may point anywhere.
bool isSharedFolder(const std::filesystem::path& folder);

// Whether two names lead to the same file: the same device and inode once links are followed, or,
// for files not made yet, the same place once links and "." and ".." are resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes `bytes` whole or not at all: into a temporary file in the same folder, flushed to disk,
// then renamed over `path`. On failure the previous file at `path`, if any, is left as it was, no
// temporary file remains and `error` says why. Only a regular file is replaced: a link is followed
// to the file it points to (which is created when missing) unless another user made it in a
// shared folder, and a folder, device, pipe or socket is refused untouched, as is another user's
// file in a shared folder. A replaced file keeps its
// permission bits and, where the process may, its owner and group; a new file gets the process's umask. A
// file that may not be written is refused.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::error_code* error = nullptr);

// One file of a group written together.
struct FileContent {
    std::filesystem::path path;
    std::string_view bytes;
};

// Which file of a group failed, and why.
struct WriteFailure {
    std::filesystem::path path;
    std::error_code error;
};

// Writes several files all or nothing, each as writeFileAtomically does: every temporary file is
// written and flushed before the first is renamed, and when a later rename fails the files already
// renamed are put back as they were (or removed, if they were new).
[[nodiscard]] bool writeFilesAtomically(std::span<const FileContent> files, WriteFailure* failure = nullptr);

// The temporary file beside a target that the writes above go through, for callers that produce a
// file piece by piece. Creating it resolves links, refuses targets that are not regular files and
// makes the temporary file; from then on an interrupt or termination signal (SIGINT, SIGTERM,
// SIGHUP) removes it before the process ends, unless the program handles those signals itself.
// The destructor removes it too unless it was committed.
//
//     ReplacementFile file(target);
//     ok = file.ok() && file.write(a) && file.write(b) && file.finish() && file.commit();
//     if (!ok) report(file.error());
class ReplacementFile {
  public:
    explicit ReplacementFile(const std::filesystem::path& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // False once anything failed; error() then says why.
    bool ok() const { return !error_; }
    const std::error_code& error() const { return error_; }
    // The regular file that commit() replaces (a link's target, not the link).
    const std::filesystem::path& target() const { return target_; }

    [[nodiscard]] bool write(std::string_view bytes);
    // Gives the temporary file the target's owner, group and mode (a new one keeps the umask's),
    // flushes it to disk and closes it. Nothing is visible at the target yet.
    [[nodiscard]] bool finish();
    // Renames the finished file over the target.
    [[nodiscard]] bool commit();
    // Removes the temporary file (nothing once committed).
    void discard();

  private:
    bool fail(std::error_code error);

    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
    std::size_t written_ = 0;  // bytes written so far
    int slot_ = -1;            // where the signal handler finds the temporary name
    std::error_code error_;
    bool existed_ = false;
    bool committed_ = false;
    unsigned owner_ = 0, group_ = 0, mode_ = 0;
};

// A folder of the user's own inside the temporary folder ($TMPDIR, else /tmp), made on first use
// with access for the user alone. The shared temporary folder lets anyone plant a file under a
// fixed name; this one does not. Nothing when it cannot be made or is not the user's own.
[[nodiscard]] std::optional<std::filesystem::path> privateTemporaryFolder();

namespace testing {
// Makes the next `count` temporary files fail as on a full disk (ENOSPC), so tests can see what
// the user is told.
void failNextWrites(int count);
// Makes the `nth` rename into place from now (1 for the next) fail with EIO, after its temporary
// file was written; 0 cancels.
void failRename(int nth);
// Lowers kReadLimit for tests; 0 restores it.
void setReadLimit(std::size_t bytes);
}  // namespace testing

}  // namespace quenlo::file_io

template <>
struct std::is_error_code_enum<quenlo::file_io::FileError> : std::true_type {};
