#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gbk_tables.h"

namespace cp = quenlo::codepage;

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const std::string kReplacementUtf8 = "\xEF\xBF\xBD";
const std::string kReplacementGbk = "\x84\x31\xA4\x37";

// The C library's own answer for one piece of text, the yardstick of the tables.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : h_(iconv_open(to, from)) {
        EXPECT_NE(h_, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    }
    ~Iconv() { iconv_close(h_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // All of `in` converted, or nothing when iconv refuses any of it.
    std::optional<std::string> operator()(std::string_view in) {
        iconv(h_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char out[32];
        char* dst = out;
        std::size_t room = sizeof out;
        if (iconv(h_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0)
            return std::nullopt;
        return std::string(out, dst);
    }

  private:
    iconv_t h_;
};

std::string asBytes(std::u16string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * 2};
}

std::u16string utf16Of(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
            static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::string utf8Of(char32_t c) {
    return cp::utf16ToUtf8(utf16Of(c));
}

struct RoundTrip {
    const char* what;
    std::string utf8;
    std::string gbk;
};

// Each character's code page 936 bytes; those the code page lacks take their GB18030 form.
const RoundTrip kRoundTrips[] = {
    {"ascii", "Zhang San 138", "Zhang San 138"},
    {"U+4DB5, four bytes in GB18030", "\xE4\xB6\xB5", "\x82\x35\x87\x38"},
    {"common hanzi", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
    {"euro sign is 0x80 in the code page", "\xE2\x82\xAC", "\x80"},
    {"U+4DAE, two bytes only in GB18030", "\xE4\xB6\xAE", "\xFE\x9F"},
    {"U+20BB7 outside the basic plane", "\xF0\xA0\xAE\xB7", "\x95\x34\xB2\x35"},
    {"mixed",
     "\xE7\x8E\x8B\xE4\xB6\xAE"
     "1.",
     "\xCD\xF5\xFE\x9F"
     "1."},
    {"empty", "", ""},
};

TEST(Codepage, RoundTripsThroughUtf8AndUtf16) {
    for (const auto& c : kRoundTrips) {
        SCOPED_TRACE(c.what);
        std::size_t invalid = 0;
        EXPECT_EQ(cp::utf8ToGbk(c.utf8, &invalid), c.gbk);
        EXPECT_EQ(cp::gbkToUtf8(c.gbk, &invalid), c.utf8);
        EXPECT_EQ(cp::utf16ToGbk(cp::gbkToUtf16(c.gbk, &invalid), &invalid), c.gbk);
        EXPECT_EQ(cp::utf16ToUtf8(cp::utf8ToUtf16(c.utf8, &invalid), &invalid), c.utf8);
        EXPECT_EQ(invalid, 0u);
    }
}

TEST(Codepage, Utf16HoldsSurrogatePairForSupplementaryCharacter) {
    EXPECT_EQ(cp::gbkToUtf16("\x95\x34\xB2\x35"), std::u16string(u"\U00020BB7"));
    EXPECT_EQ(cp::gbkToUtf16("\xD6\xD0"), std::u16string(u"\u4E2D"));
}

struct Invalid {
    const char* what;
    std::string gbk;
    std::string utf8;
    std::size_t invalid;
};

TEST(Codepage, InvalidGbkBytesBecomeReplacementAndAreCounted) {
    const Invalid cases[] = {
        {"lone lead byte at end", "A\xD6", "A\xEF\xBF\xBD", 1},
        {"0xFF byte",
         "\xFF"
         "B",
         "\xEF\xBF\xBD"
         "B",
         1},
        {"bad trail keeps following ascii",
         "\xD6\x0A"
         "x",
         "\xEF\xBF\xBD\x0A"
         "x",
         1},
        {"two bad bytes", "\xFF\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t invalid = 0;
        EXPECT_EQ(cp::gbkToUtf8(c.gbk, &invalid), c.utf8);
        EXPECT_EQ(invalid, c.invalid);
    }
}

TEST(Codepage, InvalidUtf8IsReplacedNotDropped) {
    std::size_t invalid = 0;
    // U+FFFD in GB18030 is 84 31 A4 37.
    EXPECT_EQ(cp::utf8ToGbk("a\xC3(b", &invalid), "a\x84\x31\xA4\x37(b");
    EXPECT_EQ(invalid, 1u);
}

TEST(Codepage, LoneSurrogateIsReplacedWithoutTakingTheNextCharacter) {
    std::size_t invalid = 0;
    const std::u16string text{u'x', char16_t(0xD800), u'A', u'B'};
    EXPECT_EQ(cp::utf16ToGbk(text, &invalid),
              "x\x84\x31\xA4\x37"
              "AB");
    EXPECT_EQ(invalid, 1u);
}

TEST(Codepage, ReadsCleanlyOnlyWhatComesOutWhole) {
    struct Case {
        const char* what;
        std::string gbk;
        bool clean;
    };
    const Case cases[] = {
        {"ascii", "Zhang San", true},
        {"hanzi and the euro sign", "\xD6\xD0\xCE\xC4\x80", true},
        {"four-byte GB18030 form", "\x95\x34\xB2\x35", true},
        {"0xFF byte", "A\xFF", false},
        {"lone lead byte at end", "A\xD6", false},
        {"bad trail", "\xD6\x7F", false},
        {"U+FFFD itself", "x\x84\x31\xA4\x37", false},
        {"four-byte form outside GB18030", "\xFE\x39\xFE\x39", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp::readsCleanly(c.gbk), c.clean) << c.what;
}

std::string repeated(std::string_view piece, std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

std::u16string asUtf16(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

// A converter that restarts after each bad byte must not redo the rest of the input: the work per
// input byte stays the same whether the input is short or long, and the system's code page never
// goes back to iconv, whose restarts cost tens of microseconds each.
TEST(Codepage, WorkGrowsLinearlyWithBadInput) {
    using Convert = std::size_t (*)(const std::string&);
    struct Path {
        const char* what;
        std::string_view piece;  // repeated to the size measured
        Convert convert;
    };
    const std::string_view bad = "\xFF", loneSurrogate = "\x3D\xD8", emoji = "\xF0\x9F\x98\x80";
    const Path paths[] = {
        {"utf8ToGbk, bad bytes", bad, [](const std::string& s) { return cp::utf8ToGbk(s).size(); }},
        {"gbkToUtf8, bad bytes", bad, [](const std::string& s) { return cp::gbkToUtf8(s).size(); }},
        {"gbkToUtf16, bad bytes", bad, [](const std::string& s) { return cp::gbkToUtf16(s).size(); }},
        {"utf8ToUtf16, bad bytes", bad, [](const std::string& s) { return cp::utf8ToUtf16(s).size(); }},
        {"readsCleanly, bad bytes", bad,
         [](const std::string& s) { return std::size_t{!cp::readsCleanly(s)}; }},
        {"utf8ToGbk, emoji", emoji, [](const std::string& s) { return cp::utf8ToGbk(s).size(); }},
        {"utf16ToGbk, lone surrogates", loneSurrogate,
         [](const std::string& s) { return cp::utf16ToGbk(asUtf16(s)).size(); }},
        {"utf16ToUtf8, lone surrogates", loneSurrogate,
         [](const std::string& s) { return cp::utf16ToUtf8(asUtf16(s)).size(); }},
        {"UTF-16BE file, lone surrogates", "\xD8\x3D",
         [](const std::string& s) {
             std::string gbk;
             return cp::convertCharset(s, "UTF-16BE", "GBK", gbk) ? gbk.size() : 0;
         }},
        {"page text named UTF-8, bad bytes", bad,
         [](const std::string& s) {
             std::string gbk;
             return cp::convertCharset(s, "utf-8", "GBK", gbk) ? gbk.size() : 0;
         }},
        {"UTF-16LE file, lone surrogates", loneSurrogate,
         [](const std::string& s) {
             std::string gbk;
             return cp::convertCharset(s, "UTF-16LE", "GBK", gbk) ? gbk.size() : 0;
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        path.convert(repeated(path.piece, 16));  // the tables are built once, at first use
        for (std::size_t size : {4096u, 65536u}) {
            const std::string input = repeated(path.piece, size);
            const std::size_t roomBefore = cp::testing::roomMade();
            const std::size_t iconvBefore = quenlo::codepage::tables::testing::iconvCalls();
            EXPECT_GT(path.convert(input), 0u);
            EXPECT_LE(cp::testing::roomMade() - roomBefore, 32 * size) << size << " bytes";
            EXPECT_EQ(quenlo::codepage::tables::testing::iconvCalls() - iconvBefore, 0u) << size << " bytes";
        }
    }
}

// Other charsets stay with iconv, restarted at each bad byte; the room it is given still grows
// only with the input.
TEST(Codepage, OtherCharsetsGrowLinearlyWithBadBytes) {
    for (std::size_t size : {4096u, 65536u}) {
        const std::string bad(size, '\xFF');
        const std::size_t before = cp::testing::roomMade();
        std::string out;
        ASSERT_TRUE(cp::convertCharset(bad, "Big5", "UTF-8", out));
        EXPECT_EQ(out, repeated(kReplacementUtf8, 3 * size));
        EXPECT_LE(cp::testing::roomMade() - before, 32 * size) << size << " bad bytes";
    }
}

struct Reading {
    std::string utf8;
    std::size_t invalid;
};

// What reading `code` alone must give, iconv's reading of it whole being `whole`: that, or when
// iconv refuses it, a replacement for its first byte and the rest read on its own.
Reading expectedReading(const std::string& code, const std::optional<std::string>& whole) {
    if (whole) return {*whole, 0};
    std::size_t invalid = 0;
    std::string rest = cp::gbkToUtf8(code.substr(1), &invalid);
    return {kReplacementUtf8 + rest, invalid + 1};
}

// Every code of one or two bytes, read alone: what iconv reads as code page 936 or, failing that,
// as GB18030; what neither reads is a replacement for its first byte, and the next byte is read on
// its own.
TEST(CodepageTables, EveryTwoByteCodeDecodesAsIconvDoes) {
    Iconv gbkToUtf8("UTF-8", "GBK"), gb18030ToUtf8("UTF-8", "GB18030");
    std::size_t read = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        // 0x80 and 0xFF lead nothing: they are read alone.
        const int firstTrail = lead == 0x80 || lead == 0xFF ? -1 : 0;
        const int lastTrail = firstTrail < 0 ? -1 : 0xFF;
        for (int trail = firstTrail; trail <= lastTrail; ++trail) {
            std::string code(1, static_cast<char>(lead));
            if (trail >= 0) code += static_cast<char>(trail);
            std::optional<std::string> whole = gbkToUtf8(code);
            if (!whole && code.size() == 2) whole = gb18030ToUtf8(code);
            read += whole.has_value();
            const Reading expected = expectedReading(code, whole);
            std::size_t invalid = 0;
            ASSERT_EQ(cp::gbkToUtf8(code, &invalid), expected.utf8) << testing::PrintToString(code);
            ASSERT_EQ(invalid, expected.invalid) << testing::PrintToString(code);
            invalid = 0;
            ASSERT_EQ(cp::utf16ToUtf8(cp::gbkToUtf16(code, &invalid)), expected.utf8)
                << testing::PrintToString(code);
            ASSERT_EQ(invalid, expected.invalid) << testing::PrintToString(code);
        }
    }
    // The code page's 21,886 two-byte characters, the euro sign, and GB18030's two-byte additions.
    EXPECT_GT(read, 23000u);
}

// Every four-byte form of the basic plane, and a spread of those of the planes above and of those
// that stand for nothing.
TEST(CodepageTables, FourByteFormsDecodeAsIconvDoes) {
    Iconv gb18030ToUtf8("UTF-8", "GB18030");
    auto code = [](std::uint32_t b) {
        return std::string{static_cast<char>(b), static_cast<char>(b >> 8), static_cast<char>(b >> 16),
                           static_cast<char>(b >> 24)};
    };
    std::vector<std::string> codes;
    for (std::uint32_t index = 0; index < 4 * 12600; ++index)
        codes.push_back(code(quenlo::codepage::tables::fourBytesOf(index)));
    for (std::uint32_t first = 0x85; first <= 0xFE; ++first)
        for (std::uint32_t second = 0x30; second <= 0x39; ++second)
            for (std::uint32_t third : {0x81u, 0x99u, 0xD2u, 0xFEu})
                for (std::uint32_t fourth : {0x30u, 0x35u, 0x39u})
                    codes.push_back(code(first | second << 8 | third << 16 | fourth << 24));
    std::size_t read = 0;
    for (const std::string& c : codes) {
        const std::optional<std::string> whole = gb18030ToUtf8(c);
        read += whole.has_value();
        const Reading expected = expectedReading(c, whole);
        std::size_t invalid = 0;
        ASSERT_EQ(cp::gbkToUtf8(c, &invalid), expected.utf8) << testing::PrintToString(c);
        ASSERT_EQ(invalid, expected.invalid) << testing::PrintToString(c);
    }
    EXPECT_GT(read, 39000u);
}

// Every character of the basic plane, and a spread of the planes above with all the tag
// characters, from UTF-8 and from UTF-16: the code page's bytes where iconv gives them, else
// GB18030's, else a replacement (one for each byte of UTF-8, as each byte after the first starts
// nothing readable; one for the UTF-16 units).
TEST(CodepageTables, EveryCharacterEncodesAsIconvDoes) {
    Iconv utf8ToGbk("GBK", "UTF-8"), utf8ToGb18030("GB18030", "UTF-8");
    std::vector<char32_t> characters;
    for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 61)
        if (c < 0xD800 || c > 0xDFFF) characters.push_back(c);
    for (char32_t c = 0xE0000; c <= 0xE0080; ++c)
        characters.push_back(c);
    characters.push_back(0x10FFFF);
    std::size_t replaced = 0;
    for (const char32_t c : characters) {
        const auto shown = static_cast<std::uint32_t>(c);
        const std::string utf8 = utf8Of(c);
        std::optional<std::string> expected = utf8ToGbk(utf8);
        if (!expected) expected = utf8ToGb18030(utf8);
        std::size_t invalid = 0;
        if (expected) {
            ASSERT_EQ(cp::utf8ToGbk(utf8, &invalid), *expected) << std::hex << shown;
            ASSERT_EQ(cp::utf16ToGbk(utf16Of(c), &invalid), *expected) << std::hex << shown;
            ASSERT_EQ(invalid, 0u) << std::hex << shown;
            continue;
        }
        ++replaced;
        std::string perByte;
        for (std::size_t i = 0; i < utf8.size(); ++i)
            perByte += kReplacementGbk;
        ASSERT_EQ(cp::utf8ToGbk(utf8, &invalid), perByte) << std::hex << shown;
        ASSERT_EQ(invalid, utf8.size()) << std::hex << shown;
        invalid = 0;
        ASSERT_EQ(cp::utf16ToGbk(utf16Of(c), &invalid), kReplacementGbk) << std::hex << shown;
        ASSERT_EQ(invalid, 1u) << std::hex << shown;
    }
    // The private-use characters that GB18030-2005 gave to standard characters.
    EXPECT_GT(replaced, 0u);
    EXPECT_LT(replaced, 100u);
}

// UTF-8 as iconv reads it, a character at a time: a well-formed character is the shortest piece
// iconv takes whole, and a byte that starts none is one replacement.
std::string iconvReadsUtf8(std::string_view bytes, Iconv& utf8ToUtf16) {
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::optional<std::string> character;
        std::size_t length = 0;
        while (!character && length < 4 && at + length < bytes.size())
            character = utf8ToUtf16(bytes.substr(at, ++length));
        if (character) {
            out += *character;
            at += length;
        } else {
            out += asBytes(u"\uFFFD");
            ++at;
        }
    }
    return out;
}

// Every lead byte with every second byte, then nothing, a continuation, two, or ASCII.
TEST(CodepageTables, Utf8IsReadAsIconvReadsIt) {
    Iconv utf8ToUtf16(kUtf16, "UTF-8");
    std::size_t valid = 0;
    for (unsigned first = 0x80; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            for (const char* rest : {"", "\x80", "\xBF\xBF", "A"}) {
                const std::string bytes =
                    std::string{static_cast<char>(first), static_cast<char>(second)} + rest;
                const bool whole = utf8ToUtf16(bytes).has_value();
                ASSERT_EQ(asBytes(cp::utf8ToUtf16(bytes)), iconvReadsUtf8(bytes, utf8ToUtf16))
                    << testing::PrintToString(bytes);
                ASSERT_EQ(cp::isValidUtf8(bytes), whole) << testing::PrintToString(bytes);
                valid += whole;
            }
        }
    }
    EXPECT_GT(valid, 0u);
}

// UTF-16 files in either byte order: a lone surrogate is one replaced character, and what follows
// it is read in step.
TEST(Codepage, Utf16FilesReplaceALoneSurrogateAndReadOnInStep) {
    struct Case {
        const char* what;
        const char* charset;
        std::string bytes;
        std::string gbk;
        std::size_t invalid;
    };
    const Case cases[] = {
        {"big-endian, lone high surrogate", "UTF-16BE", std::string("\xD8\x00\x00\x31\x00\x32", 6),
         kReplacementGbk + "12", 1},
        {"little-endian, lone high surrogate", "UTF-16LE", std::string("\x00\xD8\x31\x00\x32\x00", 6),
         kReplacementGbk + "12", 1},
        {"big-endian, lone low surrogate before a hanzi", "UTF-16BE", std::string("\xDC\x00\x4E\x2D", 4),
         kReplacementGbk + "\xD6\xD0", 1},
        {"big-endian, two low surrogates", "UTF-16BE", std::string("\xDC\x00\xDC\x01", 4),
         kReplacementGbk + kReplacementGbk, 2},
        {"big-endian, high surrogate at the end", "UTF-16BE", std::string("\x00\x41\xD8\x3D", 4),
         "A" + kReplacementGbk, 1},
        {"big-endian, pair kept whole", "UTF-16BE", std::string("\xD8\x42\xDF\xB7", 4), "\x95\x34\xB2\x35",
         0},
        {"big-endian, odd byte at the end", "UTF-16BE", std::string("\x00\x41\x00", 3), "A" + kReplacementGbk,
         1},
        {"big-endian, two high surrogates then a pair", "UTF-16BE",
         std::string("\xD8\x3D\xD8\x42\xDF\xB7", 6), kReplacementGbk + "\x95\x34\xB2\x35", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string gbk;
        std::size_t invalid = 0;
        ASSERT_TRUE(cp::convertCharset(c.bytes, c.charset, "GBK", gbk, &invalid));
        EXPECT_EQ(gbk, c.gbk);
        EXPECT_EQ(invalid, c.invalid);
    }
}

TEST(Codepage, Utf16BytesBothWays) {
    const std::string utf8 = "A\xE4\xB8\xAD\xF0\xA0\xAE\xB7";
    std::string be, le, back;
    ASSERT_TRUE(cp::convertCharset(utf8, "UTF-8", "UTF-16BE", be));
    EXPECT_EQ(be, std::string("\x00\x41\x4E\x2D\xD8\x42\xDF\xB7", 8));
    ASSERT_TRUE(cp::convertCharset(cp::utf8ToGbk(utf8), "GBK", "UTF-16LE", le));
    EXPECT_EQ(le, std::string("\x41\x00\x2D\x4E\x42\xD8\xB7\xDF", 8));
    ASSERT_TRUE(cp::convertCharset(be, "UTF-16BE", "UTF-8", back));
    EXPECT_EQ(back, utf8);
}

// Characters iconv takes without writing anything (the tag characters) and those GB18030 cannot
// carry, as the system always wrote them.
TEST(Codepage, CharactersWithoutBytesOfTheirOwn) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string gbk;
        std::size_t invalid;
    };
    const Case cases[] = {
        {"tag character left out",
         "a\xF3\xA0\x81\x81"
         "b",
         "ab", 0},
        {"private-use character given away, a replacement per byte", "\xEE\x9E\x8D",
         kReplacementGbk + kReplacementGbk + kReplacementGbk, 3},
        {"U+FFFD itself", kReplacementUtf8, kReplacementGbk, 0},
        {"NUL", std::string("\xE4\xB8\xAD\0", 4), std::string("\xD6\xD0\0", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t invalid = 0;
        EXPECT_EQ(cp::utf8ToGbk(c.utf8, &invalid), c.gbk);
        EXPECT_EQ(invalid, c.invalid);
    }
    std::size_t invalid = 0;
    EXPECT_EQ(cp::utf16ToGbk(u"\uE78D\u4E2D", &invalid), kReplacementGbk + "\xD6\xD0");
    EXPECT_EQ(invalid, 1u);
    EXPECT_EQ(cp::utf16ToGbk(std::u16string(u"\0\U000E0041", 3)), std::string(1, '\0'));
}

TEST(Codepage, Utf8Validation) {
    EXPECT_TRUE(cp::isValidUtf8("plain"));
    EXPECT_TRUE(cp::isValidUtf8("\xE4\xB8\xAD\xF0\xA0\xAE\xB7"));
    EXPECT_FALSE(cp::isValidUtf8("\xD6\xD0"));      // GBK bytes of one hanzi
    EXPECT_FALSE(cp::isValidUtf8("\xE4\xB8"));      // cut short
    EXPECT_FALSE(cp::isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(cp::isValidUtf8("\xED\xA0\x80"));  // surrogate
}

TEST(Codepage, ConvertCharsetByName) {
    std::string out;
    ASSERT_TRUE(cp::convertCharset("\xE4\xB8\xAD", "utf-8", "gb2312", out));
    EXPECT_EQ(out, "\xD6\xD0");
    ASSERT_TRUE(cp::convertCharset("\xA4\xA4", "Big5", "GBK", out));  // U+4E2D in Big5
    EXPECT_EQ(out, "\xD6\xD0");
    out = "kept";
    EXPECT_FALSE(cp::convertCharset("x", "no-such-charset", "GBK", out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
