#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes in memory under a file name, for libraries that open their input only by name.
namespace quenlo {

class MemoryFile {
  public:
    // A file holding `bytes`, or nothing when none can be made. It goes away with the object.
    static std::optional<MemoryFile> holding(std::string_view bytes);

    MemoryFile(MemoryFile&& other) noexcept;
    MemoryFile& operator=(MemoryFile&&) = delete;
    MemoryFile(const MemoryFile&) = delete;
    ~MemoryFile();

    const std::string& path() const { return path_; }

  private:
    MemoryFile(int fd, std::string path, bool unlinkPath)
        : fd_(fd), path_(std::move(path)), unlink_(unlinkPath) {}

    int fd_ = -1;
    std::string path_;
    bool unlink_ = false;
};

}  // namespace quenlo
