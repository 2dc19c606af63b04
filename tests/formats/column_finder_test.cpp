/*
 * Tests how a CSV table's name and number columns are chosen: from headers, from cell content,
 * from a plain two-column layout, or from a user's request. Each table is written as a UTF-8
 * literal, converted with gbk by readTable and passed to readCsvFile with a ColumnRequest, and the
 * test checks the chosen Columns with how they were found, the contacts read and the problems
 * reported. letters renders the chosen columns as spreadsheet letters so whole layouts compare as
 * short strings. Other tests cover joining split names, cells holding several numbers, tables
 * without digits, the row limit of the search, an explicit header switch and column lettering.
 */
#include "formats/column_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/number_cell.h"
#include "formats/sample_csv.h"
#include "test_text.h"

namespace {

using quenlo::Columns;
using quenlo::Contact;
using quenlo::FoundBy;
using quenlo::ReadProblem;

// Gives e.g. "A+B+C / L": name columns in the order they are joined, then the number column, or
// "-" when none was found.
std::string letters(const Columns& columns) {
    std::string out;
    for (const auto& n : columns.name)
        out += (out.empty() ? "" : "+") + quenlo::columnLetter(n.column);
    out += " / ";
    out += columns.number ? quenlo::columnLetter(*columns.number) : "-";
    return out;
}

struct Read {
    quenlo::ColumnAnswer answer;
    std::vector<Contact> contacts;
    std::vector<ReadProblem> problems;
};

// The two other members of ColumnChoice are left empty, so only the request steers the choice.
Read readTable(std::string_view utf8, const quenlo::ColumnRequest& request = {}) {
    Read read;
    const std::string text = gbk(utf8);
    read.answer = quenlo::readCsvFile(
        text, quenlo::ColumnChoice{request, {}, {}}, [&](const Contact& c) { read.contacts.push_back(c); },
        read.problems);
    return read;
}

// Each case fixes the letters, how many header rows were skipped, how the columns were found,
// whether the finder was sure, and the first contact. A title row above the header gives two
// header rows, and a header naming only the number or a second column with no numbers leaves the
// finder unsure.
TEST(ColumnFinder, FindsNameAndNumberColumnsInTheLayoutsUsersBring) {
    const struct {
        const char* what;
        const char* table;
        const char* columns;  // name column(s) / number column
        std::size_t headerRows;
        FoundBy foundBy;
        bool sure;
        const char* name;  // of the first contact
        const char* number;
    } cases[] = {
        {"Google, new export: the pair labelled Mobile",
         "First Name,Middle Name,Last Name,Nickname,Organization Name,Labels,E-mail 1 - Label,E-mail 1 - "
         "Value,"
         "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\n"
         "Leslie,B.,Knope,,Pawnee,* myContacts,* Home,leslie@pawnee.gov,Work,+1 317-555-0100,Mobile,"
         "13800138000\n"
         "Ann,,Perkins,,,* myContacts,,,Mobile,13912345678,,\n"
         "Ben,,Wyatt,,,* myContacts,,,Home,010-62345678,Mobile,15012345678\n",
         "A+B+C / L", 1, FoundBy::Header, true, "Leslie B. Knope", "13800138000"},
        {"Google, old export: the full name and Phone N - Type",
         "Name,Given Name,Additional Name,Family Name,Yomi Name,Group Membership,E-mail 1 - Type,"
         "E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\n"
         "Ann Perkins,Ann,,Perkins,,* My Contacts,* Home,ann@x.org,Home,010-62345678,* Mobile,13800138000\n",
         "A / L", 1, FoundBy::Header, true, "Ann Perkins", "13800138000"},
        {"Outlook export: Mobile Phone over Business and Home Phone",
         "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Phone,"
         "Business Phone 2,Home Phone,Mobile Phone,E-mail Address\n"
         ",Ron,,Swanson,,Pawnee Parks,,Director,317-555-0111,,010-62345678,13800138000,ron@x.gov\n",
         "B+C+D / L", 1, FoundBy::Header, true, "Ron Swanson", "13800138000"},
        {"Chinese staff sheet with 序号",
         "序号,公司,姓名,职务,手机,座机,备注\n1,星河科技,张三,经理,13800138000,010-62345678,\n"
         "2,星河科技,李四,主管,13912345678,010-62345679,新来的\n",
         "C / E", 1, FoundBy::Header, true, "张三", "13800138000"},
        {"staff sheet with an office and a mobile column",
         "序号, 姓 名 ,部门,办公电话,手机号码,备注\n1,张三,销售部,010-62345678,13800138000,\n", "B / E", 1,
         FoundBy::Header, true, "张三", "13800138000"},
        {"company directory export under a title row",
         "星河科技员工通讯录\n工号,姓名,部门,职务,办公电话,移动电话,电子邮箱\n"
         "A001,张三,销售部,经理,010-62345678,138-0013-8000,zhang@x.cn\n",
         "B / F", 2, FoundBy::Header, true, "张三", "138-0013-8000"},
        {"numbers first", "手机号码,姓名\n13800138000,张三\n13912345678,李四\n", "B / A", 1, FoundBy::Header,
         true, "张三", "13800138000"},
        {"numbers first without a header", "13800138000,张三\n13912345678,李四\n", "B / A", 0,
         FoundBy::Content, true, "张三", "13800138000"},
        {"no header, a row-number column",
         "1,张三,13800138000,北京\n2,李四,13912345678,上海\n3,王五,15012345678,广州\n4,赵六,15112345678,"
         "深圳\n",
         "B / C", 0, FoundBy::Content, true, "张三", "13800138000"},
        {"split 姓 and 名", "姓,名,手机\n张,三,13800138000\nLee,Ann,13912345678\n", "B+A / C", 1,
         FoundBy::Header, true, "张三", "13800138000"},
        {"CRM export",
         "First Name,Last Name,Email,Phone Number,Company,Lead Status\n"
         "Leslie,Knope,leslie@pawnee.gov,(317) 555-0100,Pawnee,Open\n",
         "A+B / D", 1, FoundBy::Header, true, "Leslie Knope", "(317) 555-0100"},
        {"a number column without a digit is passed over", "姓名,手机,电话\n张三,无,010-62345678\n李四,,\n",
         "A / C", 1, FoundBy::Header, true, "张三", "010-62345678"},
        {"the header names the number only: the name column before it",
         "序号,客户,备注,Tel\n1,张三,常来的老客户,13800138000\n2,李四,上个月的新客户,13912345678\n", "B / D",
         1, FoundBy::Header, false, "张三", "13800138000"},
        {"the file's own layout", "Name, Phone Number\r\n张三,13800138000\r\n", "A / B", 1, FoundBy::Header,
         true, "张三", "13800138000"},
        {"the file's own layout without a header", "张三,13800138000\r\n李四,13912345678\r\n", "A / B", 0,
         FoundBy::TwoColumns, true, "张三", "13800138000"},
        {"two columns whose second is no numbers", "张三,北京 1号\r\n李四,上海 2号\r\n", "A / B", 0,
         FoundBy::TwoColumns, false, "张三", "北京 1号"},
        {"content only: the text column nearest before the numbers that holds names",
         "星河科技,张三,经理,13800138000,备注一\n星河科技,李四,经理,+86 139 1234 5678,\n"
         "星河科技,王五,主管,１５０１２３４５６７８,\n星河科技,赵六,经理,15112345678,\n",
         "B / D", 0, FoundBy::Content, true, "张三", "13800138000"},
        {"content only: names after the numbers", "13800138000,张三,北京市\n13912345678,李四,上海市\n",
         "B / A", 0, FoundBy::Content, true, "张三", "13800138000"},
        {"content only: an unknown header above",
         "人员,号,地区\n张三,13800138000,北京\n李四,13912345678,上海\n", "A / B", 1, FoundBy::Content, true,
         "张三", "13800138000"},
    };
    // foundBy is cast to int so a mismatch prints as a number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readTable(c.table);
        const Columns& columns = read.answer.columns;
        EXPECT_EQ(letters(columns), c.columns);
        EXPECT_EQ(columns.headerRows, c.headerRows);
        EXPECT_EQ(static_cast<int>(columns.foundBy), static_cast<int>(c.foundBy));
        EXPECT_EQ(columns.sure, c.sure);
        ASSERT_FALSE(read.contacts.empty());
        // The expected first contact goes through gbk like the table, so both sides are in the
        // reader's encoding.
        EXPECT_EQ(read.contacts.front(), (Contact{gbk(c.name), gbk(c.number)}));
    }
}

