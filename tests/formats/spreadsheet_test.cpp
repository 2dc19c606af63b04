// Spreadsheets and text in other encodings, read wherever a CSV contact file is. The fixtures in
// tests/data/sheets are written by make_sheets.py there.
#include "formats/spreadsheet.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/test_text.h"
#include "formats/text_file.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "scratch_folder.h"
#include "sheet_files.h"
#include "test_paths.h"

using quenlo::Contact;
using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;
namespace fs = std::filesystem;

namespace {

// Reads fixtures from the sheets folder; a missing fixture fails the case and reads as empty
// input.
std::string fixture(const std::string& name) {
    auto bytes = quenlo::file_io::readFile(std::string(QUENLO_TEST_DATA_DIR) + "/sheets/" + name);
    EXPECT_TRUE(bytes.has_value()) << "missing fixture " << name;
    return bytes.value_or("");
}

struct Expected {
    std::string name;  // UTF-8 here
    std::string number;
};

// Gives the expected contacts with names converted by gbk, the form parseCsvFile returns; numbers
// stay as written.
std::vector<Contact> inGbk(const std::vector<Expected>& contacts) {
    std::vector<Contact> out;
    out.reserve(contacts.size());
    for (const auto& c : contacts)
        out.push_back({gbk(c.name), c.number});
    return out;
}

TEST(Spreadsheet, TellsTheKindByContentNotByName) {
    EXPECT_EQ(quenlo::spreadsheetKind(fixture("contacts.xlsx")), quenlo::SpreadsheetKind::Xlsx);
    EXPECT_EQ(quenlo::spreadsheetKind(fixture("contacts.xls")), quenlo::SpreadsheetKind::Xls);
    EXPECT_EQ(quenlo::spreadsheetKind("Name,Phone\r\nPK,1\r\n"), quenlo::SpreadsheetKind::None);
    EXPECT_EQ(quenlo::spreadsheetKind(""), quenlo::SpreadsheetKind::None);
    // Excel 4.0's worksheet is a bare record stream: taken for a spreadsheet (and refused), never text.
    EXPECT_EQ(quenlo::spreadsheetKind(std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10)),
              quenlo::SpreadsheetKind::Xls);
    EXPECT_EQ(quenlo::spreadsheetKind(std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8)),
              quenlo::SpreadsheetKind::Xls);
    // This input shares its first two bytes with the one above yet is not taken for a spreadsheet,
    // so the first bytes alone do not decide the kind.
    EXPECT_EQ(quenlo::spreadsheetKind(std::string("\x09\x00"
                                                  "A\x00"
                                                  "B\x00"
                                                  "C\x00",
                                                  8)),
              quenlo::SpreadsheetKind::None);
}

TEST(Spreadsheet, XlsxFirstWorksheetReadsAsItsCsvWould) {
    // Header skipped; shared, inline and rich strings; a text cell keeps its leading zero; number
    // cells and cached formula values as digits; empty and missing rows skipped; the phonetic reading
    // of a Japanese name left out; a third column alone is no row.
    const auto result = quenlo::parseCsvFile(fixture("contacts.xlsx"));
    EXPECT_EQ(result.contacts, inGbk({{"张三", "13800138000"},
                                      {"李四", "013900000002"},
                                      {"王五", "13800138003"},
                                      {"欧阳娜娜", "15100000007"},
                                      {"Ann", "13800138008"},
                                      {"安藤", "13800138009"},
                                      {"Li & Lei", "+86 138 0013 8011"}}));
    // No problems are expected at all, so skipped rows are not reported.
    EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
}

TEST(Spreadsheet, XlsFirstWorksheetReadsAsItsCsvWould) {
    const auto result = quenlo::parseCsvFile(fixture("contacts.xls"));
    EXPECT_EQ(result.contacts, inGbk({{"张三", "13800138000"},
                                      {"李四", "013900000002"},
                                      {"王五", "13800138003"},
                                      {"Ann", "15100000007"},
                                      {"欧阳娜娜", "+86 138 0013 8011"}}));
    EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
}

