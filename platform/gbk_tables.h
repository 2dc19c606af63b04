#pragma once

#include <cstddef>
#include <cstdint>

// The system's code page (936, with GB18030's forms for what it lacks) as lookup tables, filled at
// first use by asking the C library's iconv about every code, one at a time. A table lookup costs
// the same for a bad byte as for a good character, where iconv itself, restarted after each input
// it refuses, costs tens of microseconds a time; and asking once per code keeps every mapping,
// quirks included, exactly what iconv gives.
namespace quenlo::codepage::tables {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// An Encoding entry for a character that is taken without writing anything.
constexpr std::uint32_t kNothingWritten = 0xFFFFFFFF;

struct Decoding {
    // Bytes 0x80-0xFF standing alone (0x80 is the euro sign in code page 936).
    char32_t single[0x80];
    // Two bytes by first byte 0x80-0xFF and second byte: the code page's character where it has
    // one, else GB18030's two-byte character.
    char32_t twoByte[0x80 * 0x100];
    // GB18030's four-byte codes that stand for characters of the basic plane (first byte 0x81-0x84),
    // by linear index; 0 where none.
    char16_t fourByteBasic[4 * 12600];
    // The linear index of U+10000; the planes above follow one after another.
    std::uint32_t firstSupplementary;
};

struct Encoding {
    // The bytes of each character of the basic plane, first byte lowest: the code page's own where
    // it has the character, else GB18030's. 0 where neither has it (surrogates, a few private-use
    // characters). The length follows from the bytes (see byteCount), ASCII is its own byte.
    std::uint32_t basic[0x10000];
    // The linear index of U+10000's four-byte form; the planes above follow one after another...
    std::uint32_t firstSupplementary;
    // ...but for the tag characters U+E0000-U+E007F, which glibc's converters leave out of their
    // output.
    std::uint32_t tags[0x80];
};

const Decoding& decoding();
const Encoding& encoding();

// The linear index of a GB18030 four-byte form, 0 for 81 30 81 30.
inline std::uint32_t fourByteIndex(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
    return ((b0 - 0x81) * 10 + (b1 - 0x30)) * 1260 + (b2 - 0x81) * 10 + (b3 - 0x30);
}

// The bytes of the four-byte form of linear index `index`, first byte lowest.
inline std::uint32_t fourBytesOf(std::uint32_t index) {
    const std::uint32_t b3 = 0x30 + index % 10;
    index /= 10;
    const std::uint32_t b2 = 0x81 + index % 126;
    index /= 126;
    const std::uint32_t b1 = 0x30 + index % 10;
    const std::uint32_t b0 = 0x81 + index / 10;
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

// How many bytes an Encoding entry holds: one up to 0x80, four when the second byte is a digit
// (GB18030's four-byte forms), two otherwise.
inline std::size_t byteCount(std::uint32_t bytes) {
    if ((bytes & 0xFF) <= 0x80) return 1;
    const std::uint32_t second = (bytes >> 8) & 0xFF;
    return second >= 0x30 && second <= 0x39 ? 4 : 2;
}

namespace testing {
// Calls of iconv made by the tables and the converters so far in this process.
std::size_t iconvCalls();
void countIconvCall();
}  // namespace testing

}  // namespace quenlo::codepage::tables