TEST(ColumnFinder, TwoColumnFilesReadAsTheyAlwaysWere) {
    // The sample file, and its lines without the header, give what they always gave.
    const std::string sample(quenlo::kSampleCsvText);
    // The body drops exactly the header line, yet formatting either reading must give the whole
    // sample back, header included.
    const std::string body = sample.substr(quenlo::kCsvHeaderLine.size());
    for (const std::string& text : {sample, body}) {
        SCOPED_TRACE(text.size());
        const quenlo::ReadResult result = quenlo::parseCsvFile(text);
        ASSERT_EQ(result.contacts.size(), 17u);
        EXPECT_TRUE(result.problems.empty());
        EXPECT_EQ(quenlo::formatCsvFile(result.contacts), std::string(quenlo::kSampleCsvText));
    }
}

// Latin parts are joined with spaces in column order, CJK and Hangul parts family name first with
// no space, and empty parts are skipped: ",,Knope" gives "Knope".
TEST(ColumnFinder, SplitNamesJoinedByTheirScript) {
    const Read read = readTable(
        "First Name,Middle Name,Last Name,Mobile\nAnn,Marie,Perkins,13800138000\n"
        "翔平,,大谷,13912345678\n,,Knope,15012345678\n민준,,김,15112345678\n");
    ASSERT_EQ(read.contacts.size(), 4u);
    EXPECT_EQ(read.contacts[0].name, "Ann Marie Perkins");
    EXPECT_EQ(read.contacts[1].name, gbk("大谷翔平"));
    EXPECT_EQ(read.contacts[2].name, "Knope");
    EXPECT_EQ(quenlo::codepage::gbkToUtf8(read.contacts[3].name), "김민준");
}

