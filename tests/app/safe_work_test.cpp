// The user's work in the boxes is not lost by one key or click: closing asks while something is
// unexported, and the commands that rewrite or empty boxes are one step for Ctrl+Z.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "formats/entries.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using ui::MessageAnswer;

// Boxes hold code page 936 text; comparisons are made in UTF-8.
std::string utf8(std::string_view gbkText) {
    return codepage::gbkToUtf8(gbkText);
}

using testing::shownTexts;

// The question every closing with unexported work is expected to show.
const char kQuestion[] = "有尚未导出的内容，确定退出吗？";

struct Boxes {
    std::string names;  // UTF-8
    std::string numbers;
    std::string code;
    bool operator==(const Boxes&) const = default;
};

void PrintTo(const Boxes& boxes, std::ostream* out) {
    *out << "{names \"" << boxes.names << "\", numbers \"" << boxes.numbers << "\", code \"" << boxes.code
         << "\"}";
}

class SafeWork : public testing::ScratchWindowTest {
  protected:
    // The base fixture's setup runs first. Exposure is required so that focus and key clicks reach
    // the boxes.
    void SetUp() override {
        ScratchWindowTest::SetUp();
        window_.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.window().widget()));
    }

    QPlainTextEdit* box(const char* name) {
        return qobject_cast<QPlainTextEdit*>(testing::widgetNamed(window_, name));
    }

    // Real key clicks make the change through the box's own editing, unlike setText in fill.
    void type(const char* name, const char* text) {
        box(name)->setFocus();
        QTest::keyClicks(box(name), QString::fromUtf8(text));
    }

    // A key pressed in a box, and what the window does about it once the key is handled.
    void press(const char* name, QKeySequence::StandardKey key) {
        box(name)->setFocus();
        QTest::keySequence(box(name), QKeySequence(key));
        // Runs what the window posted in reaction to the key before the test checks the boxes.
        QApplication::processEvents();
    }

    // Sets all three boxes from code, each converted into code page 936.
    void fill(const Boxes& boxes) {
        window_.编辑框_姓名->setText(gbk(boxes.names));
        window_.编辑框_手机号->setText(gbk(boxes.numbers));
        window_.编辑框_vcf代码区->setText(gbk(boxes.code));
    }

    Boxes boxes() const {
        return {utf8(window_.编辑框_姓名->text()), utf8(window_.编辑框_手机号->text()),
                utf8(window_.编辑框_vcf代码区->text())};
    }

    void exportTo(const fs::path& file) {
        // The next save dialog gets this file as its answer before the export button asks for one.
        ui::testing::setNextFile(file);
        window_.按钮_导出VCF->click();
    }

    MainWindow window_;
};

// ---- Closing.

enum class Way { Esc, CloseBox, SafeExit };

// before sets up the window. answers are queued for the message boxes in order; dialogs lists the
// texts expected; stillOpen is whether the window survives.
struct QuitCase {
    const char* what;
    std::function<void(SafeWork&)> before;
    Way way;
    std::vector<MessageAnswer> answers;
    std::vector<std::string> dialogs;
    bool stillOpen;
};

// Republishes protected helpers so the case lambdas, given a SafeWork&, can call them. The
// static_cast is valid because runCase passes a QuittingCase, which derives from Quitting.
class Quitting : public SafeWork {
  public:
    using SafeWork::fill;
    using SafeWork::type;
    using SafeWork::window_;
    void closeBy(Way way) {
        switch (way) {
            case Way::Esc:
                // Esc goes to the focused widget when there is one, as a real key press would, and
                // otherwise to the window.
                QTest::keyClick(
                    QApplication::focusWidget() ? QApplication::focusWidget() : window_.window().widget(),
                    Qt::Key_Escape);
                break;
            case Way::CloseBox:
                window_.window().widget()->close();
                break;
            case Way::SafeExit:
                QTest::mouseClick(testing::widgetNamed(window_, "按钮_安全退出"), Qt::LeftButton);
                break;
        }
        QTest::qWait(30);  // Esc is handled once the key press is over
        QApplication::processEvents();
    }

