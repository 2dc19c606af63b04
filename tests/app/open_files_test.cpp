// Files that reach the window without its buttons: `quenlo FILE` and files dragged onto it; and
// where the file dialogs open and what names they offer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_fixture.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"
#include "test_paths.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using ui::testing::DialogKind;
using ui::testing::ShownDialog;

// The folder of test data files is fixed when the tests are built.
const fs::path kData = QUENLO_TEST_DATA_DIR;

std::string bytesOf(const fs::path& file) {
    // readFile returns an optional. A failed read gives marker text instead, so a failing
    // comparison shows what happened.
    return file_io::readFile(file).value_or("<unreadable>");
}

// Each dialog as a line: "提示: 转换成功！" for a message, "save 通讯录.vcf in FOLDER" for a file dialog.
std::vector<std::string> shownDialogs() {
    // A message becomes "title: text"; a file dialog becomes "open" or "save", its quoted
    // suggested name and its folder. An empty name prints as '' and an empty folder prints nothing
    // after "in ".
    std::vector<std::string> lines;
    for (const ShownDialog& shown : ui::testing::shownDialogs()) {
        if (shown.kind == DialogKind::Message) {
            lines.push_back(utf8(shown.title) + ": " + utf8(shown.text));
            continue;
        }
        const std::string mode = shown.kind == DialogKind::OpenFile ? "open" : "save";
        lines.push_back(mode + " '" + shown.suggestedName.string() + "' in " + shown.folder.string());
    }
    return lines;
}

QUrl fileUrl(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// Drags `urls` (and `text`, if any) onto `target` and drops them there, as a file manager would.
// Whether the drag was taken; the drop's work has run when this returns.
bool dragAndDrop(QWidget* target, const QList<QUrl>& urls, const QString& text = {}) {
    // The mime data lives on the stack for both events, which only point at it.
    QMimeData mime;
    if (!urls.isEmpty()) mime.setUrls(urls);
    if (!text.isEmpty()) mime.setText(text);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event is set to ignored first, so only a widget that accepts it counts. A refused
    // enter returns false, and no drop is sent.
    enter.ignore();
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Runs whatever the drop handler posted, so its dialogs and box changes are visible once this
    // returns.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Each test starts without a stored folder.
class OpenFiles : public testing::ScratchWindowTest {
  protected:
    // Relative names go into the fixture's folder_. A failed write is recorded by the EXPECT, and
    // the path is still returned.
    fs::path writeFile(const char* name, std::string_view bytes) { return writeFile(folder_ / name, bytes); }
    fs::path writeFile(const fs::path& file, std::string_view bytes) {
        EXPECT_TRUE(file_io::writeFileAtomically(file, bytes));
        return file;
    }

    // The widget that takes drags for a box: its viewport.
    QWidget* dropAreaOf(ui::EditBox* box) { return static_cast<QPlainTextEdit*>(box->widget())->viewport(); }
    // The top-level widget itself, where drops outside the boxes land.
    QWidget* windowArea() { return window_.window().widget(); }

    // Members are built after the base fixture, so the window starts with whatever
    // ScratchWindowTest prepared.
    MainWindow window_;
};

// ---- quenlo FILE

TEST_F(OpenFiles, ACsvFileFillsTheCodeBoxAndExportOffersItsName) {
    window_.openFiles({kData / "csv" / "quoted.csv"});
    // The generated code must match the stored vCard file byte for byte.
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), bytesOf(kData / "csv" / "quoted.vcf"));

    window_.按钮_导出VCF->click();
    // The success message comes from the conversion during openFiles. The export then offers the
    // CSV file's stem with .vcf, in the CSV file's own folder.
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 转换成功！",
                                                        "save 'quoted.vcf' in " + (kData / "csv").string()}));
}

