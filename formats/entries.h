#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/line_cursor.h"
#include "platform/file_io.h"

// The one rule for what counts as an entry of a list box or list file, shared by the count, the
// generation of records, the removal of repeats and the random names, so that the count always
// equals what generation will use.
namespace quenlo {

// Splits into lines (see LineCursor), trims surrounding spaces and tabs, drops blank lines.
std::vector<std::string> splitEntries(std::string_view text);

// Walks the entries of a text one at a time, as splitEntries splits them, without copying them: two
// lists of a million entries can be paired without holding either as strings.
class EntryCursor {
  public:
    explicit EntryCursor(std::string_view text) : lines_(text) {}
    // The next entry (a view into the text), or false at the end.
    bool next(std::string_view& entry);
    // The 1-based number of the line of the entry next() gave last.
    std::size_t line() const { return lines_.number(); }

  private:
    LineCursor lines_;
};

// The entries of a list file read through `file` a piece at a time (see file_io::FileInPieces), as
// EntryCursor walks the whole text, with the same line numbers; a piece is cut only after a line
// end. Whether the file can be taken as it stands, in code page 936, is known once it is walked.
class EntryPieces {
  public:
    explicit EntryPieces(file_io::FileInPieces& file);
    // The next entry, a view into the bytes held until the next call; false at the end, and when
    // the file could not be read (file.ok() is then false).
    bool next(std::string_view& entry);
    std::size_t line() const { return linesBefore_ + cursor_.line(); }
    // Once next() gave false: whether every byte was code page 936 text as textFileAsGbk takes it as
    // it stands (no byte-order mark, and no UTF-8 text, which is converted).
    bool codePageText() const { return !marked_ && (ascii_ || !validUtf8_); }

  private:
    void walkHeld();

    file_io::FileInPieces& file_;
    EntryCursor cursor_{{}};
    std::size_t walked_ = 0;  // of the bytes held, those the cursor walks
    std::size_t linesBefore_ = 0;
    bool marked_ = false;
    bool ascii_ = true;
    bool validUtf8_ = true;
};

// The number of entries splitEntries would return, without building them.
std::size_t countEntries(std::string_view text);

// Joins entries with CR LF between them (no final line end), as a box shows them.
std::string joinEntries(const std::vector<std::string>& entries);

// The form under which two numbers count as the same: spaces, hyphens and parentheses dropped,
// and a leading "+86" or "0086" removed.
std::string numberKey(std::string_view number);

// Positions of the entries to keep: the first occurrence of each number, in order.
std::vector<std::size_t> firstOccurrences(const std::vector<std::string>& numbers);

}  // namespace quenlo