    // The dialog record is cleared after before runs, so only the dialogs shown while closing are
    // compared.
    void runCase(const QuitCase& c) {
        SCOPED_TRACE(c.what);
        c.before(*this);
        ui::testing::clearShownDialogs();
        for (MessageAnswer answer : c.answers)
            ui::testing::setNextAnswer(answer);
        closeBy(c.way);
        EXPECT_EQ(shownTexts(), c.dialogs);
        EXPECT_EQ(window_.window().isOpen(), c.stillOpen);
    }

    void generateAndExport() {
        type("编辑框_姓名", "Ann");
        type("编辑框_手机号", "13800000001");
        window_.按钮_生成VCF->click();
        exportTo(folder_ / "out.vcf");
    }
};

// Each case prepares the window, closes it one of three ways, and checks the questions shown and
// whether the window is still open.
const QuitCase kQuitCases[] = {
    {"an empty window closes by Esc at once", [](SafeWork&) {}, Way::Esc, {}, {}, false},
    {"an empty window closes by the close box at once", [](SafeWork&) {}, Way::CloseBox, {}, {}, false},
    {"typed names: Esc asks, Esc's answer keeps the window",
     [](SafeWork& t) { static_cast<Quitting&>(t).type("编辑框_姓名", "Zhang"); },
     Way::Esc,
     {},
     {kQuestion},
     true},
    {"typed numbers: the close box asks, yes closes",
     [](SafeWork& t) { static_cast<Quitting&>(t).type("编辑框_手机号", "13800000001"); },
     Way::CloseBox,
     {MessageAnswer::Yes},
     {kQuestion},
     false},
    {"typed code: 安全退出 asks, no keeps the window",
     [](SafeWork& t) { static_cast<Quitting&>(t).type("编辑框_vcf代码区", "BEGIN:VCARD"); },
     Way::SafeExit,
     {MessageAnswer::No},
     {kQuestion},
     true},
    {"generated and exported: 安全退出 closes at once",
     [](SafeWork& t) { static_cast<Quitting&>(t).generateAndExport(); },
     Way::SafeExit,
     {},
     {},
     false},
    {"a change after the export asks again",
     [](SafeWork& t) {
         auto& q = static_cast<Quitting&>(t);
         q.generateAndExport();
         q.type("编辑框_姓名", "x");
     },
     Way::Esc,
     {MessageAnswer::Yes},
     {kQuestion},
     false},
    {"generated but not exported asks",
     [](SafeWork& t) {
         auto& q = static_cast<Quitting&>(t);
         q.fill({"Ann", "13800000001", ""});
         q.window_.按钮_生成VCF->click();
     },
     Way::CloseBox,
     {MessageAnswer::No},
     {kQuestion},
     true},
    {"work cleared away leaves nothing to lose",
     [](SafeWork& t) {
         auto& q = static_cast<Quitting&>(t);
         q.type("编辑框_姓名", "Ann");
         q.window_.按钮_清空所有->click();
     },
     Way::Esc,
     {},
     {},
     false},
};

// Adds GetParam to Quitting, so TEST_P can take each QuitCase.
class QuittingCase : public Quitting, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuittingCase, AsksOnlyWhenUnexportedWorkWouldBeLost) {
    runCase(GetParam());
}

