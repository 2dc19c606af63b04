/*
 * Tests how rejected rows are reported. whyRowRejected gives a Chinese reason for each problem
 * kind, compared in the form gbk gives. rowProblems drops problems such as TextAfterQuote and
 * InvalidBytes and keeps the row problems in order. formatRejectedRows writes the kept rows as a
 * CSV that parseCsvFile reads back into the same names and numbers.
 */
#include "formats/rejected_rows.h"

#include "formats/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/test_text.h"

using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;

namespace {

TEST(RejectedRows, SaysWhyEachRowInChinese) {
    struct Case {
        ReadProblem problem;
        const char* why;  // UTF-8
    };
    const Case cases[] = {
        {{3, Kind::DamagedNumber, {"a", "1.38E+10"}}, "号码 1.38E+10 已被表格软件改成科学计数法，无法还原"},
        {{3, Kind::DamagedNumber, {"a", "8613800138000000"}},
         "号码 8613800138000000 超过15位，已被表格软件把第15位以后改成0，无法还原"},
        {{3, Kind::DamagedNumber, {"a", gbk("13800138000转123")}},
         "号码 13800138000转123 中有手机无法识别的字符，写入时已略去"},
        {{4, Kind::NoNumber, {"a", ""}}, "没有号码"},
        {{5, Kind::TooFewFields, {"a", ""}}, "只有一列，没有号码，已跳过"},
        {{6, Kind::EmptyRecord}, "既没有姓名也没有号码，已跳过"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(quenlo::whyRowRejected(c.problem), gbk(c.why));
    }
}

TEST(RejectedRows, KeepsOnlyRowProblemsAndWritesThemAsCsv) {
    const std::vector<ReadProblem> problems = {
        {2, Kind::TextAfterQuote},
        {3, Kind::NoNumber, {gbk("张三"), ""}},
        {0, Kind::InvalidBytes},
        {7, Kind::DamagedNumber, {"b,c", "1,38E+10"}},
    };
    const std::vector<ReadProblem> rows = quenlo::rowProblems(problems);
    ASSERT_EQ(rows, (std::vector<ReadProblem>{problems[1], problems[3]}));
    // The header comes first and each row ends in CR LF. A row holds the name and number, then the
    // line number and the reason, and any field with a comma in it is quoted.
    EXPECT_EQ(quenlo::formatRejectedRows(rows),
              "Name, Phone Number, Line, Problem\r\n" + gbk("张三,,3,没有号码\r\n") +
                  "\"b,c\",\"1,38E+10\",7,\"" + gbk("号码 1,38E+10 已被表格软件改成科学计数法，无法还原") +
                  "\"\r\n");
    // Read back as a contact file, the rows give their names and numbers again.
    const auto back = quenlo::parseCsvFile(quenlo::formatRejectedRows(rows));
    EXPECT_EQ(back.contacts, (std::vector<quenlo::Contact>{rows[0].row, rows[1].row}));
}

}  // namespace