// Spreadsheets go the way of CSV files, by either extension.
TEST_F(OpenFiles, SpreadsheetsFillTheCodeBox) {
    for (const char* sheet : {"contacts.xlsx", "contacts.xls"}) {
        SCOPED_TRACE(sheet);
        // The box and the dialog record are reset each round, so a previous sheet's result cannot
        // satisfy the checks.
        window_.编辑框_vcf代码区->setText("");
        ui::testing::clearShownDialogs();
        window_.openFiles({kData / "sheets" / sheet});
        EXPECT_EQ(shownDialogs().front(), "提示: 转换成功！");
        EXPECT_NE(window_.编辑框_vcf代码区->text().find("BEGIN:VCARD"), std::string::npos);
    }
    window_.编辑框_vcf代码区->setText("");
    // Dropping a spreadsheet goes the same way as opening one.
    EXPECT_TRUE(dragAndDrop(windowArea(), {fileUrl(kData / "sheets" / "contacts.xls")}));
    EXPECT_NE(window_.编辑框_vcf代码区->text().find("BEGIN:VCARD"), std::string::npos);
}

TEST_F(OpenFiles, AVcfFileIsConvertedIntoACsvFileUnderItsOwnName) {
    const fs::path target = folder_ / "export-2.1.csv";
    // This scripts the save dialog's answer; the converted CSV file is written there.
    ui::testing::setNextFile(target);
    window_.openFiles({kData / "vcard" / "export-2.1.vcf"});
    // Here the save dialog comes before the success message. It offers the vCard file's stem with
    // .csv, in the vCard file's own folder.
    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{"save 'export-2.1.csv' in " + (kData / "vcard").string(),
                                        "提示: 转换成功！"}));
    EXPECT_EQ(bytesOf(target), bytesOf(kData / "vcard" / "export-2.1.csv"));
}

// What cannot be read or converted fails as the button's conversion would, and changes no box.
TEST_F(OpenFiles, WhatCannotBeConvertedFails) {
    // The cases are: a file that does not exist, a header with no rows, a cut-off vCard, a folder,
    // and a .txt file. Each must show only the failure message.
    const struct {
        const char* what;
        fs::path file;
    } cases[] = {
        {"missing", folder_ / "gone.csv"},
        {"no contact in it", writeFile("empty.csv", "Name,Phone\r\n")},
        {"a damaged vCard file", writeFile("damaged.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:")},
        {"a folder", folder_},
        {"a kind the window does not convert", writeFile("list.txt", "13800000001\r\n")},
    };
    // Set once, before the loop: no case may replace it.
    window_.编辑框_vcf代码区->setText("old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::testing::clearShownDialogs();
        window_.openFiles({c.file});
        EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 转换失败！"}));
        EXPECT_EQ(window_.编辑框_vcf代码区->text(), "old");
    }
}

TEST_F(OpenFiles, SeveralFilesOpenTheFirstAfterSayingSo) {
    window_.openFiles({kData / "csv" / "quoted.csv", kData / "csv" / "no-header-lf.csv"});
    // A note about the first file comes before the conversion's own message.
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 一次只能打开一个文件，已打开第一个文件。",
                                                        "提示: 转换成功！"}));
    // The box matches the first file's vCard, so the second file was not used.
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), bytesOf(kData / "csv" / "quoted.vcf"));
}

TEST_F(OpenFiles, NoFileDoesNothing) {
    window_.openFiles({});
    // An empty list shows no dialog at all.
    EXPECT_EQ(shownDialogs(), std::vector<std::string>{});
}

// ---- Dropping files

TEST_F(OpenFiles, ACsvFileDroppedAnywhereOnTheWindowIsConverted) {
    // Besides the window itself, a CSV file dropped onto either box's viewport still goes to the
    // conversion.
    const struct {
        const char* where;
        QWidget* target;
    } places[] = {{"the window", windowArea()},
                  {"the code box", dropAreaOf(window_.编辑框_vcf代码区)},
                  {"the names box", dropAreaOf(window_.编辑框_姓名)}};
    for (const auto& [where, target] : places) {
        SCOPED_TRACE(where);
        window_.编辑框_vcf代码区->setText("");
        ui::testing::clearShownDialogs();
        EXPECT_TRUE(dragAndDrop(target, {fileUrl(kData / "csv" / "quoted.csv")}));
        EXPECT_EQ(window_.编辑框_vcf代码区->text(), bytesOf(kData / "csv" / "quoted.vcf"));
        EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 转换成功！"}));
    }
    // The names box took no part in it.
    EXPECT_EQ(window_.编辑框_姓名->text(), "");
}

