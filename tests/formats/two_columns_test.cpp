/*
 * Checks that splitTwoColumns turns tab-separated text into a pair of CR LF-joined columns with
 * one line in each per input line, or gives no value when the text holds no usable tab. The table
 * cases run one after another, each under its own trace so that a failure names its case.
 */
#include "formats/two_columns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gbk.h"

namespace {

// Each case gives the input and both expected columns. For example, "a\t1\nb\t2\rc\t3" gives
// "a\r\nb\r\nc" and "1\r\n2\r\n3": LF and a lone CR each end a line, the output joins lines with
// CR LF, and a missing final line end stays missing. The last three cases expect the name and
// number columns to be picked out of wider code page 936 blocks, with a header row or a leading
// row-number column left out.
TEST(TwoColumns, SplitsRowsOfTabSeparatedCellsLineForLine) {
    const struct {
        const char* what;
        std::string text;
        std::string first;
        std::string second;
    } cases[] = {
        {"as a spreadsheet copies", "a\t1\r\nb\t2\r\n", "a\r\nb\r\n", "1\r\n2\r\n"},
        {"no final line end", "a\t1\r\nb\t2", "a\r\nb", "1\r\n2"},
        {"LF and lone CR line ends", "a\t1\nb\t2\rc\t3", "a\r\nb\r\nc", "1\r\n2\r\n3"},
        {"empty cells keep the lines paired", "a\t\r\n\t2\r\nc\t3", "a\r\n\r\nc", "\r\n2\r\n3"},
        {"a line without a tab has no second cell", "a\t1\r\nb\r\nc\t3", "a\r\nb\r\nc", "1\r\n\r\n3"},
        {"cells after the second left out", "a\t1\tx\ty\r\nb\t2\t\r\n", "a\r\nb\r\n", "1\r\n2\r\n"},
        {"blank lines stay", "a\t1\r\n\r\nb\t2", "a\r\n\r\nb", "1\r\n\r\n2"},
        {"code page 936 bytes", "\xD5\xC5\xC8\xFD\t138", "\xD5\xC5\xC8\xFD", "138"},
        {"a staff block: its header left out, names and mobile numbers found",
         gbk("序号\t姓名\t手机\t备注\r\n1\t张三\t13800138000\t老客户\r\n2\t李四\t13912345678\t\r\n"),
         gbk("张三\r\n李四\r\n"), "13800138000\r\n13912345678\r\n"},
        {"a block without a header: the row numbers passed over",
         gbk("1\t张三\t13800138000\t北京\r\n2\t李四\t13912345678\t上海"), gbk("张三\r\n李四"),
         "13800138000\r\n13912345678"},
        {"numbers first", gbk("13800138000\t张三\n13912345678\t李四\n"), gbk("张三\r\n李四\r\n"),
         "13800138000\r\n13912345678\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto columns = quenlo::splitTwoColumns(c.text);
        // ASSERT rather than EXPECT, so a missing value ends this case before columns is
        // dereferenced.
        ASSERT_TRUE(columns.has_value());
        EXPECT_EQ(columns->first, c.first);
        EXPECT_EQ(columns->second, c.second);
    }
}

// Comma-separated text and empty text both give no value, because neither has a tab.
TEST(TwoColumns, TextWithoutATabIsNoTable) {
    EXPECT_FALSE(quenlo::splitTwoColumns("a,1\r\nb,2\r\n").has_value());
    EXPECT_FALSE(quenlo::splitTwoColumns("").has_value());
    // Tabs on lines without text are stray: a column of numbers stays a column of numbers.
    EXPECT_FALSE(quenlo::splitTwoColumns("13800138000\r\n\t\r\n13912345678\r\n \t ").has_value());
}

}  // namespace
