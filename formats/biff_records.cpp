/*
 * Reads the record stream of a BIFF workbook and the fields and strings inside it. RecordCursor
 * steps over 4-byte headers, a 16-bit little-endian id and length, and gives each record's data as
 * a view into the stream. It stops at a header or body that would run past the end. FieldReader
 * reads little-endian fields across a record and its CONTINUE pieces, moving to the next piece
 * when one is used up. A read past the last piece sets the overrun flag instead of failing. Its
 * string readers give UTF-8, from BIFF8's one- or two-byte characters or from BIFF5's bytes in the
 * charset charsetOfCodePage names.
 */
#include "formats/biff_records.h"

#include <bit>
#include <cstring>

#include "platform/codepage.h"

namespace quenlo::biff {
namespace {

// Little-endian: the byte at `at` is the low half, so bytes 0x34 0x12 give 0x1234.
std::uint16_t word(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

struct CodePage {
    std::uint16_t number;
    std::string_view charset;
};

// The code pages of the CODEPAGE record that Excel 5.0 and 95 wrote; 32768 and 32769 are its own
// numbers for Mac Roman and Windows Latin 1.
constexpr CodePage kCodePages[] = {
    {367, "ASCII"},       {437, "CP437"},       {850, "CP850"},    {852, "CP852"},   {866, "CP866"},
    {874, "CP874"},       {932, "CP932"},       {936, "GBK"},      {949, "CP949"},   {950, "BIG5"},
    {1200, "UTF-16LE"},   {1250, "CP1250"},     {1251, "CP1251"},  {1252, "CP1252"}, {1253, "CP1253"},
    {1254, "CP1254"},     {1255, "CP1255"},     {1256, "CP1256"},  {1257, "CP1257"}, {1258, "CP1258"},
    {10000, "MACINTOSH"}, {32768, "MACINTOSH"}, {32769, "CP1252"},
};

struct ErrorCode {
    std::uint8_t code;
    std::string_view text;
};

// A code that is not in this table makes errorText give an empty view.
constexpr ErrorCode kErrors[] = {
    {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
    {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"},
};

// Latin 1, the low halves of UTF-16 that a one-byte BIFF8 string holds, as UTF-8.
void appendLatin1(std::string_view bytes, std::string& into) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            into += c;
        } else {
            // A byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9
            // (0x80 | 0x29).
            into += static_cast<char>(0xC0 | byte >> 6);
            into += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

std::string bytesToUtf8(std::string_view bytes, std::string_view charset) {
    std::string utf8;
    if (codepage::isAscii(bytes)) return std::string(bytes);
    if (codepage::convertCharset(bytes, charset, "UTF-8", utf8)) return utf8;
    // A code page iconv cannot read whole: the bytes are taken as Windows' Western one would show.
    utf8.clear();
    // utf8 is cleared first, so the fallback starts from nothing even if the conversion wrote part
    // of its output.
    appendLatin1(bytes, utf8);
    return utf8;
}

}  // namespace

std::optional<Record> RecordCursor::peek() const {
    // When at_ is past the end, the first subtraction wraps around, so the second test is what
    // catches that case.
    if (stream_.size() - at_ < 4 || at_ > stream_.size()) return std::nullopt;
    const std::uint16_t id = word(stream_, at_);
    const std::size_t length = word(stream_, at_ + 2);
    // Only a whole body is returned. With at_ 10 in a 20-byte stream, 6 bytes follow the header,
    // so a length of 8 gives none.
    if (stream_.size() - at_ - 4 < length) return std::nullopt;
    return Record{id, stream_.substr(at_ + 4, length)};
}

std::optional<Record> RecordCursor::next() {
    auto record = peek();
    // The cursor moves only past a whole record, so at the end or at a cut record next() keeps
    // giving none.
    if (record) at_ += 4 + record->data.size();
    return record;
}

bool FieldReader::nextPiece() {
    // The reader stays on the last piece when there is no next one, so leftInPiece always indexes
    // a piece that exists.
    if (piece_ + 1 >= pieces_.size()) return false;
    ++piece_;
    at_ = 0;
    return true;
}

bool FieldReader::atEnd() const {
    // True only on the last piece with nothing left in it; an empty earlier piece is not the end.
    return piece_ + 1 >= pieces_.size() && leftInPiece() == 0;
}

bool FieldReader::take(std::size_t count, std::string& into) {
    while (count > 0) {
        // A field may straddle a record and its CONTINUE. On overrun, the bytes already appended
        // stay in `into`.
        if (leftInPiece() == 0 && !nextPiece()) {
            overrun_ = true;
            return false;
        }
        const std::size_t n = std::min(count, leftInPiece());
        into.append(pieces_[piece_].substr(at_, n));
        at_ += n;
        count -= n;
    }
    return true;
}

void FieldReader::skip(std::size_t count) {
    while (count > 0) {
        if (leftInPiece() == 0 && !nextPiece()) {
            overrun_ = true;
            return;
        }
        const std::size_t n = std::min(count, leftInPiece());
        at_ += n;
        count -= n;
    }
}

std::uint8_t FieldReader::u8() {
    std::string bytes;
    // A short read gives 0, whatever part of the value was read.
    return take(1, bytes) ? static_cast<std::uint8_t>(bytes[0]) : 0;
}

std::uint16_t FieldReader::u16() {
    std::string bytes;
    return take(2, bytes) ? word(bytes, 0) : 0;
}

std::uint32_t FieldReader::u32() {
    std::string bytes;
    // Two words, low first: bytes 01 00 02 00 give 0x00020001.
    return take(4, bytes) ? static_cast<std::uint32_t>(word(bytes, 0) | std::uint32_t{word(bytes, 2)} << 16)
                          : 0;
}

double FieldReader::f64() {
    std::string bytes;
    if (!take(8, bytes)) return 0;
    std::uint64_t bits = 0;
    // The loop starts at the last byte, so that byte ends up in the high bits before the 64 bits
    // are reinterpreted as a double.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

std::string FieldReader::characters(std::size_t count, bool twoBytes) {
    std::string utf8;
    std::u16string wide;
    std::string bytes;
    while (count > 0 && !overrun_) {
        if (leftInPiece() == 0) {
            // The characters carry on in a CONTINUE record, which starts with their flags again.
            if (!nextPiece()) {
                overrun_ = true;
                break;
            }
            // The flags byte is read after moving on, so it is not taken as a character. The width
            // may change from this piece on.
            twoBytes = (u8() & 0x01) != 0;
            continue;
        }
        const std::size_t width = twoBytes ? 2 : 1;
        // Only whole characters are taken from a piece: with 5 bytes left at two bytes each, n is
        // 2.
        const std::size_t n = std::min(count, leftInPiece() / width);
        if (n == 0) {  // half a character before the end of a record
            overrun_ = true;
            break;
        }
        bytes.clear();
        take(n * width, bytes);
        // Two-byte characters are gathered in `wide` across pieces and converted together.
        // One-byte text converts them first, so the characters stay in their order.
        if (twoBytes) {
            for (std::size_t i = 0; i < bytes.size(); i += 2)
                wide += static_cast<char16_t>(word(bytes, i));
        } else {
            if (!wide.empty()) utf8 += codepage::utf16ToUtf8(wide), wide.clear();
            appendLatin1(bytes, utf8);
        }
        count -= n;
    }
    if (!wide.empty()) utf8 += codepage::utf16ToUtf8(wide);
    return utf8;
}

std::string FieldReader::unicodeString16() {
    const std::size_t count = u16();
    // Only bit 0 of the flags byte, the width, is used here.
    const bool twoBytes = (u8() & 0x01) != 0;
    return characters(count, twoBytes);
}

std::string FieldReader::unicodeString8() {
    const std::size_t count = u8();
    const bool twoBytes = (u8() & 0x01) != 0;
    return characters(count, twoBytes);
}

std::string FieldReader::byteString16(std::string_view charset) {
    std::string bytes;
    // After a short take, whatever bytes were read are still converted.
    take(u16(), bytes);
    return bytesToUtf8(bytes, charset);
}

std::string FieldReader::byteString8(std::string_view charset) {
    std::string bytes;
    take(u8(), bytes);
    return bytesToUtf8(bytes, charset);
}

std::string FieldReader::richString() {
    const std::size_t count = u16();
    const std::uint8_t flags = u8();
    // Bit 3 of the flags adds a 16-bit count of formatting runs, and bit 2 a 32-bit length of
    // phonetic data. Both come before the characters.
    const std::size_t runs = flags & 0x08 ? u16() : 0;
    const std::size_t phonetic = flags & 0x04 ? u32() : 0;
    std::string text = characters(count, (flags & 0x01) != 0);
    // The formatting runs and the phonetic reading follow the characters; neither is shown.
    skip(runs * 4);
    skip(phonetic);
    return text;
}

std::string_view charsetOfCodePage(std::uint16_t codePage) {
    for (const auto& known : kCodePages)
        if (known.number == codePage) return known.charset;
    return "CP1252";
}

double rkNumber(std::uint32_t rk) {
    double value = 0;
    // With bit 1 set, the upper 30 bits are a signed integer, and the shift keeps the sign, so
    // 0xFFFFFFFE gives -1. Otherwise they are the top of a double whose low 32 bits are zero.
    if (rk & 0x02)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
    // Bit 0 divides by 100: 0x193 is 100 in the integer form, so it gives 1.
    return rk & 0x01 ? value / 100 : value;
}

std::string_view errorText(std::uint8_t code) {
    for (const auto& known : kErrors)
        if (known.code == code) return known.text;
    return {};
}

}  // namespace quenlo::biff
