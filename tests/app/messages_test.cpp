// The window's texts with values in them, as the boxes show them.
#include "app/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "gbk.h"
#include "platform/system_error.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

namespace quenlo::app {
namespace {

// textOf with up to three values, as its callers write them.
std::string shownWith(Text text, const std::vector<std::string>& v) {
    // textOf takes a brace-initialised list, so each count needs its own call. With more than
    // three values, only the first three reach textOf.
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
    // Guards the case below: without these exact bytes, the value would not really contain the
    // brace bytes.
    ASSERT_EQ(braces, "\x81\x7B\x81\x7D");
    struct Case {
        const char* what;
        Text text;
        std::vector<std::string> values;
        std::string shown;  // UTF-8
    };
    // Values go in left to right. A "{}" inside a value is not filled again, a missing value
    // becomes empty, and an extra value is dropped.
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
        // textOf returns code-page text, which utf8 converts so it can be compared with the UTF-8
        // expectations.
        EXPECT_EQ(utf8(shownWith(c.text, c.values)), c.shown);
    }
}

// The reports built of several texts, as a scripted box shows them.
class ComposedReports : public ::testing::Test {
  protected:
    // Scripted dialogs are recorded instead of shown; stopping them in TearDown keeps the next
    // test's boxes real.
    void SetUp() override { ui::testing::scriptDialogs(); }
    void TearDown() override { ui::testing::stopScriptingDialogs(); }

    // Gives an empty string when no box was shown, so a missing report fails the comparison
    // instead of reading an empty list.
    static std::string lastShown() {
        const auto& shown = ui::testing::shownDialogs();
        return shown.empty() ? std::string() : utf8(shown.back().text);
    }

    ui::Window window_;
};

TEST_F(ComposedReports, ReplacedBytesListTenLinesThenCountTheRest) {
    struct Case {
        const char* what;
        bool markedUtf8;
        std::size_t lines;
        std::string shown;
    };
    // The NotUtf8 problem adds the mark sentence first. InvalidBytes lines are listed with 、 up to
    // ten, then counted: 12 lines list 1 to 10 and add "另有 2 行".
    const Case cases[] = {
        {"a wrong mark alone", true, 0, "此文件标为UTF-8编码，实为GBK编码，已按GBK读取。"},
        {"one line", false, 1, "有 1 行含有无法识别的字符，这些字符已被替换：\r\n第 1 行"},
        {"ten lines, all listed", false, 10,
         "有 10 行含有无法识别的字符，这些字符已被替换：\r\n第 1、2、3、4、5、6、7、8、9、10 行"},
        {"twelve lines and the mark", true, 12,
         "此文件标为UTF-8编码，实为GBK编码，已按GBK读取。\r\n"
         "有 12 行含有无法识别的字符，这些字符已被替换：\r\n第 1、2、3、4、5、6、7、8、9、10 行……另有 2 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ReadProblem> problems;
        if (c.markedUtf8) problems.emplace_back(0, ReadProblem::Kind::NotUtf8);
        for (std::size_t line = 1; line <= c.lines; ++line)
            problems.emplace_back(line, ReadProblem::Kind::InvalidBytes);
        tellUnreadableText(window_, problems);
        EXPECT_EQ(lastShown(), c.shown);
    }
}

TEST_F(ComposedReports, ASaveFailureSaysWhyOrGivesTheSystemsNumber) {
    // ENOSPC has its own wording, while EXDEV falls back to "系统错误" followed by its number.
    tellSaveFailed(window_, Message::SaveFailed, systemError(ENOSPC));
    EXPECT_EQ(lastShown(), "保存失败！\n磁盘空间不足");
    tellSaveFailed(window_, Message::SaveFailed, systemError(EXDEV));
    EXPECT_EQ(lastShown(), "保存失败！\n系统错误 " + std::to_string(EXDEV));
}

TEST_F(ComposedReports, ContactsInSeveralFilesAreCounted) {
    // The count goes into the sentence as a number of contacts found in more than one file.
    tellMerged(window_, 3);
    EXPECT_EQ(lastShown(), "有 3 个联系人在多个文件中出现，已合并，只写入一次。");
}

}  // namespace
}  // namespace quenlo::app
