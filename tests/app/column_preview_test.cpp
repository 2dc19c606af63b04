// The import preview through the real window: a contact file whose columns are not clear is shown
// before it is converted, and the user's choice of columns is what gets converted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "sheet_files.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using ui::testing::DialogKind;

// A missing control adds a non-fatal failure that names it, and gives null; the test goes on after
// that.
template <typename Widget>
Widget* control(QWidget* dialog, const char* name) {
    auto* widget = dialog->findChild<Widget*>(QString::fromUtf8(name));
    if (!widget) ADD_FAILURE() << "no control named " << name;
    return widget;
}

// The next control that takes the focus by Tab, skipping hidden ones (the sheet list of a single
// table) and those that take no focus (the labels).
QWidget* nextTabStop(QWidget* dialog, QWidget* widget) {
    // Walks the focus chain from widget and returns the first control that is visible in the
    // dialog and accepts Tab focus. It returns null if the chain runs out first.
    QWidget* next = widget->nextInFocusChain();
    while (next && (!next->isVisibleTo(dialog) || !(next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    return next;
}

// The result line under the table, the same text the user reads.
std::string lineOf(QWidget* dialog) {
    return control<QLabel>(dialog, "标签_预览结果")->text().toStdString();
}

// Neither header words nor two columns: a staff list without its header.
constexpr const char* kUnclearList =
    "1,星河科技,张三,经理,13800138000\r\n"
    "2,星河科技,李四,主管,13912345678\r\n"
    "3,星河科技,王五,经理,15012345678\r\n"
    "4,星河科技,赵六,经理,1.38E+10\r\n";

// Each test gets its own window and scratch folder, and a file chosen in the open dialog is
// converted through the real button.
class ColumnPreview : public testing::ScratchWindowTest {
  protected:
    // Chooses the file in CSV转VCF's open dialog, with `action` done in the preview if one shows.
    void convert(std::string_view utf8Text, ui::testing::PreviewAction action) {
        const fs::path file = folder_ / "list.csv";
        ASSERT_TRUE(file_io::writeFileAtomically(file, gbk(utf8Text)));
        // The code box is set to "old" so a conversion that stops early can be seen: the box still
        // holds "old".
        window_.编辑框_vcf代码区->setText("old");
        // Both are queued before the click, because the scripted dialogs take them as they come up
        // during the click.
        ui::testing::setNextFile(file);
        ui::testing::setNextPreviewAction(std::move(action));
        window_.按钮_CSV转VCF->click();
    }

    // Only the kinds of the dialogs shown, in order, without their texts.
    std::vector<DialogKind> shownKinds() const {
        std::vector<DialogKind> kinds;
        for (const auto& shown : ui::testing::shownDialogs())
            kinds.push_back(shown.kind);
        return kinds;
    }

    // Chooses a workbook (rows of UTF-8 cells per tab) in CSV转VCF's open dialog.
    void convertWorkbook(const std::vector<sheet_files::XlsxTab>& tabs, std::string_view workbookExtra,
                         ui::testing::PreviewAction action) {
        const fs::path file = folder_ / "list.xlsx";
        // The two empty arguments are left empty; workbookExtra goes through to the workbook as it
        // is.
        ASSERT_TRUE(
            file_io::writeFileAtomically(file, sheet_files::xlsxWorkbook(tabs, {}, {}, workbookExtra)));
        window_.编辑框_vcf代码区->setText("old");
        ui::testing::setNextFile(file);
        ui::testing::setNextPreviewAction(std::move(action));
        window_.按钮_CSV转VCF->click();
    }

    // Reads back the contacts from whatever the conversion left in the code box.
    std::vector<Contact> converted() const { return parseVcfCode(window_.编辑框_vcf代码区->text()).contacts; }

    MainWindow window_;
};

TEST_F(ColumnPreview, AFileWithAClearHeaderConvertsWithoutOne) {
    // The preview action only sets a flag, so it shows whether a preview came up at all.
    bool shown = false;
    convert("序号,公司,姓名,职务,手机,座机\r\n1,星河科技,张三,经理,13800138000,010-62345678\r\n",
            [&](QWidget*) { shown = true; });
    EXPECT_FALSE(shown);
    // An open dialog, then the success message, with no preview between them.
    EXPECT_EQ(shownKinds(), (std::vector{DialogKind::OpenFile, DialogKind::Message}));
    EXPECT_EQ(converted(), (std::vector<Contact>{{gbk("张三"), "13800138000"}}));
    // The queued preview action is still there, so it counts as one unused answer.
    EXPECT_EQ(ui::testing::unusedAnswers(), 1);  // the preview's action, never taken
}

TEST_F(ColumnPreview, ShowsTheChoiceAndConvertsTheColumnsTheUserPicks) {
    convert(kUnclearList, [](QWidget* dialog) {
        auto* names = control<QComboBox>(dialog, "组合框_姓名列");
        auto* numbers = control<QComboBox>(dialog, "组合框_手机号列");
        auto* header = control<QCheckBox>(dialog, "选择框_第一行是标题");
        auto* table = control<QTableWidget>(dialog, "表格_预览");
        // The detector's choice, each column by its letter.
        EXPECT_EQ(names->currentText(), "C");
        EXPECT_EQ(numbers->currentText(), "E");
        EXPECT_FALSE(header->isChecked());
        EXPECT_EQ(table->rowCount(), 4);
        EXPECT_EQ(table->item(0, 2)->text(), QString::fromUtf8("张三"));
        // The fourth row's number is in scientific notation, so all four rows are written and one
        // of them is flagged.
        EXPECT_EQ(lineOf(dialog), "将写入 4 个联系人，1 行有问题");

        // Live as the choices change.
        names->setCurrentIndex(1);
        EXPECT_EQ(lineOf(dialog), "将写入 4 个联系人，1 行有问题");
        // With the first row taken as a header, only three rows are left to write.
        header->click();
        EXPECT_EQ(lineOf(dialog), "将写入 3 个联系人，1 行有问题");
        // Index 3 is column D, the job title. The contacts confirmed below have titles as names,
        // from rows 2 to 4.
        names->setCurrentIndex(3);
        QTest::mouseClick(control<QPushButton>(dialog, "按钮_确定"), Qt::LeftButton);
    });
    // After the preview come two messages, the success message and the report of the flagged row;
    // index 2 is the success message.
    EXPECT_EQ(shownKinds(), (std::vector{DialogKind::OpenFile, DialogKind::ImportPreview, DialogKind::Message,
                                         DialogKind::Message}));
    EXPECT_EQ(codepage::gbkToUtf8(ui::testing::shownDialogs()[2].text), "转换成功！");
    EXPECT_EQ(converted(),
              (std::vector<Contact>{
                  {gbk("主管"), "13912345678"}, {gbk("经理"), "15012345678"}, {gbk("经理"), "1.38E+10"}}));
}

TEST_F(ColumnPreview, CancelAndEscapeChangeNothing) {
    // Three ways to leave the preview without confirming it. None of them may convert.
    const struct {
        const char* what;
        ui::testing::PreviewAction action;
    } cases[] = {
        {"取消",
         [](QWidget* dialog) {
             QTest::mouseClick(control<QPushButton>(dialog, "按钮_取消"), Qt::LeftButton);
         }},
        {"Esc", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"the window closed", [](QWidget* dialog) { dialog->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so each case's check sees only its own dialogs.
        ui::testing::clearShownDialogs();
        convert(kUnclearList, c.action);
        // After the preview, no message of any kind comes up.
        EXPECT_EQ(shownKinds(), (std::vector{DialogKind::OpenFile, DialogKind::ImportPreview}));
        EXPECT_EQ(window_.编辑框_vcf代码区->text(), "old");
    }
}

TEST_F(ColumnPreview, ControlsHaveNamesForScreenReadersAndGoInTabOrder) {
    convert(kUnclearList, [](QWidget* dialog) {
        // The tab order the dialog must keep, from the table to the cancel button.
        const char* order[] = {"表格_预览",           "组合框_姓名列", "组合框_手机号列",
                               "选择框_第一行是标题", "按钮_确定",     "按钮_取消"};
        QWidget* previous = nullptr;
        for (const char* name : order) {
            QWidget* widget = control<QWidget>(dialog, name);
            ASSERT_NE(widget, nullptr);
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
            if (previous) {
                // Each control must be the next tab stop after the one before it.
                EXPECT_EQ(nextTabStop(dialog, previous), widget) << name;
            }
            previous = widget;
        }
        // A workbook of one sheet has no sheet list to choose from.
        EXPECT_FALSE(control<QComboBox>(dialog, "组合框_工作表")->isVisibleTo(dialog));
    });
}

// A worksheet of those rows, every cell an inline string, as some exporters write them.
std::string rowsXml(const std::vector<std::vector<std::string>>& rows) {
    // Each cell gets a reference made of its column letter and its 1-based row number, and is
    // written as an inline string. The rows are then wrapped in a worksheet.
    std::string xml;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            xml += "<c r=\"" + columnLetter(c) + std::to_string(r + 1) + "\" t=\"inlineStr\"><is><t>" +
                   rows[r][c] + "</t></is></c>";
        xml += "</row>";
    }
    return sheet_files::worksheetXml(xml);
}

// There are no header words, names are in column D and numbers in column E, so these rows leave
// the choice of columns in doubt.
const std::vector<std::vector<std::string>> kUnclearRows = {
    {"1", "星河科技", "经理", "张三", "13800138000"},
    {"2", "星河科技", "主管", "李四", "13912345678"},
};
// A header row of name and number words, then three contacts.
const std::vector<std::vector<std::string>> kClearRows = {
    {"姓名", "手机"},
    {"王五", "15012345678"},
    {"赵六", "15112345678"},
    {"孙七", "15212345678"},
};

TEST_F(ColumnPreview, TheSheetListReloadsTheRowsAndTheColumnsAndOkConvertsThatSheet) {
    // The middle sheet is hidden, so it must not be offered, even though its rows are clear.
    convertWorkbook({{"名单一", "", "worksheet", rowsXml(kUnclearRows)},
                     {"藏起来的", "hidden", "worksheet", rowsXml(kClearRows)},
                     {"名单二", "", "worksheet", rowsXml(kClearRows)}},
                    {}, [](QWidget* dialog) {
                        auto* sheets = control<QComboBox>(dialog, "组合框_工作表");
                        auto* names = control<QComboBox>(dialog, "组合框_姓名列");
                        auto* numbers = control<QComboBox>(dialog, "组合框_手机号列");
                        auto* header = control<QCheckBox>(dialog, "选择框_第一行是标题");
                        auto* table = control<QTableWidget>(dialog, "表格_预览");
                        // The visible worksheets, on the one the workbook opens on.
                        ASSERT_TRUE(sheets->isVisibleTo(dialog));
                        // Only the two visible sheets are listed, in workbook order.
                        ASSERT_EQ(sheets->count(), 2);
                        EXPECT_EQ(sheets->itemText(0), QString::fromUtf8("名单一"));
                        EXPECT_EQ(sheets->itemText(1), QString::fromUtf8("名单二"));
                        EXPECT_EQ(sheets->currentIndex(), 0);
                        EXPECT_EQ(names->currentText(), "D");
                        EXPECT_EQ(numbers->currentText(), "E");
                        // The detector picks D and E on the first sheet; both rows convert without
                        // a problem.
                        EXPECT_EQ(lineOf(dialog), "将写入 2 个联系人");

                        // Choosing the second sheet reloads the table and the two column lists
                        // from that sheet's rows.
                        sheets->setCurrentIndex(1);
                        EXPECT_EQ(table->rowCount(), 4);
                        EXPECT_EQ(table->columnCount(), 2);
                        EXPECT_EQ(table->item(1, 0)->text(), QString::fromUtf8("王五"));
                        // Once a header is found, each column is listed with its letter and its
                        // header word. With two columns, the number list has two entries.
                        EXPECT_EQ(names->currentText(), QString::fromUtf8("A (姓名)"));
                        EXPECT_EQ(numbers->currentText(), QString::fromUtf8("B (手机)"));
                        EXPECT_EQ(numbers->count(), 2);
                        EXPECT_TRUE(header->isChecked());
                        EXPECT_EQ(lineOf(dialog), "将写入 3 个联系人");
                        header->click();
                        // Without the header, the header row becomes a fourth contact with a
                        // flagged number. The second click below restores the header before OK.
                        EXPECT_EQ(lineOf(dialog), "将写入 4 个联系人，1 行有问题");
                        header->click();
                        QTest::mouseClick(control<QPushButton>(dialog, "按钮_确定"), Qt::LeftButton);
                    });
    EXPECT_EQ(shownKinds(),
              (std::vector{DialogKind::OpenFile, DialogKind::ImportPreview, DialogKind::Message}));
    EXPECT_EQ(converted(),
              (std::vector<Contact>{
                  {gbk("王五"), "15012345678"}, {gbk("赵六"), "15112345678"}, {gbk("孙七"), "15212345678"}}));
}

TEST_F(ColumnPreview, AWorkbookAsksOnlyWhenTheSheetItOpensOnLeavesADoubt) {
    const sheet_files::XlsxTab clear{"名单", "", "worksheet", rowsXml(kClearRows)};
    const sheet_files::XlsxTab other{"其他", "", "worksheet", rowsXml(kUnclearRows)};
    const sheet_files::XlsxTab empty{"空白", "", "worksheet", rowsXml({})};
    const struct {
        const char* what;
        std::vector<sheet_files::XlsxTab> tabs;
        bool asks;
        // The contacts are checked only when no preview comes up and the list is not empty.
        std::vector<Contact> contacts;  // when the preview's choice is taken as it is
    } cases[] = {
        {"clear columns on the opening sheet",
         {clear, other},
         false,
         {{gbk("王五"), "15012345678"}, {gbk("赵六"), "15112345678"}, {gbk("孙七"), "15212345678"}}},
        {"an empty opening sheet beside a list", {empty, other}, true, {}},
        {"an empty sheet alone", {empty}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the queued action left over from a case that never asks would run in the
        // next case's preview.
        ui::testing::scriptDialogs();  // a fresh script: an action not taken must not reach the next case
        bool asked = false;
        convertWorkbook(c.tabs, {}, [&](QWidget* dialog) {
            asked = true;
            auto* sheets = control<QComboBox>(dialog, "组合框_工作表");
            EXPECT_EQ(sheets->currentIndex(), 0);
            // The opening sheet is empty, so the preview first offers nothing to write.
            EXPECT_EQ(lineOf(dialog), "将写入 0 个联系人");
            // Index 1 is the sheet of unclear rows, so its two contacts take the names in column
            // D.
            sheets->setCurrentIndex(1);
            EXPECT_EQ(lineOf(dialog), "将写入 2 个联系人");
            QTest::mouseClick(control<QPushButton>(dialog, "按钮_确定"), Qt::LeftButton);
        });
        EXPECT_EQ(asked, c.asks);
        // The preview converts the sheet chosen in it. A single empty sheet converts nothing and
        // leaves "old" in the code box.
        if (c.asks) {
            EXPECT_EQ(converted(),
                      (std::vector<Contact>{{gbk("张三"), "13800138000"}, {gbk("李四"), "13912345678"}}));
        } else if (!c.contacts.empty()) {
            EXPECT_EQ(converted(), c.contacts);
        } else {
            EXPECT_EQ(window_.编辑框_vcf代码区->text(), "old");
        }
    }
}

TEST_F(ColumnPreview, TheSheetListComesFirstInTabOrderWhenShown) {
    convertWorkbook({{"名单一", "", "worksheet", rowsXml(kUnclearRows)},
                     {"名单二", "", "worksheet", rowsXml(kClearRows)}},
                    {}, [](QWidget* dialog) {
                        // When a workbook has more than one visible sheet, the sheet list comes
                        // between the table and the name column list in tab order.
                        const char* order[] = {"表格_预览", "组合框_工作表", "组合框_姓名列",
                                               "组合框_手机号列", "选择框_第一行是标题"};
                        QWidget* previous = nullptr;
                        for (const char* name : order) {
                            QWidget* widget = control<QWidget>(dialog, name);
                            ASSERT_NE(widget, nullptr);
                            EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
                            if (previous) {
                                EXPECT_EQ(nextTabStop(dialog, previous), widget) << name;
                            }
                            previous = widget;
                        }
                        // The sheet list's name for a screen reader, which is also checked against
                        // the order above.
                        EXPECT_EQ(control<QComboBox>(dialog, "组合框_工作表")->accessibleName(),
                                  QString::fromUtf8("工作表"));
                    });
}

}  // namespace
}  // namespace quenlo::app
