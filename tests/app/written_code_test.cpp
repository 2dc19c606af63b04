// What the code box shows is what export writes: a change of target writes the records again,
// generation reports the lines it wrote from doubtful input, and a refusal says where the lists
// part ways.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/export_target.h"
#include "app/settings.h"
#include "app/window_fixture.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using testing::widgetNamed;
using ui::MessageAnswer;

using testing::shownTexts;

// The second name holds a character outside the Basic Multilingual Plane and a ';', so each
// target's encoding and escaping show in the records.
const std::vector<Contact> kContacts = {{gbk("张三"), "13800000001"}, {gbk("𠮷田;x"), "13800000002"}};

// The code box's text (code page 936) for the records of kContacts written for `target`.
std::string codeFor(VcardTarget target) {
    // formatVcfCode gives the bytes that export writes. For a target that writes UTF-8, those
    // bytes are turned into code page 936 to match what the box holds; other targets' records are
    // compared as they are.
    const std::string records = formatVcfCode(kContacts, target);
    return writesUtf8(target) ? codepage::utf8ToGbk(records) : records;
}

class WrittenCode : public testing::ScratchWindowTest {
  protected:
    // Looked up by object name on each call rather than kept, so it works with the window made in
    // SetUp.
    QComboBox* list() { return qobject_cast<QComboBox*>(widgetNamed(*window_, "组合框_导出格式")); }

    // As the user chooses: arrow keys on the closed list.
    void choose(int index) {
        // Each arrow key moves one item and so makes one change of target: starting from 0,
        // choose(2) passes through 1 on its way.
        while (list()->currentIndex() < index)
            QTest::keyClick(list(), Qt::Key_Down);
        while (list()->currentIndex() > index)
            QTest::keyClick(list(), Qt::Key_Up);
    }

    // The two lists match kContacts line for line. The dialogs that generation shows are cleared,
    // so later checks see only what follows.
    void generate() {
        window_->编辑框_姓名->setText(gbk("张三\r\n𠮷田;x"));
        window_->编辑框_手机号->setText("13800000001\r\n13800000002");
        window_->按钮_生成VCF->click();
        ui::testing::clearShownDialogs();
    }

    std::string code() const { return window_->编辑框_vcf代码区->text(); }

    // Made once the stored settings are gone, so that every test starts from the default target.
    void SetUp() override {
        ScratchWindowTest::SetUp();
        window_.emplace();
    }

    std::optional<MainWindow> window_;
};

TEST_F(WrittenCode, AChangeOfTargetWritesTheGeneratedRecordsAgainWithoutAWord) {
    generate();
    ASSERT_EQ(code(), codeFor(VcardTarget::Vcard21));
    const VcardTarget order[] = {VcardTarget::Vcard30, VcardTarget::Vcard21WithoutBirthday,
                                 VcardTarget::Vcard21, VcardTarget::Vcard30};
    // The list's items in order are 0 for Vcard21, 1 for Vcard21WithoutBirthday and 2 for Vcard30.
    // From 0, the steps 2, 1, 0, 2 visit each target and come back, matching `order`.
    const int index[] = {2, 1, 0, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        choose(index[i]);
        EXPECT_EQ(code(), codeFor(order[i]));
    }
    // A change of target over records that were generated and not edited asks nothing.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});

    const fs::path file = folder_ / "out.vcf";
    // The next file dialog answers with this path, so the export click writes there.
    ui::testing::setNextFile(file);
    window_->按钮_导出VCF->click();
    // The file holds formatVcfCode's bytes as they are, UTF-8 for Vcard30, not the code page 936
    // text of the box.
    EXPECT_EQ(file_io::readFile(file).value_or(""), formatVcfCode(kContacts, VcardTarget::Vcard30));
}

TEST_F(WrittenCode, RecordsFromACsvFileAreWrittenAgainToo) {
    const fs::path csv = folder_ / "in.csv";
    // A CSV conversion fills the box as generation does, so its records count as generated too.
    ASSERT_TRUE(file_io::writeFileAtomically(
        csv,
        "Name, Phone Number\r\n" + gbk("张三") + ",13800000001\r\n" + gbk("𠮷田;x") + ",13800000002\r\n"));
    ui::testing::setNextFile(csv);
    window_->按钮_CSV转VCF->click();
    ASSERT_EQ(code(), codeFor(VcardTarget::Vcard21));
    choose(2);
    EXPECT_EQ(code(), codeFor(VcardTarget::Vcard30));
}