// The separators tried are ":::", ";", "/", "、", a full-width comma and a space. The first
// mobile-like number is taken, else the first number, while "138 0013 8000" and "010-1234/5678"
// stay whole.
TEST(ColumnFinder, CellsWithSeveralNumbersGiveTheFirstMobileAndAreReported) {
    const struct {
        const char* cell;
        const char* number;  // nothing when the cell is taken as it is
    } cases[] = {
        {"13800138000 ::: 13912345678", "13800138000"},
        {"010-62345678;13912345678", "13912345678"},
        {"010-62345678/010-62345679", "010-62345678"},
        {"010-62345678、13912345678", "13912345678"},
        {"13800138000，13912345678", "13800138000"},
        {"13800138000 13912345678", "13800138000"},
        {"138 0013 8000", nullptr},
        {"010-1234/5678", nullptr},
        {"13800138000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // The cell is quoted so separators inside it stay in one CSV field.
        const Read read = readTable(std::string("姓名,部门,手机\n张三,销售部,\"") + c.cell + "\"\n");
        ASSERT_EQ(read.contacts.size(), 1u);
        const bool more = c.number != nullptr;
        EXPECT_EQ(read.contacts[0].number, gbk(more ? c.number : c.cell));
        const ReadProblem noted{2, ReadProblem::Kind::MoreNumbers, {gbk("张三"), gbk(c.cell)}};
        EXPECT_EQ(read.problems, more ? std::vector<ReadProblem>{noted} : std::vector<ReadProblem>{});
    }
}

TEST(ColumnFinder, ATableWithoutDigitsGivesNoContacts) {
    const Read read = readTable("姓名,邮箱,备注\n张三,zhang@x.cn,老客户\n李四,li@x.cn,\n");
    EXPECT_FALSE(read.answer.columns.number.has_value());
    EXPECT_TRUE(read.contacts.empty());
    EXPECT_EQ(read.problems, (std::vector<ReadProblem>{{0, ReadProblem::Kind::NoNumberColumn}}));
}

// Names come from 10 family names and 20 given names, so givens[i / 10] stays in range only while
// kRowsLookedAt is at most 200.
TEST(ColumnFinder, LooksAtTheTopRowsOnly) {
    // Below the rows looked at, a column turning into numbers changes nothing.
    const char* families[] = {"张", "李", "王", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    const char* givens[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                            "勇", "艳", "杰", "涛", "明", "超", "霞", "平", "刚", "华"};
    std::string table;
    for (std::size_t i = 0; i < quenlo::kRowsLookedAt; ++i)
        table += std::string(families[i % 10]) + givens[i / 10] + ",上海,13912345678\n";
    const Columns before = readTable(table).answer.columns;
    // 500 rows whose first two columns are numbers: had they been looked at, column A would look
    // like a number column.
    for (int i = 0; i < 500; ++i)
        table += "15012345678,15112345678,王五\n";
    const Read read = readTable(table);
    EXPECT_EQ(read.answer.columns, before);
    EXPECT_EQ(letters(before), "A / C");
    // Every row is still read, kRowsLookedAt plus the 500 appended.
    EXPECT_EQ(read.contacts.size(), quenlo::kRowsLookedAt + 500);
}

// A column may be named by letter, 1-based index, header text or a lower-case letter ("f").
// Several name columns join in the order given with no space, and naming only the number leaves
// the name to be found. An unknown header text is returned in answer.unknown and no contact is
// read.
TEST(ColumnFinder, TakesTheColumnsTheUserNames) {
    const char* table = "序号,公司,姓名,职务,手机,座机\n1,星河科技,张三,经理,13800138000,010-62345678\n";
    const struct {
        const char* what;
        quenlo::ColumnRequest request;
        const char* columns;
        const char* name;
        const char* number;
    } cases[] = {
        {"letters", {{"B"}, "F", {}}, "B / F", "星河科技", "010-62345678"},
        {"1-based indexes", {{"2"}, "6", {}}, "B / F", "星河科技", "010-62345678"},
        {"header texts", {{gbk("公司")}, gbk("座机"), {}}, "B / F", "星河科技", "010-62345678"},
        {"two name columns in the order given", {{"D", "C"}, {}, {}}, "D+C / E", "经理张三", "13800138000"},
        {"the number only", {{}, "f", {}}, "C / F", "张三", "010-62345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readTable(table, c.request);
        EXPECT_FALSE(read.answer.unknown.has_value());
        EXPECT_EQ(letters(read.answer.columns), c.columns);
        EXPECT_EQ(static_cast<int>(read.answer.columns.foundBy), static_cast<int>(FoundBy::Request));
        ASSERT_EQ(read.contacts.size(), 1u);
        EXPECT_EQ(read.contacts[0], (Contact{gbk(c.name), gbk(c.number)}));
    }
    const Read unknown = readTable(table, {{gbk("昵称")}, {}, {}});
    EXPECT_EQ(unknown.answer.unknown, gbk("昵称"));
    EXPECT_TRUE(unknown.contacts.empty());
}

// The third request member forces the header. true drops the first row, leaving two contacts;
// false reads the header row as a contact too.
TEST(ColumnFinder, HeaderCanBeSwitchedOnAndOff) {
    const char* table = "张三,北京,13800138000\n李四,北京,13912345678\n王五,北京,15012345678\n";
    EXPECT_EQ(readTable(table).contacts.size(), 3u);
    const std::vector<Contact> headed = readTable(table, {{}, {}, true}).contacts;
    ASSERT_EQ(headed.size(), 2u);
    EXPECT_EQ(headed[0], (Contact{gbk("李四"), "13912345678"}));
    EXPECT_EQ(readTable("姓名,城市,手机\n李四,上海,13912345678\n", {{}, {}, false}).contacts.size(), 2u);
}

// Letters count in bijective base 26: 25 is "Z", 26 is "AA", 701 = 26 × 26 + 25 is "ZZ", and 702
// starts three letters.
TEST(ColumnFinder, ColumnLetters) {
    EXPECT_EQ(quenlo::columnLetter(0), "A");
    EXPECT_EQ(quenlo::columnLetter(25), "Z");
    EXPECT_EQ(quenlo::columnLetter(26), "AA");
    EXPECT_EQ(quenlo::columnLetter(701), "ZZ");
    EXPECT_EQ(quenlo::columnLetter(702), "AAA");
}

}  // namespace
