#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The one rule for where a line of text ends, shared by every reader: CR LF, LF or a lone CR ends a
// line. Lists typed on Windows, exports from old phones and files passed through a Mac all reach us,
// and a line must be the same line to the box that counts it, the reader that reads it and the
// message that names its number.
namespace quenlo {

// The length of the line end that starts at `at`: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
inline std::size_t lineEndAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

namespace line_bytes {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of each byte of `word` that is `c`, as far as the lowest such byte: marks above it
// may be false, and are not to be used.
inline std::uint64_t marksOf(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & kHighBits;
}

// Where the first CR or LF, or `also` with kAlso, at or after `from` stands, or the text's size.
// Eight bytes are looked at a time.
template <bool kAlso>
inline std::size_t firstBreakFrom(std::string_view text, std::size_t from, unsigned char also) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        for (; from + 8 <= size; from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + from, 8);
            std::uint64_t marks = marksOf(word, '\r') | marksOf(word, '\n');
            if constexpr (kAlso) marks |= marksOf(word, also);
            if (marks != 0) return from + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    for (; from < size; ++from) {
        const auto byte = static_cast<unsigned char>(bytes[from]);
        if (byte == '\n' || byte == '\r' || (kAlso && byte == also)) break;
    }
    return from;
}

}  // namespace line_bytes

// Where the first CR or LF at or after `from` stands, or the text's size. Eight bytes are looked at
// a time: every reader passes each byte of its input through here, and a vCard file of a million
// records has 140 million (find_first_of would call memchr per byte).
inline std::size_t lineBreakFrom(std::string_view text, std::size_t from) {
    return line_bytes::firstBreakFrom<false>(text, from, 0);
}

// Where the first CR, LF or `separator` at or after `from` stands, or the text's size: where a
// field of a CSV line ends.
inline std::size_t fieldEndFrom(std::string_view text, std::size_t from, char separator) {
    return line_bytes::firstBreakFrom<true>(text, from, static_cast<unsigned char>(separator));
}

// How the lines of a text are told apart besides the common rule.
struct LineRules {
    // iOS 5 and 6 end vCard lines with CR CR LF: read as one line end, or every folded line of
    // their records would break.
    bool crCrLfIsOneEnd = false;
    // The lines as a text box shows them: after the last line end, and in an empty text, stands one
    // more line, empty. Otherwise a text has as many lines as it has line ends, plus one for text
    // after the last.
    bool emptyLastLine = false;
};

// Walks the physical lines of a text, without their line ends, as views into the text.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text, LineRules rules = {})
        : text_(text), rules_(rules), more_(!text.empty() || rules.emptyLastLine) {
        scan();
    }

    bool atEnd() const { return !more_; }

    // The line next() returns next; empty at the end.
    std::string_view peek() const { return line_; }

    // The 1-based number of the line next() returns next.
    std::size_t nextNumber() const { return number_ + 1; }

    // The 1-based number of the line next() returned last; 0 before the first.
    std::size_t number() const { return number_; }

    // The line end that followed the line next() returned last, as the text has it; empty after
    // the last line.
    std::string_view lineEnd() const { return lastEnd_; }

    // The next line, moving on; empty at the end.
    std::string_view next() {
        const std::string_view line = line_;
        if (!more_) return line;
        lastEnd_ = text_.substr(end_, after_ - end_);
        more_ = after_ < text_.size() || (!lastEnd_.empty() && rules_.emptyLastLine);
        pos_ = after_;
        ++number_;
        scan();
        return line;
    }

    // The next line in `line`, or false at the end.
    bool next(std::string_view& line) {
        if (!more_) return false;
        line = next();
        return true;
    }

  private:
    // Finds the line that starts at pos_.
    void scan() {
        const std::size_t end = lineBreakFrom(text_, pos_);
        line_ = text_.substr(pos_, end - pos_);
        end_ = end;
        after_ = end + lineEndAt(text_, end);
        if (rules_.crCrLfIsOneEnd && after_ == end + 1 && text_[end] == '\r' && lineEndAt(text_, after_) == 2)
            after_ += 2;
    }

    std::string_view text_;
    LineRules rules_;
    bool more_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t after_ = 0;
    std::size_t number_ = 0;
    std::string_view line_;
    std::string_view lastEnd_;
};

// The number of line ends in a text, as LineCursor finds them.
inline std::size_t countLineEnds(std::string_view text) {
    std::size_t ends = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const std::size_t length = lineEndAt(text, at)) {
            ++ends;
            at += length - 1;
        }
    }
    return ends;
}

}  // namespace quenlo