// What another program's writer makes, shared strings and (in constant memory) inline strings.
TEST(Spreadsheet, ReadsWhatLibxlsxwriterWrites) {
    // The same workbook is written twice, once for each way of storing strings. Row 0 is the
    // header and row 2 is left empty, so three contacts are expected.
    const ScratchFolder folder("sheet");
    for (const bool constantMemory : {false, true}) {
        SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
        const std::string path = (folder / "written.xlsx").string();
        lxw_workbook_options options{};
        options.constant_memory = constantMemory;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* text = workbook_add_format(book);
        format_set_num_format(text, "@");
        worksheet_write_string(sheet, 0, 0, "姓名", nullptr);
        worksheet_write_string(sheet, 0, 1, "手机号", nullptr);
        worksheet_write_string(sheet, 1, 0, "张三", nullptr);
        // A plain number cell must come back as its digits, not in scientific form.
        worksheet_write_number(sheet, 1, 1, 13800138000.0, nullptr);
        worksheet_write_string(sheet, 3, 0, "𠮷田", nullptr);
        // A text-formatted cell keeps its leading zero.
        worksheet_write_string(sheet, 3, 1, "013800138001", text);
        worksheet_write_string(sheet, 4, 0, "Bob", nullptr);
        // The reader takes the formula's cached result, 13800138002.
        worksheet_write_formula_num(sheet, 4, 1, "=B2+2", nullptr, 13800138002.0);
        // ASSERT ends this case if the file was not written, instead of going on to read a missing
        // file.
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

        const auto result = quenlo::parseCsvFile(quenlo::file_io::readFile(path).value_or(""));
        EXPECT_EQ(result.contacts,
                  inGbk({{"张三", "13800138000"}, {"𠮷田", "013800138001"}, {"Bob", "13800138002"}}));
        EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
    }
}

// Whole numbers are shown without a decimal point or exponent, however the double was written.
// Fractions are shown in their shortest form, and very large values keep an exponent.
TEST(Spreadsheet, NumberCellsAreWrittenAsPeopleTypedThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {13800138000.0, "13800138000"},
        {1.3800138E10, "13800138000"},
        {-42.0, "-42"},
        {0.0, "0"},
        {3.5, "3.5"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quenlo::numberCellText(c.value), c.text) << c.value;
}

