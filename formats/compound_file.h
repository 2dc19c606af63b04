#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// An OLE2 compound file (the container of .xls files and of password-protected .xlsx files), read
// with libgsf. Only the streams at its root are needed.
namespace quenlo {

class CompoundFile {
  public:
    // The container over `bytes`, which must outlive it; none when the bytes are no compound file.
    static std::optional<CompoundFile> open(std::string_view bytes);

    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) = delete;
    ~CompoundFile();

    // Whether a stream of that name is at the root (names compared without regard to case, as the
    // container's own directory compares them).
    bool holds(std::string_view name) const;

    // Outcome of reading a stream.
    enum class Status { Read, Missing, TooLarge, Damaged };

    // The whole stream of that name at the root into `into`, refused past `limit` bytes.
    [[nodiscard]] Status read(std::string_view name, std::size_t limit, std::string& into) const;

  private:
    struct Handles;
    explicit CompoundFile(std::unique_ptr<Handles> handles);

    int childIndex(std::string_view name) const;

    std::unique_ptr<Handles> handles_;
};

}  // namespace quenlo
