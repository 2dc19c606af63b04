/*
 * Drives the main window's buttons as a user would, with every dialog scripted. Before a click, a
 * test queues the files the open and save dialogs will return and the answers message boxes will
 * give, with setNextFile and setNextAnswer; both are taken in the order the dialogs come up. Each
 * dialog shown is recorded, and describe turns each record into one line that the tests compare
 * whole. The shell's recording stands in for opening a browser or a file, and
 * file_io::testing::failNextWrites makes the next writes fail. Each test gets a fresh window and
 * scratch folder from the Commands fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_commands.h"
#include "app/window_fixture.h"
#include "formats/csv.h"
#include "formats/entries.h"
#include "formats/sample_csv.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/shell.h"
#include "platform/ui/testing.h"
#include "scratch_folder.h"
#include "test_paths.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using ui::MessageAnswer;
using ui::testing::DialogKind;
using ui::testing::ShownDialog;

// The open dialog of CSV to VCF: CSV files first, then spreadsheets and all files.
constexpr const char* kOpenContactTable =
    "open CSV文件(*.csv)|*.csv|CSV和Excel表格(*.csv *.xlsx *.xls)|*.csv;*.xlsx;*.xls|"
    "Excel表格(*.xlsx *.xls)|*.xlsx;*.xls|所有文件(*.*)|*.*";
// The target of VCF to CSV: the contact CSV file first, then the sheet and every field as CSV.
constexpr const char* kSaveVcfToCsv =
    "save CSV文件(*.csv)|*.csv|Excel表格(*.xlsx)|*.xlsx|CSV文件，全部字段(UTF-8)(*.csv)|*.csv";

// Reads a spreadsheet from the test data folder; an unreadable file gives an empty string.
std::string sheetFixture(const char* name) {
    return file_io::readFile(std::string(QUENLO_TEST_DATA_DIR) + "/sheets/" + name).value_or("");
}

// One dialog as a line that reads like what the user saw: "提示: 保存成功！ [information]",
// "save VCF文件(*.vcf)|*.vcf".
std::string describe(const ShownDialog& shown) {
    // File dialogs and the preview become their kind and their text, often a filter. A message
    // falls through and is written below as "title: text [icon]".
    switch (shown.kind) {
        case DialogKind::OpenFile:
            return "open " + utf8(shown.text);
        case DialogKind::SaveFile:
            return "save " + utf8(shown.text);
        case DialogKind::ImportPreview:
            return "preview " + utf8(shown.text);
        case DialogKind::Message:
            break;
    }
    std::string icon;
    switch (shown.icon) {
        case ui::MessageIcon::Information:
            icon = "information";
            break;
        case ui::MessageIcon::Warning:
            icon = "warning";
            break;
        case ui::MessageIcon::Question:
            icon = "question";
            break;
        case ui::MessageIcon::Error:
            icon = "error";
            break;
        case ui::MessageIcon::None:
            icon = "no icon";
            break;
    }
    // A yes/no box is told apart from an OK box by the extra ", yes/no" in its brackets.
    if (shown.buttons == ui::MessageButtons::YesNo) icon += ", yes/no";
    return utf8(shown.title) + ": " + utf8(shown.text) + " [" + icon + "]";
}

std::vector<std::string> shownDialogs() {
    std::vector<std::string> lines;
    for (const ShownDialog& shown : ui::testing::shownDialogs())
        lines.push_back(describe(shown));
    return lines;
}

// A record as the generator writes it, with the name value already in quoted-printable form.
std::string record(std::string_view nameValue, std::string_view number) {
    // Each record has six CRLF lines, from BEGIN to END, and always the same BDAY line; tests
    // count lines with this.
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" +
           std::string(nameValue) + "\r\nTEL;CELL:" + std::string(number) +
           "\r\nBDAY:00000000\r\nEND:VCARD\r\n";
}

std::string bytesOf(const fs::path& file) {
    // An unreadable or missing file gives a marker text, so the comparison fails instead of the
    // test stopping.
    return file_io::readFile(file).value_or("<unreadable>");
}

// The texts of the three list boxes, in UTF-8.
struct Boxes {
    std::string names;
    std::string numbers;
    std::string code;
    bool operator==(const Boxes&) const = default;
};

// Lets gtest print both Boxes values in full when a comparison fails.
void PrintTo(const Boxes& boxes, std::ostream* out) {
    *out << "{names \"" << boxes.names << "\", numbers \"" << boxes.numbers << "\", code \"" << boxes.code
         << "\"}";
}

// A window of its own for every test, dialogs answered from a script, a shell that starts nothing,
// and a scratch folder removed afterwards.
class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every dialog is scripted from the start, so no real window ever waits for a user.
        ui::testing::scriptDialogs();
        shell::testing::startRecording();
    }

    void TearDown() override {
        // Scripting and recording are stopped, so later tests get back the real dialogs and shell.
        ui::testing::stopScriptingDialogs();
        shell::testing::stopRecording();
    }

    void fill(const Boxes& boxes) {
        // The boxes hold GBK text, so each value is converted from UTF-8 here and back in boxes().
        window_.编辑框_姓名->setText(gbk(boxes.names));
        window_.编辑框_手机号->setText(gbk(boxes.numbers));
        window_.编辑框_vcf代码区->setText(gbk(boxes.code));
        // The record is emptied after filling, so a test sees only the dialogs its command brings
        // up.
        ui::testing::clearShownDialogs();
    }

    Boxes boxes() const {
        return {utf8(window_.编辑框_姓名->text()), utf8(window_.编辑框_手机号->text()),
                utf8(window_.编辑框_vcf代码区->text())};
    }

    // The number count box, which the window keeps up to date from the number box.
    std::string count() const { return window_.编辑框_号码数量->text(); }

    fs::path writeFile(const char* name, std::string_view bytes) {
        fs::path file = folder_ / name;
        // EXPECT rather than ASSERT, since a void return is needed for ASSERT and this returns the
        // path.
        EXPECT_TRUE(file_io::writeFileAtomically(file, bytes));
        return file;
    }

    // A place no one can write to, root included: its folder is a regular file.
    fs::path unwritable(const char* name) { return writeFile("not-a-folder", "x") / name; }

    // Members are built in the order they are declared here.
    MainWindow window_;
    ScratchFolder scratch_{"commands"};
    // It must come after scratch_, whose path it copies; members are built in declaration order.
    const fs::path folder_ = scratch_.path();
};

// ---- The list commands, one row per path through them.

using Button = ui::PictureButton* MainWindow::*;

// One path through a command: the boxes before the click, the answers queued for message boxes,
// the dialogs that must be shown, and the boxes and count after.
struct CommandCase {
    const char* what;
    Button button;
    Boxes before;
    std::vector<MessageAnswer> answers;
    std::vector<std::string> dialogs;
    Boxes after;
    const char* countAfter;
};

// ASCII names are left as they are by quoted-printable, so the records can be written by hand.
const std::string kAnnBob = record("Ann", "13800000001") + record("Bob", "13800000002");

// The count follows the number box alone: "generate without names" still counts 1, and a box of
// blank lines counts 0.
const CommandCase kCommandCases[] = {
    {"generate without numbers",
     &MainWindow::按钮_生成VCF,
     {"张三", "", "old"},
     {},
     {"提示: 请先输入姓名与手机号码 [warning]"},
     {"张三", "", "old"},
     "0"},
    {"generate without names",
     &MainWindow::按钮_生成VCF,
     {"", "13800000001", "old"},
     {},
     {"提示: 请先输入姓名与手机号码 [warning]"},
     {"", "13800000001", "old"},
     "1"},
    {"generate with only blank lines for names",
     &MainWindow::按钮_生成VCF,
     {"\r\n  \r\n\t", "13800000001", "old"},
     {},
     {"提示: 请先输入姓名与手机号码 [warning]"},
     {"\r\n  \r\n\t", "13800000001", "old"},
     "1"},
    {"generate with three names and two numbers",
     &MainWindow::按钮_生成VCF,
     {"张三\r\n李四\r\n王五", "13800000001\r\n13800000002", "old"},
     {},
     {"提示: 姓名与手机号码数量要保持一致！\n姓名 3 个，手机号 2 个；第 3 行只有姓名 [warning]"},
     {"张三\r\n李四\r\n王五", "13800000001\r\n13800000002", "old"},
     "2"},
    {"generate replaces the code, blank lines and blanks around entries do not count",
     &MainWindow::按钮_生成VCF,
     {"Ann\r\n\r\n  Bob \r\n", "13800000001\r\n\t13800000002\r\n\r\n", "old"},
     {},
     {"提示: 生成VCF代码成功！ [information]",
      "提示: 有 2 行需要检查：\r\n第 2 行：姓名是空行，之后的姓名与号码错开配对\r\n"
      "第 3 行：号码是空行，之后的姓名与号码错开配对 [warning]"},
     {"Ann\r\n\r\n  Bob \r\n", "13800000001\r\n\t13800000002\r\n\r\n", kAnnBob},
     "2"},
    {"export without code opens no dialog",
     &MainWindow::按钮_导出VCF,
     {"Ann", "13800000001", ""},
     {},
     {"提示: 请先生成VCF代码！ [warning]"},
     {"Ann", "13800000001", ""},
     "1"},
    {"export of blank lines only",
     &MainWindow::按钮_导出VCF,
     {"", "", "\r\n  \r\n"},
     {},
     {"提示: 请先生成VCF代码！ [warning]"},
     {"", "", "\r\n  \r\n"},
     "0"},
    {"export cancelled ends silently",
     &MainWindow::按钮_导出VCF,
     {"", "", kAnnBob},
     {},
     {"save VCF文件(*.vcf)|*.vcf"},
     {"", "", kAnnBob},
     "0"},
    {"remove repeats without numbers",
     &MainWindow::按钮_号码去重复,
     {"Ann", "\r\n \r\n", "old"},
     {},
     {"提示: 请确认已输入电话号码 [warning]"},
     {"Ann", "\r\n \r\n", "old"},
     "0"},
    {"remove repeats keeps first occurrences in order, names follow when counts match",
     &MainWindow::按钮_号码去重复,
     {"A\r\nB\r\nC\r\nD\r\nE",
      "138 0000 0001\r\n13900000002\r\n+86 138-0000-0001\r\n13900000002\r\n0086(139)00000003", "old"},
     {},
     {"提示: 去重复成功！ [information]"},
     {"A\r\nB\r\nE", "138 0000 0001\r\n13900000002\r\n0086(139)00000003", "old"},
     "3"},
    {"remove repeats leaves names alone when counts differ",
     &MainWindow::按钮_号码去重复,
     {"A\r\nB", "13800000001\r\n13800000001\r\n13800000002", "old"},
     {},
     {"提示: 去重复成功！ [information]"},
     {"A\r\nB", "13800000001\r\n13800000002", "old"},
     "2"},
    {"remove repeats without any repeat",
     &MainWindow::按钮_号码去重复,
     {"A\r\nB", "13800000001\r\n13800000002", "old"},
     {},
     {"提示: 去重复成功！ [information]"},
     {"A\r\nB", "13800000001\r\n13800000002", "old"},
     "2"},
    {"random names without numbers asks nothing",
     &MainWindow::按钮_使用随机姓名,
     {"张三", "", "old"},
     {MessageAnswer::Yes},
     {"提示: 请确认已输入电话号码 [warning]"},
     {"张三", "", "old"},
     "0"},
    {"random names answered no",
     &MainWindow::按钮_使用随机姓名,
     {"张三", "13800000001\r\n13800000002", "old"},
     {MessageAnswer::No},
     {"提示: 将生成随机字母替换现有姓名，是否继续？ [question, yes/no]"},
     {"张三", "13800000001\r\n13800000002", "old"},
     "2"},
    {"clear all", &MainWindow::按钮_清空所有, {"张三", "13800000001", "old"}, {}, {}, {"", "", ""}, "0"},
    {"clear numbers",
     &MainWindow::按钮_清空手机号,
     {"张三", "13800000001", "old"},
     {},
     {},
     {"张三", "", "old"},
     "0"},
    {"clear names",
     &MainWindow::按钮_清空姓名,
     {"张三", "13800000001", "old"},
     {},
     {},
     {"", "13800000001", "old"},
     "1"},
};

// scriptDialogs is called for each case, so answers one case leaves unused cannot reach the next.
TEST_F(Commands, EachCommandShowsItsMessageAndLeavesTheBoxesAsExpected) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.what);
        ui::testing::scriptDialogs();
        fill(c.before);
        for (MessageAnswer answer : c.answers)
            ui::testing::setNextAnswer(answer);

        (window_.*c.button)->click();

        EXPECT_EQ(shownDialogs(), c.dialogs);
        EXPECT_EQ(boxes(), c.after);
        EXPECT_EQ(count(), c.countAfter);
    }
}

TEST_F(Commands, RandomNamesGiveEveryNumberADistinctNameOfFiveCapitals) {
    // Five lines of numbers, one of them blank and one padded with spaces, give four entries.
    fill({"张三", "13800000001\r\n\r\n13800000002\r\n 13800000003 \r\n13800000004\r\n", "old"});
    ui::testing::setNextAnswer(MessageAnswer::Yes);

    window_.按钮_使用随机姓名->click();

    EXPECT_EQ(shownDialogs(),
              std::vector<std::string>{"提示: 将生成随机字母替换现有姓名，是否继续？ [question, yes/no]"});
    const std::vector<std::string> names = splitEntries(window_.编辑框_姓名->text());
    ASSERT_EQ(names.size(), 4u);
    // Joining the names again must give the box's text exactly, so nothing else is written into
    // the box.
    EXPECT_EQ(window_.编辑框_姓名->text(), joinEntries(names)) << "one name a line, nothing else";
    for (const std::string& name : names) {
        EXPECT_EQ(name.size(), 5u) << name;
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            << name;
    }
    // A set of the names is as big as the list only when no name comes twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

    // The names fit the numbers, so generation goes through; the blank line among the numbers is
    // worth a look, since the name on that line goes with the next number.
    ui::testing::clearShownDialogs();
    window_.按钮_生成VCF->click();
    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{
                  "提示: 生成VCF代码成功！ [information]",
                  "提示: 有 2 行需要检查：\r\n第 2 行：号码是空行，之后的姓名与号码错开配对\r\n"
                  "第 5 行：姓名是空行，之后的姓名与号码错开配对 [warning]"}));
}

TEST(RandomNames, StayDistinctAcrossALongListAndFollowTheirSeed) {
    // randomNames(count, seed): the same seed gives the same names, and a shorter list is the
    // start of a longer one.
    const std::vector<std::string> names = randomNames(100'000, 7);
    ASSERT_EQ(names.size(), 100'000u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(randomNames(3, 7), std::vector<std::string>(names.begin(), names.begin() + 3));
    EXPECT_NE(randomNames(3, 8), randomNames(3, 7));
}

// ---- The count.

TEST_F(Commands, CountFollowsTypingAndPastingWithTheEntriesRule) {
    // The window is shown so the key presses and the paste reach a box that can take the focus.
    window_.window().show();
    auto* numbers = qobject_cast<QPlainTextEdit*>(testing::widgetNamed(window_, "编辑框_手机号"));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(count(), "0");

    std::string ten;
    // Ten numbers, 13800000000 to 13800000009, with no line end after the last one.
    for (int i = 0; i < 10; ++i)
        ten += (i ? "\n" : "") + std::to_string(13800000000 + i);
    QApplication::clipboard()->setText(QString::fromStdString(ten));
    numbers->setFocus();
    QTest::keyClick(numbers, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count(), "10") << "ten numbers pasted without a final line end";

    QTest::keyClick(numbers, Qt::Key_Return);
    EXPECT_EQ(count(), "10") << "an empty last line is no entry";
    // The Return above leaves an empty last line; typing blanks on it does not make an entry
    // either.
    QTest::keyClicks(numbers, "  ");
    EXPECT_EQ(count(), "10") << "nor is a line of blanks";
    // The line becomes the eleventh entry, and Backspace turns it back into blanks.
    QTest::keyClicks(numbers, "1");
    EXPECT_EQ(count(), "11");
    QTest::keyClick(numbers, Qt::Key_Backspace);
    EXPECT_EQ(count(), "10");
}

// ---- Export.

TEST_F(Commands, ExportWritesTheCodeBoxBytesAndReplacesAnOldFile) {
    // The typed line has no record around it and holds a character outside ASCII, to show that the
    // code box is written byte for byte, in GBK.
    const std::string code = record("=E5=BC=A0=E4=B8=89", "138 0000 0001") + "extra line typed by hand 中";
    fill({"", "", code});
    // The old file is longer than the new one, so a write that kept the rest of it would fail the
    // byte comparison.
    const fs::path target =
        writeFile("contacts.vcf", "an older file, longer than the new one " + std::string(4000, 'x'));
    ui::testing::setNextFile(target);

    window_.按钮_导出VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{"save VCF文件(*.vcf)|*.vcf", "提示: 保存成功！ [information]"}));
    EXPECT_EQ(bytesOf(target), gbk(code));
}

TEST_F(Commands, FailedExportSaysSoAndLeavesTheOldFileAsItWas) {
    fill({"", "", kAnnBob});
    const fs::path existing = writeFile("contacts.vcf", "the user's earlier export");

    // This first failure is real, from a path below a regular file. The injected failure is queued
    // only after this click.
    ui::testing::setNextFile(unwritable("contacts.vcf"));
    window_.按钮_导出VCF->click();
    // This export fails from an injected write error, which is reported as a full disk.
    file_io::testing::failNextWrites(1);
    ui::testing::setNextFile(existing);
    window_.按钮_导出VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{
                  "save VCF文件(*.vcf)|*.vcf", "提示: 保存失败！\n路径中有一项不是文件夹 [warning]",
                  "save VCF文件(*.vcf)|*.vcf", "提示: 保存失败！\n磁盘空间不足 [warning]"}));
    // Neither failure changes the file already there or the boxes.
    EXPECT_EQ(bytesOf(existing), "the user's earlier export");
    EXPECT_EQ(boxes(), (Boxes{"", "", kAnnBob}));
}

// ---- The site and the way out.

TEST_F(Commands, VisitingTheSiteOpensTheMakersHomePageInTheBrowser) {
    window_.按钮_访问官网->click();

    // The address is handed to the shell, which only records it here; no dialog comes up.
    EXPECT_EQ(shell::testing::recordedTargets(), std::vector<std::string>{"https://www.quenlo.example/"});
    EXPECT_EQ(shownDialogs(), std::vector<std::string>{});
}

TEST_F(Commands, SafeExitSendsTheCloseRequestAndTheWindowCloses) {
    window_.window().show();
    ASSERT_TRUE(window_.window().isOpen());
    QWidget* exit = testing::widgetNamed(window_, "按钮_安全退出");

    QTest::mouseClick(exit, Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until the check holds, since the close request may be
    // carried out after the click returns.
    QTRY_VERIFY(!window_.window().isOpen());
    EXPECT_EQ(shownDialogs(), std::vector<std::string>{});

    // It takes the close request's path: a handler that refuses keeps the window open.
    int requests = 0;
    // A handler that returns false refuses the close request.
    window_.window().onCloseRequest([&] {
        ++requests;
        return false;
    });
    window_.window().show();
    QTest::mouseClick(exit, Qt::LeftButton);
    // Runs any queued close request before the checks.
    QApplication::processEvents();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(window_.window().isOpen());
}

// ---- The conversions.

TEST_F(Commands, CsvToVcfOfTheSampleFillsTheCodeBoxWithItsSeventeenContacts) {
    fill({"names stay", "13800000001", "old"});
    // The boxes are filled first to show that a conversion touches only the code box.
    ui::testing::setNextFile(writeFile("sample.csv", kSampleCsvText));

    window_.按钮_CSV转VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{kOpenContactTable, "提示: 转换成功！ [information]"}));
    // CSV files and spreadsheets are shown together, the CSV filter stays first.
    EXPECT_EQ(ui::testing::shownDialogs().front().filter, 1u);
    const std::string code = window_.编辑框_vcf代码区->text();
    const std::vector<Contact> expected = parseCsvFile(kSampleCsvText).contacts;
    ASSERT_EQ(expected.size(), 17u);
    EXPECT_EQ(parseVcfCode(code).contacts, expected);
    // The code is the same as generation writes for the same contacts, not only the same when
    // parsed.
    EXPECT_EQ(code, formatVcfCode(expected));
    EXPECT_EQ(boxes().names, "names stay");
    EXPECT_EQ(boxes().numbers, "13800000001");
}

TEST_F(Commands, CsvToVcfTakesASpreadsheetChosenUnderAnyName) {
    fill({"names stay", "13800000001", "old"});
    const std::string sheet = sheetFixture("contacts.xls");
    // A spreadsheet under a ".dat" name is converted, because what is read is the content, not the
    // extension.
    ui::testing::setNextFile(writeFile("contacts.dat", sheet));

    window_.按钮_CSV转VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{kOpenContactTable, "提示: 转换成功！ [information]"}));
    const std::vector<Contact> expected = parseCsvFile(sheet).contacts;
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), formatVcfCode(expected));
    EXPECT_EQ(boxes().names, "names stay");
}

// No case may change a box or leave a queued answer unused.
TEST_F(Commands, ConversionsThatFindNothingToConvertFailAndChangeNoBox) {
    const Boxes before{"张三", "13800000001", "old"};
    struct Case {
        const char* what;
        Button button;
        // With no source, no file is queued, and the scripted open dialog comes back as cancelled.
        std::optional<fs::path> source;
        std::vector<std::string> dialogs;
    } cases[] = {
        {"csv dialog cancelled", &MainWindow::按钮_CSV转VCF, std::nullopt, {kOpenContactTable}},
        {"csv file missing",
         &MainWindow::按钮_CSV转VCF,
         folder_ / "missing.csv",
         {kOpenContactTable, "提示: 转换失败！ [warning]"}},
        {"csv file a folder",
         &MainWindow::按钮_CSV转VCF,
         folder_,
         {kOpenContactTable, "提示: 转换失败！ [warning]"}},
        {"csv file with only the header",
         &MainWindow::按钮_CSV转VCF,
         writeFile("header.csv", kCsvHeaderLine),
         {kOpenContactTable, "提示: 转换失败！ [warning]"}},
        {"damaged spreadsheet",
         &MainWindow::按钮_CSV转VCF,
         writeFile("damaged.xlsx", sheetFixture("contacts.xlsx").substr(0, 1500)),
         {kOpenContactTable, "提示: 转换失败！ [warning]"}},
        {"spreadsheet cut off at its last row",
         &MainWindow::按钮_CSV转VCF,
         writeFile("last-row.xlsx", sheetFixture("last-row.xlsx")),
         {kOpenContactTable, "提示: 转换失败！ [warning]"}},
        {"vcf dialog cancelled", &MainWindow::按钮_VCF转CSV, std::nullopt, {"open VCF文件(*.vcf)|*.vcf"}},
        {"vcf file missing",
         &MainWindow::按钮_VCF转CSV,
         folder_ / "missing.vcf",
         {"open VCF文件(*.vcf)|*.vcf", "提示: 转换失败！ [warning]"}},
        {"vcf file without a record asks for no target",
         &MainWindow::按钮_VCF转CSV,
         writeFile("empty.vcf", "not a vCard\r\n"),
         {"open VCF文件(*.vcf)|*.vcf", "提示: 转换失败！ [warning]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::testing::scriptDialogs();
        fill(before);
        ui::testing::setNextFile(c.source);

        (window_.*c.button)->click();

        EXPECT_EQ(shownDialogs(), c.dialogs);
        EXPECT_EQ(boxes(), before);
        EXPECT_EQ(ui::testing::unusedAnswers(), 0);
    }
}

// A CSV with a number a spreadsheet spoilt, a row without a number and two doubtful numbers
// converts (the doubtful numbers written as they are, as generation writes them), then one more box
// names those rows and offers to save them beside the source; the saved file holds exactly those.
TEST_F(Commands, CsvToVcfReportsRowsLeftOutSpoiltOrDoubtfulAndSavesThemOnRequest) {
    const fs::path source = writeFile("list.csv", gbk("姓名,手机号\r\n张三,13800138000\r\n李四,1.38E+"
                                                      "10\r\n王五\r\n赵六,12345\r\n钱八,138-0013-800x\r\n"));
    const std::string report =
        "提示: 有 4 行没有转换或号码有问题：\r\n"
        "第 3 行：号码 1.38E+10 已被表格软件改成科学计数法，无法还原\r\n"
        "第 4 行：只有一列，没有号码，已跳过\r\n"
        "第 5 行：号码 12345 不是有效的电话号码，请检查位数和号段\r\n"
        "第 6 行：号码 138-0013-800x 中有字母或其他字符\r\n\r\n"
        "将把这些行另存为CSV文件，是否继续？ [warning, yes/no]";
    ui::testing::setNextFile(source);
    // The answers are taken in order: Ok closes the success message and Yes accepts saving the
    // rows.
    ui::testing::setNextAnswer(MessageAnswer::Ok);  // 转换成功！
    ui::testing::setNextAnswer(MessageAnswer::Yes);
    ui::testing::setNextFile(folder_ / "rejects.csv");

    window_.按钮_CSV转VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{kOpenContactTable, "提示: 转换成功！ [information]", report,
                                        "save CSV文件(*.csv)|*.csv", "提示: 保存成功！ [information]"}));
    ASSERT_EQ(ui::testing::shownDialogs().size(), 5u);
    // The rows save dialog starts beside the source, on a name made from the source's stem.
    EXPECT_EQ(ui::testing::shownDialogs()[3].start, folder_ / "list_未转换的行.csv");
    EXPECT_EQ(parseVcfCode(window_.编辑框_vcf代码区->text()).contacts,
              (std::vector<Contact>{{gbk("张三"), "13800138000"},
                                    {gbk("李四"), "1.38E+10"},
                                    {gbk("赵六"), "12345"},
                                    {gbk("钱八"), "138-0013-800x"}}));
    // Only the flagged rows are saved, each with its line and problem.
    EXPECT_EQ(utf8(bytesOf(folder_ / "rejects.csv")),
              "Name, Phone Number, Line, Problem\r\n"
              "李四,1.38E+10,3,号码 1.38E+10 已被表格软件改成科学计数法，无法还原\r\n"
              "王五,,4,只有一列，没有号码，已跳过\r\n"
              "赵六,12345,5,号码 12345 不是有效的电话号码，请检查位数和号段\r\n"
              "钱八,138-0013-800x,6,号码 138-0013-800x 中有字母或其他字符\r\n");

    // Answered no, nothing is saved.
    ui::testing::scriptDialogs();
    // No answer is queued for the second run.
    ui::testing::setNextFile(source);
    window_.按钮_CSV转VCF->click();
    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{kOpenContactTable, "提示: 转换成功！ [information]", report}));
    // Only the source and the first run's saved rows are there; the second run wrote nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(Commands, VcfToCsvReportsCardsWithoutANumberAfterSuccess) {
    ui::testing::setNextFile(writeFile("in.vcf", kAnnBob + "BEGIN:VCARD\r\nFN:Cy\r\nEND:VCARD\r\n"));
    ui::testing::setNextFile(folder_ / "out.csv");
    ui::testing::setNextAnswer(MessageAnswer::Ok);  // 转换成功！
    ui::testing::setNextAnswer(MessageAnswer::Yes);
    // The converted CSV is written before the report, so the failed save of the rows leaves
    // out.csv as written.
    ui::testing::setNextFile(unwritable("rejects.csv"));

    window_.按钮_VCF转CSV->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{
                  "open VCF文件(*.vcf)|*.vcf", kSaveVcfToCsv, "提示: 转换成功！ [information]",
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, on two lines
                  "提示: 有 1 行没有转换或号码有问题：\r\nCy：没有号码（第 13 行）\r\n\r\n"
                  "将把这些行另存为CSV文件，是否继续？ [warning, yes/no]",
                  "save CSV文件(*.csv)|*.csv", "提示: 保存失败！\n路径中有一项不是文件夹 [warning]"}));
    // Cy has no number, but the card is still written with an empty one.
    EXPECT_EQ(bytesOf(folder_ / "out.csv"),
              "Name, Phone Number\r\nAnn,13800000001\r\nBob,13800000002\r\nCy,\r\n");
}

// A GBK export behind a UTF-8 mark, and a name with a byte GBK lacks: converted, and said so.
TEST_F(Commands, CsvToVcfTellsOfTextItCouldNotReadAsItStood) {
    ui::testing::setNextFile(
        writeFile("mislabelled.csv", "\xEF\xBB\xBF" + gbk("姓名,手机号\r\n张三,13800138000\r\n")));
    window_.按钮_CSV转VCF->click();
    ui::testing::setNextFile(
        writeFile("bad.csv", gbk("姓名,手机号\r\n张三,13800138000\r\n") + "\xFF,13800138001\r\n"));
    window_.按钮_CSV转VCF->click();

    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{
                  kOpenContactTable, "提示: 转换成功！ [information]",
                  "提示: 此文件标为UTF-8编码，实为GBK编码，已按GBK读取。 [warning]", kOpenContactTable,
                  "提示: 转换成功！ [information]",
                  "提示: 有 1 行含有无法识别的字符，这些字符已被替换：\r\n第 3 行 [warning]"}));
    EXPECT_EQ(parseVcfCode(window_.编辑框_vcf代码区->text()).contacts.size(), 2u);
}

// More than ten rows: the first ten are named, and the rest counted.
TEST_F(Commands, ReportNamesTheFirstTenRowsAndCountsTheRest) {
    std::string csv = "Name,Phone\r\n";
    for (int i = 0; i < 12; ++i)
        csv += "a" + std::to_string(i) + ",\r\n";
    ui::testing::setNextFile(writeFile("many.csv", csv));

    window_.按钮_CSV转VCF->click();

    ASSERT_EQ(shownDialogs().size(), 3u);
    const std::string report = shownDialogs()[2];
    EXPECT_NE(report.find("有 12 行没有转换或号码有问题：\r\n第 2 行：没有号码\r\n"), std::string::npos);
    EXPECT_NE(report.find("第 11 行：没有号码\r\n……另有 2 行\r\n"), std::string::npos);
    EXPECT_EQ(report.find("第 12 行"), std::string::npos);
}

TEST_F(Commands, VcfToCsvCancelledAtTheTargetWritesNothing) {
    ui::testing::setNextFile(writeFile("in.vcf", kAnnBob));
    ui::testing::setNextFile(std::nullopt);

    window_.按钮_VCF转CSV->click();

    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"open VCF文件(*.vcf)|*.vcf", kSaveVcfToCsv}));
    // Only the source is in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(Commands, VcfToCsvThatCannotWriteFailsAndLeavesTheOldFileAsItWas) {
    const fs::path existing = writeFile("out.csv", "the user's own sheet");
    const fs::path source = writeFile("in.vcf", kAnnBob);
    ui::testing::setNextFile(source);
    ui::testing::setNextFile(unwritable("out.csv"));
    window_.按钮_VCF转CSV->click();
    file_io::testing::failNextWrites(1);
    ui::testing::setNextFile(source);
    ui::testing::setNextFile(existing);
    window_.按钮_VCF转CSV->click();

    // Both failures come after the target was chosen, and VCF to CSV reports them as conversion
    // failures.
    const std::vector<std::string> twice{
        "open VCF文件(*.vcf)|*.vcf", kSaveVcfToCsv, "提示: 转换失败！\n路径中有一项不是文件夹 [warning]",
        "open VCF文件(*.vcf)|*.vcf", kSaveVcfToCsv, "提示: 转换失败！\n磁盘空间不足 [warning]"};
    EXPECT_EQ(shownDialogs(), twice);
    EXPECT_EQ(bytesOf(existing), "the user's own sheet");
}

// ---- The sample file.

// The sample goes to the temporary folder, which the tests point at their scratch folder.
class SampleCommand : public Commands {
  protected:
    void SetUp() override {
        Commands::SetUp();
        // The old TMPDIR is kept, so TearDown can restore it, or unset it if there was none.
        if (const char* old = std::getenv("TMPDIR")) oldTmpdir_ = old;
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        Commands::TearDown();
    }

    // The user's own folder inside the temporary folder.
    fs::path sampleFolder() const { return folder_ / ("quenlo-" + std::to_string(::geteuid())); }

  private:
    std::optional<std::string> oldTmpdir_;
};

TEST_F(SampleCommand, WritesTheSampleIntoTheUsersTemporaryFolderAndOpensIt) {
    const fs::path sample = sampleFolder() / "csv格式.csv";
    window_.按钮_查看CSV标准格式->click();
    EXPECT_EQ(bytesOf(sample), kSampleCsvText);

    // An older sample there is replaced.
    ASSERT_TRUE(file_io::writeFileAtomically(sample, "an older sample"));
    window_.按钮_查看CSV标准格式->click();

    EXPECT_EQ(shownDialogs(), std::vector<std::string>{});
    EXPECT_EQ(bytesOf(sample), kSampleCsvText);
    // Each click opens the sample in the shell, once for the first and once for the replaced one.
    EXPECT_EQ(shell::testing::recordedTargets(),
              (std::vector<std::string>{sample.string(), sample.string()}));
}

TEST_F(SampleCommand, ASampleThatCannotBeWrittenIsReportedAndNotOpened) {
    // The first click makes the sample folder, which the older sample below needs.
    window_.按钮_查看CSV标准格式->click();
    const fs::path sample = sampleFolder() / "csv格式.csv";
    ASSERT_TRUE(file_io::writeFileAtomically(sample, "an older sample"));
    // Starting again clears the targets, and the record is cleared too, so only the two failing
    // clicks are checked.
    shell::testing::startRecording();
    ui::testing::clearShownDialogs();

    // The injected failure is reported as a full disk. The next click fails for real, with TMPDIR
    // under a regular file.
    file_io::testing::failNextWrites(1);
    window_.按钮_查看CSV标准格式->click();
    ::setenv("TMPDIR", (sample / "below a file").c_str(), 1);
    window_.按钮_查看CSV标准格式->click();

    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 保存失败！\n磁盘空间不足 [warning]",
                                                        "提示: 保存失败！ [warning]"}));
    EXPECT_EQ(bytesOf(sample), "an older sample");
    // A sample that cannot be written is never opened.
    EXPECT_EQ(shell::testing::recordedTargets(), std::vector<std::string>{});
}

// ---- End to end, as a user would.

// Chinese text arrives from an input method as committed strings, not as key presses.
void typeText(QWidget* box, const QString& text) {
    // Lines are sent as separate commits with a Return between them; a '\n' inside a commit string
    // would not start a new line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(box, Qt::Key_Return);
        QInputMethodEvent commit;
        commit.setCommitString(lines[i]);
        QApplication::sendEvent(box, &commit);
    }
}

// A full run through typing, generating, exporting and converting back.
TEST_F(Commands, TypedNamesAndNumbersAreGeneratedExportedAndConvertedBackToCsv) {
    window_.window().show();
    QWidget* names = testing::widgetNamed(window_, "编辑框_姓名");
    QWidget* numbers = testing::widgetNamed(window_, "编辑框_手机号");
    ASSERT_TRUE(names && numbers);

    typeText(names, QStringLiteral("张三\n李四"));
    QTest::keyClicks(numbers, "13800000001");
    QTest::keyClick(numbers, Qt::Key_Return);
    QTest::keyClicks(numbers, "139-0000-0002");
    // The count follows typing as well as pasting.
    EXPECT_EQ(count(), "2");

    QTest::mouseClick(testing::widgetNamed(window_, "按钮_生成VCF"), Qt::LeftButton);
    // No extension is given, and the saved file below is "contacts.vcf".
    ui::testing::setNextFile(folder_ / "contacts");  // the dialog adds the extension
    QTest::mouseClick(testing::widgetNamed(window_, "按钮_导出VCF"), Qt::LeftButton);

    // Names are written in UTF-8 as quoted-printable, and numbers as they were typed, dashes
    // included.
    const std::string expectedVcf =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
        "TEL;CELL:13800000001\r\nBDAY:00000000\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E=E5=9B=9B\r\n"
        "TEL;CELL:139-0000-0002\r\nBDAY:00000000\r\nEND:VCARD\r\n";
    EXPECT_EQ(bytesOf(folder_ / "contacts.vcf"), expectedVcf);

    ui::testing::setNextFile(folder_ / "contacts.vcf");
    ui::testing::setNextFile(folder_ / "contacts.csv");
    QTest::mouseClick(testing::widgetNamed(window_, "按钮_VCF转CSV"), Qt::LeftButton);

    // The CSV holds the names in GBK, after the same header that VCF to CSV always writes.
    EXPECT_EQ(bytesOf(folder_ / "contacts.csv"), "Name, Phone Number\r\n" + gbk("张三") + ",13800000001\r\n" +
                                                     gbk("李四") + ",139-0000-0002\r\n");
    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{"提示: 生成VCF代码成功！ [information]", "save VCF文件(*.vcf)|*.vcf",
                                        "提示: 保存成功！ [information]", "open VCF文件(*.vcf)|*.vcf",
                                        kSaveVcfToCsv, "提示: 转换成功！ [information]"}));
}

}  // namespace
}  // namespace quenlo::app
