#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record stream of an Excel 5.0 to 2003 workbook (BIFF5, BIFF7 and BIFF8): records of a 16-bit
// id and length, and the string forms they hold. Every read is checked against the record's end.
namespace quenlo::biff {

// Record ids, named as Excel's file format documentation names them.
enum Id : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFormatBiff4 = 0x001E,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kWsBool = 0x0081,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
    kBofBiff2 = 0x0009,
    kBofBiff3 = 0x0209,
    kBofBiff4 = 0x0409,
};

struct Record {
    std::uint16_t id = 0;
    std::string_view data;
};

// Walks the records of a stream from a position.
class RecordCursor {
  public:
    explicit RecordCursor(std::string_view stream, std::size_t at = 0) : stream_(stream), at_(at) {}

    // The next record, or none at the end of the stream or at a record that runs past it.
    std::optional<Record> next();
    // The record after the current one without moving on.
    std::optional<Record> peek() const;

  private:
    std::string_view stream_;
    std::size_t at_;
};

// Reads the fields of one record, or of a record and the CONTINUE records that carry on its data.
// A read past the end yields zeros and marks the reader as overrun.
class FieldReader {
  public:
    explicit FieldReader(std::string_view data) : pieces_{data} {}
    explicit FieldReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    double f64();
    void skip(std::size_t count);
    bool overrun() const { return overrun_; }
    bool atEnd() const;

    // A string of `count` characters as BIFF8 writes them: a byte of flags (bit 0: two bytes a
    // character, else one byte, the low half of UTF-16) before the characters, and again before
    // the rest of them where a CONTINUE record takes over. Gives UTF-8.
    std::string characters(std::size_t count, bool twoBytes);

    // The strings of each form, as UTF-8. `codePage` names the character set of BIFF5's byte
    // strings (from the CODEPAGE record).
    std::string unicodeString16();                       // BIFF8: 16-bit count, flags, characters
    std::string unicodeString8();                        // BIFF8: 8-bit count, flags, characters
    std::string byteString16(std::string_view charset);  // BIFF5: 16-bit count, bytes
    std::string byteString8(std::string_view charset);   // BIFF5: 8-bit count, bytes
    // A shared string of the SST record: with its count, flags, rich-text runs and phonetic data.
    std::string richString();

  private:
    bool take(std::size_t count, std::string& into);
    std::size_t leftInPiece() const { return pieces_[piece_].size() - at_; }
    bool nextPiece();

    std::vector<std::string_view> pieces_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
    bool overrun_ = false;
};

// The character set iconv knows for a Windows code page number of the CODEPAGE record.
std::string_view charsetOfCodePage(std::uint16_t codePage);

// The number an RK value stands for: a 30-bit integer or the high 30 bits of a double, perhaps
// divided by 100.
double rkNumber(std::uint32_t rk);

// The text Excel shows for an error code (0x07 is "#DIV/0!"); empty for an unknown code.
std::string_view errorText(std::uint8_t code);

}  // namespace quenlo::biff