TEST_F(WrittenCode, EditedRecordsAreReplacedOnlyWhenTheUserAgrees) {
    generate();
    auto* box = qobject_cast<QPlainTextEdit*>(widgetNamed(*window_, "编辑框_vcf代码区"));
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    // Typing at the end marks the records as edited, so a change of target now has to ask.
    QTest::keyClicks(box, "NOTE");
    const std::string edited = code();

    // The answer is set before the key press, because the key press opens the question.
    ui::testing::setNextAnswer(MessageAnswer::No);
    // End on the closed list jumps straight to the last item, index 2 (Vcard30), in a single
    // change.
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"更改导出格式将重新生成VCF代码，是否继续？"});
    EXPECT_EQ(code(), edited);
    // With No, the list, the window's target and the stored setting all stay at Vcard21, and the
    // edit stays in the box.
    EXPECT_EQ(list()->currentIndex(), 0) << "the list goes back";
    EXPECT_EQ(window_->exportTarget(), VcardTarget::Vcard21);
    EXPECT_EQ(settings::exportTarget(), VcardTarget::Vcard21);

    // Cleared so that the second question is the only text seen.
    ui::testing::clearShownDialogs();
    ui::testing::setNextAnswer(MessageAnswer::Yes);
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"更改导出格式将重新生成VCF代码，是否继续？"});
    EXPECT_EQ(code(), codeFor(VcardTarget::Vcard30));
    EXPECT_EQ(settings::exportTarget(), VcardTarget::Vcard30);
}

TEST_F(WrittenCode, CodeTypedByTheUserIsLeftAsItIs) {
    // Code set straight into the box was never generated, so a change of target neither asks nor
    // rewrites it.
    window_->编辑框_vcf代码区->setText("BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\nEND:VCARD");
    choose(2);
    EXPECT_EQ(code(), "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\nEND:VCARD");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
}

// ---- Export of a long box.

