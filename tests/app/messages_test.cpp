// The window's texts with values in them, as the boxes show them.
#include "app/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"

namespace quenlo::app {
namespace {

// textOf with up to three values, as its callers write them.
std::string shownWith(Text text, const std::vector<std::string>& v) {
    switch (v.size()) {
        case 0:
            return textOf(text);
        case 1:
            return textOf(text, {v[0]});
        case 2:
            return textOf(text, {v[0], v[1]});
        default:
            return textOf(text, {v[0], v[1], v[2]});
    }
}

TEST(Texts, ValuesTakeThePlaceholdersInOrder) {
    // "亄" is 0x81 0x7B and "亇" 0x81 0x7D in code page 936: a value may hold the bytes of "{" and "}"
    // as the second byte of a character, and goes in as it is.
    const std::string braces = gbk("亄亇");
    ASSERT_EQ(braces, "\x81\x7B\x81\x7D");
    struct Case {
        const char* what;
        Text text;
        std::vector<std::string> values;
        std::string shown;  // UTF-8
    };
    const Case cases[] = {
        {"no placeholder", Text::ReadingFile, {}, "正在读取文件"},
        {"one", Text::FilesSaved, {"3"}, "共 3 个文件"},
        {"two in order", Text::ListCounts, {"10", "9"}, "姓名 10 个，手机号 9 个"},
        {"three, a name first",
         Text::RowByName,
         {gbk("张三"), gbk("没有号码"), "7"},
         "\r\n张三：没有号码（第 7 行）"},
        {"a value with brace bytes",
         Text::MarkedNumber,
         {braces, gbk("号码中有字母或其他字符")},
         "号码 亄亇：号码中有字母或其他字符"},
        {"a value holding a placeholder", Text::FilesSaved, {"{}"}, "共 {} 个文件"},
        {"a missing value leaves nothing", Text::ListCounts, {"1"}, "姓名 1 个，手机号  个"},
        {"a value too many is left out", Text::FilesSaved, {"2", "5"}, "共 2 个文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8(shownWith(c.text, c.values)), c.shown);
    }
}

}  // namespace
}  // namespace quenlo::app
