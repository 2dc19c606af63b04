/*
 * Checks the window's message boxes and file dialogs in two ways. The ScriptedDialogs fixture
 * turns scripting on before it builds a window with one file-dialog control, and turns it off
 * after each test. While scripting is on, each dialog is logged and takes a queued answer instead
 * of appearing. RealDialogs lets the real Qt dialogs open and answers each one from a zero-delay
 * timer once its modal loop is running. The filter test needs neither fixture, only the conversion
 * of the filter text.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "gbk.h"
#include "platform/codepage.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "qt_application.h"
#include "scratch_folder.h"

namespace quenlo::ui {
namespace {

class ScriptedDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scripting starts before anything can show a dialog. Calling it also empties the log and
        // the queued answers, as AnswersOfOneSortAreNotTakenByTheOther relies on.
        testing::scriptDialogs();
        window.build(std::vector<ControlSpec>{{"通用对话框1", Kind::FileDialog, "", {}, ""}});
    }
    void TearDown() override { testing::stopScriptingDialogs(); }

    // The name must match the control spec built in SetUp.
    FileDialog& dialog() { return window.control<FileDialog>("通用对话框1"); }

    Window window;
};

TEST(FileDialogFilter, TheSystemsFilterTextBecomesThePlatformsList) {
    // Each description|pattern pair gives one entry. Patterns joined by ';' are listed with spaces
    // inside added parentheses, so 通讯录|*.vcf;*.csv gives 通讯录 (*.vcf *.csv). A description that
    // already names its pattern is kept as it is, a trailing '|' adds nothing, and empty text
    // gives an empty list.
    struct Case {
        const char* filter;
        std::vector<std::string> platform;
    } cases[] = {
        {"VCF文件(*.vcf)|*.vcf", {"VCF文件(*.vcf)"}},
        {"CSV文件(*.csv)|*.csv", {"CSV文件(*.csv)"}},
        {"通讯录|*.vcf;*.csv|所有文件(*.*)|*.*", {"通讯录 (*.vcf *.csv)", "所有文件(*.*)"}},
        {"文本|*.txt|", {"文本 (*.txt)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // gbk turns the UTF-8 literal into code page 936 bytes, the form the window is given.
        EXPECT_EQ(testing::platformFilters(gbk(c.filter)), c.platform);
    }
}

TEST_F(ScriptedDialogs, MessageBoxesTakeTheNextAnswerAndAreLogged) {
    // Only one answer is queued. The Yes/No question takes it and the Ok box needs none, so the
    // queue ends empty.
    testing::setNextAnswer(MessageAnswer::Yes);
    EXPECT_EQ(window.showMessage(gbk("提示"), gbk("将生成随机字母替换现有姓名，是否继续？"),
                                 MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_EQ(
        window.showMessage(gbk("提示"), gbk("去重复成功！"), MessageIcon::Information, MessageButtons::Ok),
        MessageAnswer::Ok);

    const auto& shown = testing::shownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, testing::DialogKind::Message);
    EXPECT_EQ(shown[0].title, gbk("提示"));
    EXPECT_EQ(shown[0].text, gbk("将生成随机字母替换现有姓名，是否继续？"));
    EXPECT_EQ(shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown[1].text, gbk("去重复成功！"));
    EXPECT_EQ(shown[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(testing::unusedAnswers(), 0);
}

TEST_F(ScriptedDialogs, WithoutAScriptedAnswerAQuestionIsAnsweredNo) {
    // With nothing queued, the question is answered No and the open dialog returns nullopt, as a
    // cancel would. Both dialogs are still logged, and the file dialog's entry keeps the raw
    // filter text.
    EXPECT_EQ(
        window.showMessage(gbk("提示"), gbk("是否继续？"), MessageIcon::Question, MessageButtons::YesNo),
        MessageAnswer::No);
    EXPECT_EQ(dialog().ask(FileDialogMode::Open, gbk("CSV文件(*.csv)|*.csv")), std::nullopt);
    ASSERT_EQ(testing::shownDialogs().size(), 2u);
    EXPECT_EQ(testing::shownDialogs()[1].kind, testing::DialogKind::OpenFile);
    EXPECT_EQ(testing::shownDialogs()[1].text, gbk("CSV文件(*.csv)|*.csv"));
}

TEST_F(ScriptedDialogs, ASaveDialogAddsTheExtensionToANameTypedWithoutOne) {
    const std::filesystem::path folder = "/tmp/通讯录";
    // Only Save with a concrete pattern adds the extension, and only when the typed name has none.
    // 我的 becomes 我的.vcf, while 备份.txt keeps its own extension even though the filter is VCF. The
    // *.* filter adds nothing, and Open returns the name as typed.
    struct Case {
        FileDialogMode mode;
        const char* filter;
        std::filesystem::path typed;
        std::filesystem::path returned;
    } cases[] = {
        {FileDialogMode::Save, "VCF文件(*.vcf)|*.vcf", folder / "我的", folder / "我的.vcf"},
        {FileDialogMode::Save, "VCF文件(*.vcf)|*.vcf", folder / "我的.vcf", folder / "我的.vcf"},
        {FileDialogMode::Save, "VCF文件(*.vcf)|*.vcf", folder / "备份.txt", folder / "备份.txt"},
        {FileDialogMode::Save, "CSV文件(*.csv)|*.csv", folder / "导出", folder / "导出.csv"},
        {FileDialogMode::Save, "所有文件|*.*", folder / "导出", folder / "导出"},
        {FileDialogMode::Open, "CSV文件(*.csv)|*.csv", folder / "导出", folder / "导出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.string());
        // Each file answer is queued just before the ask that takes it.
        testing::setNextFile(c.typed);
        EXPECT_EQ(dialog().ask(c.mode, gbk(c.filter)), c.returned);
    }
    // A queued nullopt makes the next file dialog return nullopt, and the dialog is still logged
    // as a save dialog.
    testing::setNextFile(std::nullopt);
    EXPECT_EQ(dialog().ask(FileDialogMode::Save, gbk("VCF文件(*.vcf)|*.vcf")), std::nullopt);
    EXPECT_EQ(testing::shownDialogs().back().kind, testing::DialogKind::SaveFile);
}

TEST_F(ScriptedDialogs, AnswersOfOneSortAreNotTakenByTheOther) {
    // Message boxes take only message answers, so this file answer stays queued and is counted as
    // unused.
    testing::setNextFile("/tmp/a.vcf");
    EXPECT_EQ(
        window.showMessage(gbk("提示"), gbk("保存成功！"), MessageIcon::Information, MessageButtons::Ok),
        MessageAnswer::Ok);
    EXPECT_EQ(testing::unusedAnswers(), 1);
    testing::scriptDialogs();
    EXPECT_EQ(testing::unusedAnswers(), 0);
    EXPECT_TRUE(testing::shownDialogs().empty());
}

// The real dialogs, answered by the test as soon as they are up.
class RealDialogs : public ::testing::Test {
  protected:
    // Runs `answer` on the dialog of type T once it is the active modal window.
    template <class T, class F>
    void whenShown(F answer) {
        // A zero-delay shot runs only once control is back in an event loop, here the dialog's
        // modal loop started by the call that follows. At that point activeModalWidget is the
        // dialog. The lambda copies answer, whose reference captures stay valid because the
        // showing call blocks until the dialog closes.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(dialog);
        });
    }
    Window window;
};

TEST_F(RealDialogs, MessageTextIsShownAsPlainTextNeverAsMarkup) {
    const std::string markup = "<a href=\"file:///bin/sh\">x</a>";
    QString shownText;
    // Starting at AutoText means the check only passes if the box itself sets PlainText.
    Qt::TextFormat shownFormat = Qt::AutoText;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        shownFormat = box->textFormat();
        box->accept();
    });
    // Plain ASCII has the same bytes in code page 936, so no gbk conversion is needed.
    window.showMessage(gbk("提示"), markup, MessageIcon::Information, MessageButtons::Ok);
    EXPECT_EQ(shownText.toStdString(), markup);
    EXPECT_EQ(shownFormat, Qt::PlainText);
}

// The buttons say what the window was given, whatever translations the machine has.
TEST_F(RealDialogs, ButtonsSayTheWindowsWordsAndGiveTheAnswer) {
    Words given;
    given.messageBox = {.ok = gbk("确定"), .yes = gbk("是"), .no = gbk("否")};
    window.setWords(given);
    QStringList words;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            words << button->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(
        window.showMessage(gbk("提示"), gbk("是否继续？"), MessageIcon::Question, MessageButtons::YesNo),
        MessageAnswer::Yes);
    // Sorting makes the check independent of the order the buttons are laid out in.
    words.sort();
    // The expected words are UTF-8 literals, so this also checks that the 936-encoded words were
    // decoded.
    EXPECT_EQ(words.join(',').toStdString(), QStringList({"否", "是"}).join(',').toStdString());
}

TEST_F(RealDialogs, SaveDialogAddsTheExtensionToANameTypedWithoutOne) {
    // This fixture builds nothing in setup, so the test adds its own file-dialog control.
    window.build(std::vector<ControlSpec>{{"通用对话框1", Kind::FileDialog, "", {}, ""}});
    const ScratchFolder scratch("dialogs");
    const std::filesystem::path& folder = scratch.path();
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(folder.string()));
        // Only Qt's widget-based dialog has a name field with this object name. A native dialog
        // has none and fails here.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromUtf8("通讯录"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto chosen =
        window.control<FileDialog>("通用对话框1").ask(FileDialogMode::Save, gbk("VCF文件(*.vcf)|*.vcf"));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->filename().string(), "通讯录.vcf");
}

}  // namespace
}  // namespace quenlo::ui
