// "Unicode text" lists with a lone surrogate in them: the one character is replaced and reported
// with its line, and every other name and number reads as written, in either byte order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/test_text.h"
#include "platform/codepage.h"

using quenlo::Contact;
using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;

namespace {

// The UTF-16 of `text` in the given order, with its byte-order mark.
std::string unicodeText(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(Utf16Text, LoneSurrogateIsOneReplacedCharacterOnItsLine) {
    const std::u16string lone(1, char16_t{0xD800});
    const std::u16string list = u"姓名,手机号\r\n张" + lone + u"三,13800138000\r\n李四,13900000002\r\n王" +
                                std::u16string(1, char16_t{0xDC05}) + u",13800138003\r\n";
    const std::string replaced = "\x84\x31\xA4\x37";  // U+FFFD in the system's code page
    const std::vector<Contact> expected = {{gbk("张") + replaced + gbk("三"), "13800138000"},
                                           {gbk("李四"), "13900000002"},
                                           {gbk("王") + replaced, "13800138003"}};
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto result = quenlo::parseCsvFile(unicodeText(list, bigEndian));
        EXPECT_EQ(result.contacts, expected);
        EXPECT_EQ(result.problems,
                  (std::vector<ReadProblem>{{2, Kind::InvalidBytes}, {4, Kind::InvalidBytes}}));
    }
}

}  // namespace