// Export reads the box off the window's thread, a few thousand paragraphs at a time: the bytes are
// those of the box as it stands, generated or edited since, for either kind of target. Typing goes
// through the keyboard, as the user's edits do.
TEST_F(WrittenCode, ExportWritesTheLongBoxAsItStandsEditedOrNot) {
    // 3000 contacts make a box longer than export reads at once, so it is read in several pieces.
    constexpr int kContactsInList = 3000;  // a box of several pieces
    std::vector<Contact> contacts;
    std::string names, numbers;
    for (int i = 0; i < kContactsInList; ++i) {
        contacts.push_back(
            {gbk(i % 2 ? "张三" : "𠮷田") + std::to_string(i), std::to_string(13800000000LL + i)});
        names += contacts.back().name + "\r\n";
        numbers += contacts.back().number + "\r\n";
    }
    window_->编辑框_姓名->setText(names);
    window_->编辑框_手机号->setText(numbers);
    window_->按钮_生成VCF->click();
    auto* code = qobject_cast<QPlainTextEdit*>(widgetNamed(*window_, "编辑框_vcf代码区"));
    // Answers the next file dialog with the path, exports, and reads the file back. A file that
    // cannot be read gives a text that matches no expected bytes.
    const auto exported = [&](const char* name) {
        const fs::path file = folder_ / name;
        ui::testing::setNextFile(file);
        window_->按钮_导出VCF->click();
        return file_io::readFile(file).value_or("<unreadable>");
    };

    const std::string records21 = formatVcfCode(contacts, VcardTarget::Vcard21);
    EXPECT_TRUE(exported("generated.vcf") == records21);  // a mismatch would print half a megabyte

    code->setFocus();
    // Ctrl+Home and Ctrl+End put the cursor at the very start and end, so X and Y land around the
    // whole records.
    QTest::keyClick(code, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(code, "X");
    QTest::keyClick(code, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(code, "Y");
    EXPECT_TRUE(exported("edited.vcf") == "X" + records21 + "Y");

    window_->按钮_生成VCF->click();  // generated again, so the change of target writes the records anew
    // Two arrow steps, through index 1, end at Vcard30. Neither step asks, because the records
    // were just generated.
    choose(2);
    ASSERT_EQ(window_->exportTarget(), VcardTarget::Vcard30);
    const std::string records30 = formatVcfCode(contacts, VcardTarget::Vcard30);
    EXPECT_TRUE(exported("generated30.vcf") == records30);
    // Only X is added this time, at the start, so the 3.0 records are checked edited at one end.
    QTest::keyClick(code, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(code, "X");
    EXPECT_TRUE(exported("edited30.vcf") == "X" + records30);
}

// ---- Generation's words.

struct GenerateCase {
    // One run of generation. `what` names it in the trace, `names` and `numbers` are turned into
    // code page 936 before they are set, and `dialogs` lists the texts expected in the order
    // shown.
    const char* what;
    const char* names;
    const char* numbers;
    std::vector<std::string> dialogs;
};

const GenerateCase kGenerateCases[] = {
    {"clean lists: the success alone", "A\r\nB", "13800000001\r\n13800000002", {"生成VCF代码成功！"}},
    {"trailing blank lines pair nothing differently",
     "A\r\nB\r\n\r\n",
     "13800000001\r\n13800000002\r\n",
     {"生成VCF代码成功！"}},
    {"marked numbers and a stray blank line are reported after the success",
     "A\r\nB\r\nC\r\nD",
     "1.38E+10\r\n12345\r\n\r\n13800000001\r\n13800000002",
     {"生成VCF代码成功！",
      "有 4 行需要检查：\r\n"
      "第 1 行：号码 1.38E+10：号码被表格软件改成了科学计数法，无法还原\r\n"
      "第 2 行：号码 12345：不是有效的电话号码，请检查位数和号段\r\n"
      "第 3 行：号码是空行，之后的姓名与号码错开配对\r\n"
      "第 5 行：姓名是空行，之后的姓名与号码错开配对"}},
    {"counts that differ: both counts and where the lists part",
     "A\r\nB\r\nC",
     "13800000001\r\n\r\n13800000003",
     {"姓名与手机号码数量要保持一致！\n姓名 3 个，手机号 2 个；第 2 行只有姓名"}},
    {"a number past the last name",
     "A",
     "13800000001\r\n13800000002",
     {"姓名与手机号码数量要保持一致！\n姓名 1 个，手机号 2 个；第 2 行只有手机号"}},
};

TEST_F(WrittenCode, GenerationSaysWhatToCheck) {
    // The same window serves every case. Shown dialogs are cleared before each click, so each case
    // sees only its own.
    for (const GenerateCase& c : kGenerateCases) {
        SCOPED_TRACE(c.what);
        window_->编辑框_姓名->setText(gbk(c.names));
        window_->编辑框_手机号->setText(gbk(c.numbers));
        ui::testing::clearShownDialogs();
        window_->按钮_生成VCF->click();
        EXPECT_EQ(shownTexts(), c.dialogs);
    }
}

TEST_F(WrittenCode, TheReportListsTenRowsAndCountsTheRest) {
    std::string names, numbers;
    // Twenty-five rows whose number 12345 is invalid, so every row is reported.
    for (int i = 0; i < 25; ++i) {
        names += "N\r\n";
        numbers += "12345\r\n";
    }
    window_->编辑框_姓名->setText(names);
    window_->编辑框_手机号->setText(numbers);
    window_->按钮_生成VCF->click();
    const std::vector<std::string> texts = shownTexts();
    // The first text is the success message and the second is the report.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].starts_with("有 25 行需要检查：\r\n第 1 行：")) << texts[1];
    EXPECT_NE(texts[1].find("第 10 行："), std::string::npos);
    EXPECT_EQ(texts[1].find("第 11 行："), std::string::npos);
    EXPECT_TRUE(texts[1].ends_with("……另有 15 行")) << texts[1];
}

// ---- The list's captions.

TEST_F(WrittenCode, TheListsCaptionsFitAndItsWholeTextsAreInTheTooltipAndDescription) {
    // Shown so that the layout gives the widgets their real geometry.
    window_->window().show();
    QComboBox* combo = list();
    const QWidget* label = widgetNamed(*window_, "标签_导出格式");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    // The order from top to bottom is the button, the caption, the list, then 标签1.
    EXPECT_LE(label->geometry().bottom(), combo->geometry().top()) << "the caption stands above the list";
    EXPECT_LT(widgetNamed(*window_, "按钮_查看CSV标准格式")->geometry().bottom(), label->geometry().top());
    EXPECT_LT(combo->geometry().bottom(), widgetNamed(*window_, "标签1")->geometry().top());

    const char* const whole[] = {"通用/安卓 (vCard 2.1)", "安卓 (vCard 2.1，不写生日)",
                                 "苹果/iCloud (vCard 3.0)"};
    for (int i = 0; i < combo->count(); ++i) {
        SCOPED_TRACE(i);
        choose(i);
        // The option is filled the way the closed, non-editable list paints itself, so the style
        // gives the rect the current caption is drawn in. The caption's text must fit within that
        // rect.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.currentText = combo->currentText();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->currentText()), field.width())
            << combo->currentText().toStdString();
        // The tooltip and the accessible description put a prefix before the whole text of the
        // current item. Each item's tooltip role holds that whole text alone, which the shown
        // caption may shorten.
        EXPECT_EQ(combo->toolTip().toStdString(), std::string("导出格式：") + whole[i]);
        EXPECT_EQ(combo->accessibleDescription().toStdString(), std::string("导出格式：") + whole[i]);
        EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString().toStdString(), whole[i]);
    }
}

}  // namespace
}  // namespace quenlo::app