// Cases are named by index, since googletest names allow only letters, digits and underscores, and
// the case texts hold spaces.
INSTANTIATE_TEST_SUITE_P(Ways, QuittingCase, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

TEST_F(Quitting, AConversionIntoTheCodeBoxIsNoWorkToLose) {
    const fs::path csv = folder_ / "list.csv";
    // The header has a space after the comma; the conversion still fills the code box.
    ASSERT_TRUE(file_io::writeFileAtomically(csv, "Name, Phone Number\r\nAnn,13800000001\r\n"));
    ui::testing::setNextFile(csv);
    window_.按钮_CSV转VCF->click();
    ASSERT_NE(window_.编辑框_vcf代码区->text(), "");
    ui::testing::clearShownDialogs();

    // Although the code box now holds text, closing shows no question.
    closeBy(Way::Esc);

    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_FALSE(window_.window().isOpen());
}

// ---- Undo of the commands that rewrite the boxes.

using Button = ui::PictureButton* MainWindow::*;

// button is a member pointer to one of the window's buttons. undoIn names the box where Ctrl+Z is
// pressed.
struct UndoCase {
    const char* what;
    Button button;
    std::vector<MessageAnswer> answers;
    const char* undoIn;  // the box Ctrl+Z is pressed in
    Boxes before;
    Boxes after;  // empty names: random ones, checked by count
};

// Each command changes one or more boxes. 号码去重复 drops the duplicate number together with the name
// on its line, so B goes with the second 13800000001.
const UndoCase kUndoCases[] = {
    {"清空姓名", &MainWindow::按钮_清空姓名, {}, "编辑框_姓名", {"A\r\nB", "1", "c"}, {"", "1", "c"}},
    {"清空手机号",
     &MainWindow::按钮_清空手机号,
     {},
     "编辑框_手机号",
     {"A", "13800000001\r\n2", "c"},
     {"A", "", "c"}},
    {"清空所有, undone in the code box",
     &MainWindow::按钮_清空所有,
     {},
     "编辑框_vcf代码区",
     {"A", "13800000001", "BEGIN:VCARD"},
     {"", "", ""}},
    {"清空所有, undone in the names box",
     &MainWindow::按钮_清空所有,
     {},
     "编辑框_姓名",
     {"A", "13800000001", "BEGIN:VCARD"},
     {"", "", ""}},
    {"号码去重复 with names, undone in the names box",
     &MainWindow::按钮_号码去重复,
     {},
     "编辑框_姓名",
     {"A\r\nB\r\nC", "13800000001\r\n13800000001\r\n13800000002", "c"},
     {"A\r\nC", "13800000001\r\n13800000002", "c"}},
    {"号码去重复 without matching names",
     &MainWindow::按钮_号码去重复,
     {},
     "编辑框_手机号",
     {"A", "13800000001\r\n13800000001", "c"},
     {"A", "13800000001", "c"}},
    {"使用随机姓名",
     &MainWindow::按钮_使用随机姓名,
     {MessageAnswer::Yes},
     "编辑框_姓名",
     {"张三\r\n李四", "13800000001\r\n13800000002", "c"},
     {"", "13800000001\r\n13800000002", "c"}},
};

// For each case the command runs, and then one Ctrl+Z in a single box must restore every box and
// its count. One redo must bring the command's texts back.
TEST_F(SafeWork, EachRewritingCommandIsOneStepForUndoInEveryBoxItTouched) {
    for (const UndoCase& c : kUndoCases) {
        SCOPED_TRACE(c.what);
        fill(c.before);
        for (MessageAnswer answer : c.answers)
            ui::testing::setNextAnswer(answer);

        (window_.*c.button)->click();
        const Boxes done = boxes();
        // Random names cannot be predicted, so this case only checks that the names changed and
        // the other two boxes are as expected.
        if (c.after.names.empty() && !c.before.names.empty() && c.button == &MainWindow::按钮_使用随机姓名) {
            EXPECT_NE(done.names, c.before.names);
            EXPECT_EQ(done.numbers, c.after.numbers);
            EXPECT_EQ(done.code, c.after.code);
        } else {
            EXPECT_EQ(done, c.after);
        }

        press(c.undoIn, QKeySequence::Undo);
        EXPECT_EQ(boxes(), c.before);
        // The count after undo must match the count of the restored numbers.
        EXPECT_EQ(window_.编辑框_号码数量->text(), std::to_string(countEntries(gbk(c.before.numbers))));

        press(c.undoIn, QKeySequence::Redo);
        EXPECT_EQ(boxes(), done) << "redo puts the command's texts back";
    }
}

TEST_F(SafeWork, AnEditAfterTheCommandEndsTheLinkBetweenTheBoxes) {
    fill({"A", "13800000001", "code"});
    window_.按钮_清空所有->click();
    // Typing after the command ends its link between the three boxes.
    type("编辑框_姓名", "Z");

    press("编辑框_姓名", QKeySequence::Undo);  // takes back the Z
    EXPECT_EQ(boxes(), (Boxes{"", "", ""}));
    press("编辑框_姓名", QKeySequence::Undo);  // the clear, in this box
    // The second undo restores only the names box; the numbers and code boxes stay empty.
    EXPECT_EQ(boxes(), (Boxes{"A", "", ""})) << "the other boxes keep their own history";
}

}  // namespace
}  // namespace quenlo::app
