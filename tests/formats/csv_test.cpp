/*
 * Tests the CSV side of the contact tool: writing contacts as a two-column file, reading the files
 * users bring with line-numbered problems, the built-in sample text, CSV and vCard conversions
 * with a progress callback, and writing the sample file into a folder. Most tests run a table of
 * cases, each under SCOPED_TRACE so that a failure names its case. The reader hands back names in
 * code page 936, so expected names written here in UTF-8 are passed through gbk() before
 * comparing.
 */
#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/sample_csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/test_text.h"
#include "formats/vcard.h"
#include "platform/file_io.h"
#include "scratch_folder.h"

using quenlo::Contact;
using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;
namespace fs = std::filesystem;

namespace {

// The header is written even for an empty list: 18 characters plus CR LF give 20 bytes, and
// reading that text back yields no contact because its only line is taken as the header.
TEST(CsvFile, NoContactsGiveTheHeaderAlone) {
    const std::string text = quenlo::formatCsvFile({});
    EXPECT_EQ(text, "Name, Phone Number\r\n");
    EXPECT_EQ(text.size(), 20u);
    EXPECT_EQ(quenlo::parseCsvFile(text).contacts.size(), 0u);
}

// One contact and the exact line the writer must put after the header for it.
struct QuotingCase {
    const char* what;
    Contact contact;
    std::string line;
};

TEST(CsvFile, QuotesAFieldOnlyWhenItMust) {
    // A field is quoted only when it holds a comma, a quote, a CR or an LF, or starts or ends with
    // a blank; a quote inside is doubled. The last case has double-byte characters whose second
    // bytes fall in the ASCII range, and the writer must not quote because of them.
    const QuotingCase cases[] = {
        {"plain, as the sample", {gbk("张三"), "13000000001"}, "\xD5\xC5\xC8\xFD,13000000001\r\n"},
        {"full stop and digit need nothing", {gbk("王五.同事2"), "150"}, gbk("王五.同事2") + ",150\r\n"},
        {"embedded comma", {"Lee, Ann", "1"}, "\"Lee, Ann\",1\r\n"},
        {"doubled quote", {"a\"b", "1"}, "\"a\"\"b\",1\r\n"},
        {"CR LF inside", {"a", "1\r\n2"}, "a,\"1\r\n2\"\r\n"},
        {"LF inside", {"a\nb", "1"}, "\"a\nb\",1\r\n"},
        {"leading blank", {" a", "1"}, "\" a\",1\r\n"},
        {"trailing tab", {"a", "1\t"}, "a,\"1\t\"\r\n"},
        {"empty name", {"", "1"}, ",1\r\n"},
        {"GBK trail bytes that look like ASCII", {"\x81\x40\x95\x5C", "1"}, "\x81\x40\x95\x5C,1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = quenlo::formatCsvFile(std::vector<Contact>{c.contact});
        EXPECT_EQ(text, "Name, Phone Number\r\n" + c.line);
        // Reading the written text back must give the same contact and no problem, so the writer's
        // quoting and the reader's unquoting agree.
        const auto back = quenlo::parseCsvFile(text);
        EXPECT_EQ(back.contacts, std::vector<Contact>{c.contact});
        EXPECT_EQ(back.problems.size(), 0u);
    }
}

// Expected problems are listed in order, each with its line, its kind and, for some kinds, the row
// as read.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<Contact> contacts;  // names in UTF-8 here
    std::vector<ReadProblem> problems;
};

TEST(CsvFile, ReadsWhatUsersBring) {
    const ReadCase cases[] = {
        {"header only", "Name, Phone Number\r\n", {}, {}},
        {"no header keeps the first contact",
         "a,13000000001\r\nb,13000000002\r\n",
         {{"a", "13000000001"}, {"b", "13000000002"}},
         {}},
        {"Chinese header", gbk("姓名,手机号\r\n张三,1\r\n"), {{"张三", "1"}}, {}},
        {"LF only, no final line end", "Name,Phone\na,1\nb,2", {{"a", "1"}, {"b", "2"}}, {}},
        {"blank lines skipped", "\r\nName,Phone\r\n\r\n  \r\na,1\r\n\r\n", {{"a", "1"}}, {}},
        {"rows of empty cells skipped", "h,p\r\na,1\r\n,\r\n , ,\r\n", {{"a", "1"}}, {}},
        {"blanks around fields trimmed", "h,p\r\n  a b  ,\t1 \r\n", {{"a b", "1"}}, {}},
        {"quotes keep blanks, commas and line breaks",
         "h,p\r\n\" a,\"\"b\"\" \" , \"1\r\n2\"\r\nc,3\r\n",
         {{" a,\"b\" ", "1\r\n2"}, {"c", "3"}},
         {}},
        {"more fields ignored", "h,p,q\r\na,1,x,y\r\n", {{"a", "1"}}, {}},
        {"too few fields reported",
         "h,p\r\nlonely\r\nb,2\r\n",
         {{"b", "2"}},
         {{2, Kind::TooFewFields, {"lonely", ""}}}},
        {"line numbers count quoted line breaks",
         "h,p\r\n\"a\nb\",1\r\nc\r\n",
         {{"a\nb", "1"}},
         {{4, Kind::TooFewFields, {"c", ""}}}},
        {"numbers spoilt or missing delivered and reported",
         "h,p\r\na,1.38E+10\r\nb,\r\nc,3\r\n",
         {{"a", "1.38E+10"}, {"b", ""}, {"c", "3"}},
         {{2, Kind::DamagedNumber, {"a", "1.38E+10"}}, {3, Kind::NoNumber, {"b", ""}}}},
        {"unclosed quote takes the rest",
         "h,p\r\na,\"1\r\nb,2",
         {{"a", "1\r\nb,2"}},
         {{2, Kind::UnclosedQuote}}},
        {"text after closing quote kept", "h,p\r\n\"a\"b,1\r\n", {{"ab", "1"}}, {{2, Kind::TextAfterQuote}}},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "Name,Phone\r\n张三,1\r\n",
         {{"张三", "1"}},
         {}},
        {"UTF-8 without byte-order mark", "张三,1\r\n李四,2\r\n", {{"张三", "1"}, {"李四", "2"}}, {}},
        {"UTF-8 character outside code page 936", "𠮷,1\r\n", {{"𠮷", "1"}}, {}},
        {"invalid UTF-8 after byte-order mark",
         "\xEF\xBB\xBF"
         "a\xFF,1\r\n",
         {{"a\xEF\xBF\xBD", "1"}},
         {{1, Kind::InvalidBytes}}},
        {"one bad line of a UTF-8 file is reported where it is",
         "\xEF\xBB\xBF张三,1\r\nb,5\r\n李四,2\r\n王\xFF,3\r\n",
         {{"张三", "1"}, {"b", "5"}, {"李四", "2"}, {"王\xEF\xBF\xBD", "3"}},
         {{4, Kind::InvalidBytes}}},
        {"code page 936 behind a UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + gbk("姓名,手机号\r\n张三,1\r\n李四,2\r\n"),
         {{"张三", "1"}, {"李四", "2"}},
         {{0, Kind::NotUtf8}}},
        {"rows of quoted empty cells skipped", "h,p\r\n\"\",\"\"\r\n\"\"\r\na,1\r\n", {{"a", "1"}}, {}},
        {"four bytes that fuzzing found",
         "u\n,\"",
         {},
         {{1, Kind::TooFewFields, {"u", ""}}, {2, Kind::UnclosedQuote}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Contact> expected;
        // Only the names are converted; numbers are compared as written.
        for (const auto& e : c.contacts)
            expected.push_back({gbk(e.name), e.number});
        const auto result = quenlo::parseCsvFile(c.text);
        EXPECT_EQ(result.contacts, expected);
        EXPECT_EQ(result.problems, c.problems);
    }
}

// Bytes that code page 936 lacks would become U+FFFD in the vCard records: kept, but never silently.
// In a number they are no digit a phone reads: that row is named as well.
TEST(CsvFile, ReportsNamesThatWillNotComeOutWhole) {
    const std::string text = "h,p\r\n" + gbk("张") + "\xFF,1\r\nb,2\xFF\r\nc,3\r\n";
    const auto result = quenlo::parseCsvFile(text);
    EXPECT_EQ(result.contacts, (std::vector<Contact>{{gbk("张") + "\xFF", "1"}, {"b", "2\xFF"}, {"c", "3"}}));
    EXPECT_EQ(result.problems, (std::vector<ReadProblem>{{2, Kind::InvalidBytes},
                                                         {3, Kind::DamagedNumber, {"b", "2\xFF"}},
                                                         {3, Kind::InvalidBytes}}));
}

// Builds the 17 contacts of the sample. The first nine numbers are 130000000 and the last
// seventeen 150000000, each followed by the position padded to two digits: i = 0 gives
// "13000000001", and i = 9 gives n = "10" and "15000000010", both 11 digits long.
std::vector<Contact> sampleContacts() {
    const char* const names[] = {"刘晓燕",      "陈志强",  "杨秀兰", "黄建国", "周文静", "吴海涛",
                                 "王小明1",     "王小明2", "徐春梅", "孙志伟", "马丽萍", "李小红.同事",
                                 "张小刚.同学", "朱国庆",  "胡秀英", "郭建华", "何雪梅"};
    std::vector<Contact> contacts;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string n = std::to_string(i + 1);
        contacts.push_back(
            {gbk(names[i]), (i < 9 ? "130000000" : "150000000") + std::string(2 - n.size(), '0') + n});
    }
    return contacts;
}

TEST(SampleCsv, HoldsSeventeenContactsInTheWrittenLayout) {
    const auto result = quenlo::parseCsvFile(quenlo::kSampleCsvText);
    EXPECT_EQ(result.contacts, sampleContacts());
    EXPECT_EQ(result.problems.size(), 0u);
    // The writer reproduces it byte for byte, so the sample shows exactly what the tool writes.
    EXPECT_EQ(quenlo::formatCsvFile(result.contacts), quenlo::kSampleCsvText);
    // Every sample number is 11 digits and begins with 13 or 15.
    for (const auto& c : result.contacts) {
        EXPECT_EQ(c.number.size(), 11u);
        EXPECT_TRUE(c.number.starts_with("13") || c.number.starts_with("15")) << c.number;
    }
}

TEST(SampleCsv, ConvertsToSeventeenRecordsAndBack) {
    const auto toVcf = quenlo::convertCsvToVcf(quenlo::kSampleCsvText);
    ASSERT_TRUE(toVcf.succeeded());
    EXPECT_EQ(toVcf.contacts, 17u);
    EXPECT_EQ(quenlo::parseVcfCode(toVcf.text).contacts, sampleContacts());
    // The first record shows the layout written for vCard 2.1: the name as quoted-printable UTF-8,
    // then a TEL;CELL line and a BDAY line.
    const std::string firstRecord =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=88=98=E6=99=93=E7=87="
        "95\r\n"
        "TEL;CELL:13000000001\r\nBDAY:00000000\r\nEND:VCARD\r\n";
    EXPECT_EQ(toVcf.text.substr(0, firstRecord.size()), firstRecord);

    // Converting back must give the sample text byte for byte, so the round trip loses nothing.
    const auto toCsv = quenlo::convertVcfToCsv(toVcf.text);
    ASSERT_TRUE(toCsv.succeeded());
    EXPECT_EQ(toCsv.text, quenlo::kSampleCsvText);
}

// A conversion with no contact fails and gives empty text. Text outside any vCard record is
// reported on its line.
TEST(CsvConversion, FailsWhenThereIsNothingToConvert) {
    const auto fromHeader = quenlo::convertCsvToVcf("Name, Phone Number\r\n");
    EXPECT_FALSE(fromHeader.succeeded());
    EXPECT_EQ(fromHeader.text, "");
    const auto fromNoRecord = quenlo::convertVcfToCsv("just some text\r\n");
    EXPECT_FALSE(fromNoRecord.succeeded());
    EXPECT_EQ(fromNoRecord.text, "");
    EXPECT_EQ(fromNoRecord.problems, (std::vector<ReadProblem>{{1, Kind::OutsideRecord}}));
}

// Both conversions count each contact as it is converted, and stop where they are told to: the
// reader is left at once, and nothing of what was converted is kept.
TEST(CsvConversion, CountsEachContactAndStopsWhenTold) {
    // The vCard text is made once from the sample, and the second lambda captures it by reference.
    const std::string vcf = quenlo::convertCsvToVcf(quenlo::kSampleCsvText).text;
    using Convert = std::function<quenlo::Conversion(const quenlo::ConversionProgress&)>;
    const struct {
        const char* name;
        Convert convert;
    } conversions[] = {
        {"csv to vcf",
         [](const quenlo::ConversionProgress& p) {
             return quenlo::convertCsvToVcf(quenlo::kSampleCsvText, quenlo::VcardTarget::Vcard21, {}, p);
         }},
        {"vcf to csv", [&](const quenlo::ConversionProgress& p) { return quenlo::convertVcfToCsv(vcf, p); }},
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> counts;
        // The callback gets the number of contacts done so far, 1 through 17, and returning true
        // lets the conversion go on.
        const auto whole = c.convert([&](std::size_t done) {
            counts.push_back(done);
            return true;
        });
        EXPECT_EQ(whole.contacts, 17u);
        ASSERT_EQ(counts.size(), 17u);
        EXPECT_EQ(counts.front(), 1u);
        EXPECT_EQ(counts.back(), 17u);

        std::size_t calls = 0;
        // Returning false once done reaches 5 ends the conversion at that call: there is no sixth
        // call, and the result fails with empty text.
        const auto stopped = c.convert([&](std::size_t done) {
            ++calls;
            return done < 5;
        });
        EXPECT_EQ(calls, 5u) << "no contact read after the stop";
        EXPECT_FALSE(stopped.succeeded());
        EXPECT_EQ(stopped.text, "");
    }
}

// Each test gets its own scratch folder. dir_ is declared after scratch_, so it is set from a
// folder that already exists.
class SampleFile : public ::testing::Test {
  protected:
    ScratchFolder scratch_{"sample"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(SampleFile, WritesAndReplacesTheSampleFile) {
    const fs::path file = dir_ / "csv\xE6\xA0\xBC\xE5\xBC\x8F.csv";
    // The sample file name is fixed inside the folder, and a trailing slash on the folder gives
    // the same path.
    EXPECT_EQ(quenlo::sampleCsvFilePath(dir_), file);
    EXPECT_EQ(quenlo::sampleCsvFilePath(dir_.string() + "/"), file);
    // An existing file at that path is replaced by the sample text.
    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(file, "old"));
    ASSERT_TRUE(quenlo::writeSampleCsvFile(dir_));
    EXPECT_EQ(quenlo::file_io::readFile(file).value(), quenlo::kSampleCsvText);
}

TEST_F(SampleFile, ReportsFailure) {
    // The folder's parent is a regular file, which stops even root.
    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / "plain", "x"));
    EXPECT_FALSE(quenlo::writeSampleCsvFile(dir_ / "plain" / "sub"));
    // The next write is made to fail. Afterwards no file is left at the sample path, neither whole
    // nor partly written.
    quenlo::file_io::testing::failNextWrites(1);
    EXPECT_FALSE(quenlo::writeSampleCsvFile(dir_));
    EXPECT_FALSE(fs::exists(quenlo::sampleCsvFilePath(dir_)));
}

}  // namespace