TEST_F(OpenFiles, ADroppedVcfFileAsksWhereToSaveTheCsvFile) {
    EXPECT_TRUE(dragAndDrop(windowArea(), {fileUrl(kData / "vcard" / "export-3.0.vcf")}));
    // No file is scripted here. The only dialog listed is the save dialog, and no success message
    // follows it.
    EXPECT_EQ(shownDialogs(),
              (std::vector<std::string>{"save 'export-3.0.csv' in " + (kData / "vcard").string()}));
}

// Refused drops change nothing and run nothing: the pointer says so while dragging.
TEST_F(OpenFiles, OtherDropsAreRefused) {
    const fs::path text = writeFile("names.txt", "张三\r\n");
    const fs::path picture = writeFile("photo.png", "\x89PNG");
    // Plain text files are refused outside the list boxes and pictures are refused everywhere.
    // Remote addresses are refused even when a local file is dragged with them.
    const struct {
        const char* what;
        QWidget* target;
        QList<QUrl> urls;
    } cases[] = {
        {"a text file onto the code box", dropAreaOf(window_.编辑框_vcf代码区), {fileUrl(text)}},
        {"a text file onto the window", windowArea(), {fileUrl(text)}},
        {"a picture onto the window", windowArea(), {fileUrl(picture)}},
        {"a picture onto the names box", dropAreaOf(window_.编辑框_姓名), {fileUrl(picture)}},
        {"a remote address", windowArea(), {QUrl(QStringLiteral("https://www.quenlo.example/list.csv"))}},
        {"a remote address beside a local file",
         windowArea(),
         {fileUrl(kData / "csv" / "quoted.csv"), QUrl(QStringLiteral("https://www.quenlo.example/a.csv"))}},
    };
    window_.编辑框_vcf代码区->setText("old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A false result means the enter was refused, so no drop event was sent.
        EXPECT_FALSE(dragAndDrop(c.target, c.urls));
        EXPECT_EQ(window_.编辑框_vcf代码区->text(), "old");
        EXPECT_EQ(window_.编辑框_姓名->text(), "");
        EXPECT_EQ(shownDialogs(), std::vector<std::string>{});
    }
}

// Text moved by the mouse between the boxes stays the boxes' own business.
TEST_F(OpenFiles, DraggedTextIsLeftToTheBox) {
    // A drag with text and no URLs is accepted by the box, and its text goes in as typed text
    // would.
    EXPECT_TRUE(dragAndDrop(dropAreaOf(window_.编辑框_姓名), {}, QString::fromUtf8("张三")));
    EXPECT_EQ(utf8(window_.编辑框_姓名->text()), "张三");
}

// A text file dropped onto a list box replaces its text, in any of the encodings lists come in,
// as one step to undo.
TEST_F(OpenFiles, ATextFileDroppedOntoAListBoxReplacesItsText) {
    // The same three numbers arrive as UTF-8 with LF, as UTF-8 with a byte-order mark and CRLF,
    // and in code page 936.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "13800000001\n13800000002\n13800000003"},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "13800000001\r\n13800000002\r\n13800000003\r\n"},
        {"code page 936", gbk("13800000001\r\n13800000002\r\n13800000003")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_.编辑框_手机号->setText("13900000000");
        const fs::path file = writeFile("numbers.txt", c.bytes);
        EXPECT_TRUE(dragAndDrop(dropAreaOf(window_.编辑框_手机号), {fileUrl(file)}));
        EXPECT_EQ(window_.编辑框_号码数量->text(), "3");
        // The first 26 characters are two 11-digit numbers, each followed by CRLF; this holds even
        // for the LF file. The byte-order mark does not appear in the text.
        EXPECT_EQ(window_.编辑框_手机号->text().substr(0, 26), "13800000001\r\n13800000002\r\n");
        // A single undo restores the old number and the count of 1, so the replacement is one
        // step.
        static_cast<QPlainTextEdit*>(window_.编辑框_手机号->widget())->undo();
        EXPECT_EQ(window_.编辑框_手机号->text(), "13900000000");
        EXPECT_EQ(window_.编辑框_号码数量->text(), "1");
    }

    // An upper-case extension is taken as a text file too.
    const fs::path names = writeFile("names.TXT", gbk("张三\r\n李四\r\n"));
    EXPECT_TRUE(dragAndDrop(dropAreaOf(window_.编辑框_姓名), {fileUrl(names)}));
    EXPECT_EQ(utf8(window_.编辑框_姓名->text()), "张三\r\n李四\r\n");
    EXPECT_EQ(shownDialogs(), std::vector<std::string>{});
}