// A bad spreadsheet fails whole: no contact of it is used and the reason is reported.
TEST(Spreadsheet, BadSpreadsheetsFailWithTheirReason) {
    const std::string good = fixture("contacts.xlsx");
    // The damaged cases are built from the good workbook, so each one shows a single kind of
    // damage.
    std::string corrupted = good;
    // A byte inside the deflated sheet: the checksum no longer matches.
    corrupted[corrupted.find("xl/worksheets/sheet2.xml") + 40] ^= 0x55;
    // A compound file holding EncryptionInfo and EncryptedPackage streams must be reported as
    // encrypted rather than damaged, even though the package inside is the good workbook.
    const std::string encrypted =
        sheet_files::compoundFile({{"EncryptionInfo", std::string(64, '\1')}, {"EncryptedPackage", good}});
    // Every failure reports exactly one problem. The problem is numbered 0 except for the cut-off
    // sheet, which points at kXlsxLastRow. Each is a kind that stops reading: the conversion gives
    // no text and the CSV reader keeps no contact.
    const struct {
        const char* what;
        std::string bytes;
        ReadProblem problem;
    } cases[] = {
        {"cut off in the middle", good.substr(0, good.size() / 2), {0, Kind::SpreadsheetDamaged}},
        {"damaged deflate data", corrupted, {0, Kind::SpreadsheetDamaged}},
        {"zip without a workbook",
         std::string("PK\x05\x06", 4) + std::string(18, '\0'),
         {0, Kind::SpreadsheetDamaged}},
        {"compound file that is no workbook",
         "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(1000, 'x'),
         {0, Kind::SpreadsheetDamaged}},
        {"password-protected .xlsx", encrypted, {0, Kind::SpreadsheetEncrypted}},
        {"unpacks to more than the cap", fixture("too-large.xlsx"), {0, Kind::SpreadsheetTooLarge}},
        {"text in the last row", fixture("last-row.xlsx"), {quenlo::kXlsxLastRow, Kind::SheetCutOff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quenlo::Conversion conversion = quenlo::convertCsvToVcf(c.bytes);
        EXPECT_FALSE(conversion.succeeded());
        EXPECT_EQ(conversion.text, "");
        EXPECT_EQ(conversion.problems, std::vector<ReadProblem>{c.problem});
        EXPECT_TRUE(quenlo::stopsReading(c.problem.kind));
        EXPECT_EQ(quenlo::parseCsvFile(c.bytes).contacts, std::vector<Contact>{});
    }
}

// Converts UTF-8 to the named UTF-16 charset and prefixes the matching byte order mark: FF FE for
// UTF-16LE and FE FF for any other charset. A failed conversion is a test failure.
std::string withByteOrderMark(std::string_view utf8, const char* charset) {
    std::string utf16;
    EXPECT_TRUE(quenlo::codepage::convertCharset(utf8, "UTF-8", charset, utf16));
    return (std::string_view(charset) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF") + utf16;
}

TEST(TextInOtherEncodings, Utf16AndTabSeparatedTextReadLikeACsv) {
    // The name 𠮷田 starts with a character outside the Basic Multilingual Plane, so UTF-16 must
    // carry it as a surrogate pair.
    const std::string csv = "姓名,手机号\r\n张三,13800138000\r\n𠮷田,2\r\n";
    const std::string tabs = "姓名\t手机号\r\n张三\t13800138000\r\n𠮷田\t2\r\n";
    const std::vector<Contact> expected = inGbk({{"张三", "13800138000"}, {"𠮷田", "2"}});
    // The last case also shows that blanks around cells are trimmed and that a last line without a
    // line end is still read.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16 LE", withByteOrderMark(csv, "UTF-16LE")},
        {"UTF-16 BE", withByteOrderMark(csv, "UTF-16BE")},
        {"tab-separated UTF-8", tabs},
        {"tab-separated code page 936", gbk(tabs)},
        {"tab-separated UTF-16 LE", withByteOrderMark(tabs, "UTF-16LE")},
        {"blanks around tab-separated cells",
         "h\tp\r\n " + gbk("张三") + " \t 13800138000\r\n" + gbk("𠮷田\t2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = quenlo::parseCsvFile(c.bytes);
        EXPECT_EQ(result.contacts, expected);
        EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
    }
}

TEST(TextInOtherEncodings, ExcelUnicodeTextExportIsRead) {
    const auto result = quenlo::parseCsvFile(fixture("unicode-text.txt"));
    // A tab inside a name cell stays part of the name, so reading the file as tab-separated does
    // not split it.
    EXPECT_EQ(result.contacts,
              inGbk({{"张三", "13800138000"}, {"李\t四", "13900000002"}, {"王五", "13800138003"}}));
    EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
}

// The first line alone chooses the separator: any comma there makes the file comma-separated, and
// otherwise tabs separate. So the tab stays in the name in the first case, and the comma stays in
// the name in the third.
TEST(TextInOtherEncodings, CommasWinOverTabsAndOnlyTheFirstLineDecides) {
    EXPECT_EQ(quenlo::parseCsvFile("h,p\r\na\tb,1\r\n").contacts, (std::vector<Contact>{{"a\tb", "1"}}));
    EXPECT_EQ(quenlo::parseCsvFile("h\tp,q\r\na,1\r\n").contacts, (std::vector<Contact>{{"a", "1"}}));
    EXPECT_EQ(quenlo::parseCsvFile("h\tp\r\na,b\t1\r\n").contacts, (std::vector<Contact>{{"a,b", "1"}}));
}

TEST(TextInOtherEncodings, ListsInUtf16AreConvertedToo) {
    EXPECT_EQ(quenlo::textFileToGbk(withByteOrderMark("张三\r\n李四\r\n", "UTF-16LE")),
              gbk("张三\r\n李四\r\n"));
    // Text that is only ASCII comes out unchanged.
    EXPECT_EQ(quenlo::textFileToGbk(withByteOrderMark("13800138000", "UTF-16BE")), "13800138000");
    // A lone surrogate on the second line is replaced, and that line reported.
    std::vector<ReadProblem> problems;
    // The input is a byte order mark, A, LF and one lone surrogate unit; the problem is numbered 2
    // because it comes after the LF.
    EXPECT_EQ(quenlo::textFileToGbk(std::string("\xFF\xFE"
                                                "A\x00\n\x00\x00\xD8",
                                                8),
                                    &problems),
              "A\n" + gbk("\xEF\xBF\xBD"));
    EXPECT_EQ(problems, (std::vector<ReadProblem>{{2, Kind::InvalidBytes}}));
}

}  // namespace