TEST_F(OpenFiles, SeveralTextFilesDroppedOntoAListBoxTakeTheFirst) {
    const fs::path first = writeFile("a.txt", "Ann\r\n");
    const fs::path second = writeFile("b.txt", "Bob\r\n");
    EXPECT_TRUE(dragAndDrop(dropAreaOf(window_.编辑框_姓名), {fileUrl(first), fileUrl(second)}));
    EXPECT_EQ(window_.编辑框_姓名->text(), "Ann\r\n");
    // The note is shown, but no success message, since nothing is converted.
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 一次只能打开一个文件，已打开第一个文件。"}));
}

TEST_F(OpenFiles, AnUnreadableTextFileLeavesTheBoxAsItWas) {
    window_.编辑框_姓名->setText("Ann");
    // The drop is accepted, but the file cannot be read when the drop is handled. The message
    // appears and the text stays.
    EXPECT_TRUE(dragAndDrop(dropAreaOf(window_.编辑框_姓名), {fileUrl(folder_ / "gone.txt")}));
    EXPECT_EQ(window_.编辑框_姓名->text(), "Ann");
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"提示: 读取文件失败！"}));
}

// ---- Where the dialogs open and what they offer

TEST_F(OpenFiles, DialogsOpenInTheFolderLastUsedAndOfferNames) {
    // The flow runs CSV to vCard through the button, exports twice (once after converting the
    // file, once after generating from the boxes), then starts vCard to CSV.
    const fs::path csv = writeFile("客户.csv", gbk("张三,13800000001\r\n"));
    ui::testing::setNextFile(csv);
    window_.按钮_CSV转VCF->click();
    window_.按钮_导出VCF->click();

    // Once the code is generated from the boxes, it is saved under the usual name.
    window_.编辑框_姓名->setText("Ann");
    window_.编辑框_手机号->setText("13800000001");
    window_.按钮_生成VCF->click();
    window_.按钮_导出VCF->click();
    window_.按钮_VCF转CSV->click();

    const std::string here = folder_.string();
    // The first open dialog has no folder because none is stored yet. Every later dialog opens in
    // the CSV file's folder.
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{
                                  "open '' in ",
                                  "提示: 转换成功！",
                                  "save '客户.vcf' in " + here,
                                  "提示: 生成VCF代码成功！",
                                  "save '通讯录.vcf' in " + here,
                                  "open '' in " + here,
                              }));
}

// The next run's dialogs open where this run's ended; a folder gone since is forgotten.
TEST_F(OpenFiles, TheLastFolderIsKeptForTheNextRun) {
    // A subfolder is used, so the remembered folder differs from folder_ itself.
    const fs::path lists = folder_ / "lists";
    fs::create_directories(lists);
    const fs::path csv = writeFile(lists / "a.csv", "Ann,13800000001\r\n");
    {
        // The window is destroyed at the closing brace, before the next one is built, so the
        // folder outlives the window that chose it.
        MainWindow earlier;
        ui::testing::setNextFile(csv);
        earlier.按钮_CSV转VCF->click();
    }
    {
        MainWindow later;
        ui::testing::clearShownDialogs();
        later.按钮_VCF转CSV->click();
        EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"open '' in " + lists.string()}));
    }
    // After the folder is removed, a new window's dialog gets an empty folder.
    fs::remove_all(lists);
    MainWindow afterwards;
    ui::testing::clearShownDialogs();
    afterwards.按钮_VCF转CSV->click();
    EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"open '' in "}));
}

}  // namespace
}  // namespace quenlo::app
