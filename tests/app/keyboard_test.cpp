/*
 * Checks the shown main window's keyboard and mouse behaviour: the Tab order and its wrapping,
 * Enter, Space and Esc, close requests, text-change events, press handlers, and focus coming back
 * when the window is active again. Before each test, the ShownWindow fixture shows the window and
 * waits until it is active. That way QApplication::focusWidget() is the control that gets the
 * simulated keys, and press() always sends to it. countClicks() puts a counting handler on each of
 * the twelve picture buttons, so a test calls it before acting and compares clicks afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "gbk.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

using testing::widgetNamed;

// The focusable controls in Tab order.
const char* const kTabOrder[] = {
    "编辑框_姓名",       "编辑框_手机号",   "编辑框_vcf代码区", "按钮_清空姓名",   "按钮_清空手机号",
    "按钮_导出VCF",      "按钮_生成VCF",    "按钮_清空所有",    "按钮_VCF转CSV",   "按钮_CSV转VCF",
    "按钮_使用随机姓名", "按钮_号码去重复", "按钮_安全退出",    "编辑框_号码数量", "按钮_查看CSV标准格式",
    "组合框_导出格式",   "按钮_访问官网",
};

class ShownWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        window.window().show();
        // The assertion stops the test if activation never comes, instead of letting every key go
        // to a null widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    }

    QWidget* top() { return window.window().widget(); }
    // Gives an empty name when nothing has focus, so a failed comparison shows that rather than
    // dereferencing null.
    QString focused() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }

    // Counts the clicks of every picture button.
    int countClicks() {
        // Installs the handlers and returns the clicks counted so far, which the caller keeps as
        // its baseline.
        for (ui::PictureButton* b :
             {window.按钮_访问官网, window.按钮_查看CSV标准格式, window.按钮_安全退出, window.按钮_号码去重复,
              window.按钮_使用随机姓名, window.按钮_CSV转VCF, window.按钮_VCF转CSV, window.按钮_清空所有,
              window.按钮_生成VCF, window.按钮_导出VCF, window.按钮_清空手机号, window.按钮_清空姓名})
            b->onClick([this] { ++clicks; });
        return clicks;
    }

    MainWindow window;
    int clicks = 0;
};

TEST_F(ShownWindow, FocusStartsInTheNameBox) {
    EXPECT_EQ(focused(), QString::fromUtf8("编辑框_姓名"));
}

// Uses no fixture: open() alone must show and activate the window and put the focus in the name
// box, neither minimized nor maximized.
TEST(OpenedWindow, OpeningShowsTheWindowWithTheFocusInTheNameBox) {
    MainWindow window;
    EXPECT_FALSE(window.window().isOpen());
    window.open();
    EXPECT_TRUE(window.window().isOpen());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.window().widget()));
    EXPECT_EQ(QApplication::focusWidget(), widgetNamed(window, "编辑框_姓名"));
    EXPECT_FALSE(window.window().widget()->isMinimized());
    EXPECT_FALSE(window.window().widget()->isMaximized());
}

TEST_F(ShownWindow, TabAndShiftTabFollowTheOrderAndWrapAround) {
    std::vector<QString> forward;
    // Records the focus before each of the 18 Tabs: the 17 controls, then the first again, which
    // proves Tab wraps from 按钮_访问官网 to 编辑框_姓名. The last Tab leaves the focus on 编辑框_手机号.
    for (std::size_t i = 0; i <= std::size(kTabOrder); ++i) {
        forward.push_back(focused());
        press(Qt::Key_Tab);
    }
    std::vector<QString> expected;
    for (const char* name : kTabOrder)
        expected.push_back(QString::fromUtf8(name));
    expected.push_back(QString::fromUtf8(kTabOrder[0]));
    EXPECT_EQ(forward, expected);

    // Now one past the start again; Shift+Tab walks back over the start to the last control.
    std::vector<QString> backward;
    // From 编辑框_手机号, three Shift+Tabs reach 编辑框_姓名, then wrap to 按钮_访问官网, then 组合框_导出格式.
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(focused());
    }
    EXPECT_EQ(backward,
              (std::vector<QString>{QString::fromUtf8("编辑框_姓名"), QString::fromUtf8("按钮_访问官网"),
                                    QString::fromUtf8("组合框_导出格式")}));
}

TEST_F(ShownWindow, ADisabledControlIsSkipped) {
    // From the name box, Tab passes over the disabled phone box straight to the code box.
    window.编辑框_手机号->setEnabled(false);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QString::fromUtf8("编辑框_vcf代码区"));
}

TEST_F(ShownWindow, TabLeavesAMultiLineBoxWithoutTypingIntoIt) {
    window.编辑框_vcf代码区->setFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QString::fromUtf8("按钮_清空姓名"));
    EXPECT_EQ(window.编辑框_vcf代码区->text(), "");
}

// Return and the keypad's Enter both add CRLF in each multi-line box: typing "ab", Return, "c",
// Enter gives "ab\r\nc\r\n" with the focus unchanged.
TEST_F(ShownWindow, EnterBreaksTheLineInAMultiLineBoxAndDoesNothingElseAnywhere) {
    const int before = countClicks();
    for (ui::EditBox* box : {window.编辑框_姓名, window.编辑框_手机号, window.编辑框_vcf代码区}) {
        SCOPED_TRACE(box->name());
        box->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "c");
        press(Qt::Key_Enter);
        EXPECT_EQ(box->text(), "ab\r\nc\r\n");
        EXPECT_EQ(focused(), QString::fromUtf8(box->name().c_str()));
    }

    // In the single-line count box, neither key changes the text or moves the focus.
    window.编辑框_号码数量->setFocus();
    const std::string count = window.编辑框_号码数量->text();
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    EXPECT_EQ(focused(), QString::fromUtf8("编辑框_号码数量"));
    EXPECT_EQ(window.编辑框_号码数量->text(), count);

    window.按钮_导出VCF->setFocus();
    // On a button, Return does not click, so clicks still equals the baseline.
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), QString::fromUtf8("按钮_导出VCF"));
    EXPECT_EQ(clicks, before);
}

TEST_F(ShownWindow, SpaceClicksTheFocusedButton) {
    // clicks starts at 0, so one Space on 按钮_生成VCF must make exactly 1.
    countClicks();
    window.按钮_生成VCF->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ShownWindow, EscAsksToCloseAndARefusalKeepsEverything) {
    int requests = 0;
    bool allow = false;
    // Each Esc or close attempt calls this handler; returning false keeps the window open.
    window.window().onCloseRequest([&] {
        ++requests;
        return allow;
    });
    window.编辑框_姓名->setText(gbk("张三\r\n李四"));
    window.编辑框_手机号->setText("13800000000\r\n13900000000");
    window.编辑框_手机号->setFocus();

    press(Qt::Key_Escape);
    // The request may arrive through the event loop, hence the QTRY wait. The short qWait then
    // gives a late close the time to happen before the window is checked as still open.
    QTRY_COMPARE(requests, 1);
    QTest::qWait(20);
    EXPECT_TRUE(window.window().isOpen());
    EXPECT_EQ(window.编辑框_姓名->text(), gbk("张三\r\n李四"));
    EXPECT_EQ(window.编辑框_手机号->text(), "13800000000\r\n13900000000");
    EXPECT_EQ(focused(), QString::fromUtf8("编辑框_手机号"));

    // From a button and from the single-line box too; this time the handler lets it go.
    window.按钮_清空所有->setFocus();
    press(Qt::Key_Escape);
    QTRY_COMPARE(requests, 2);
    window.编辑框_号码数量->setFocus();
    // Only the third request is allowed, so only that Esc closes the window.
    allow = true;
    press(Qt::Key_Escape);
    QTRY_COMPARE(requests, 3);
    QTRY_VERIFY(!window.window().isOpen());
}

TEST_F(ShownWindow, TheCloseBoxSendsTheSameRequest) {
    int requests = 0;
    window.window().onCloseRequest([&] {
        ++requests;
        return false;
    });
    // QWidget::close goes through the close-request handler. window().close() below does not, so
    // the count stays 1 and the window closes.
    top()->close();  // what the close box and the system menu do
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(window.window().isOpen());
    window.window().close();  // closing from a command asks nobody
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(window.window().isOpen());
}

TEST_F(ShownWindow, EachSetTextAndEachTypedCharacterRaisesOneTextChanged) {
    int changes = 0;
    window.编辑框_手机号->onTextChanged([&] { ++changes; });
    // Each setText raises one change, including setting the text to empty.
    window.编辑框_手机号->setText("13800000000\r\n13900000000");
    EXPECT_EQ(changes, 1);
    window.编辑框_手机号->setText("");
    EXPECT_EQ(changes, 2);

    window.编辑框_手机号->setFocus();
    QTest::keyClick(QApplication::focusWidget(), '1');
    EXPECT_EQ(changes, 3);
    // Return adds a line break as one change, and one Backspace removes the whole CRLF, leaving
    // "1" after five changes.
    press(Qt::Key_Return);
    EXPECT_EQ(changes, 4);
    press(Qt::Key_Backspace);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(window.编辑框_手机号->text(), "1");
}

TEST_F(ShownWindow, APressOnTheNoticeLabelDeliversItsPositionAndTheKeyState) {
    // Each press as "x,y keys", so a failure shows what arrived.
    std::vector<std::string> presses;
    // Positions are in the label's own coordinates. The key state the test expects is 3 for
    // Ctrl+Shift and 4 for Alt, and the right-button press must not reach the handler at all.
    window.透明标签_公告->onLeftButtonPress([&](int x, int y, int keys) {
        presses.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(keys));
        return true;
    });
    QWidget* label = widgetNamed(window, "透明标签_公告");
    QTest::mousePress(label, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(25, 7));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(25, 7));
    QTest::mousePress(label, Qt::LeftButton, Qt::AltModifier, QPoint(0, 32));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::AltModifier, QPoint(0, 32));
    QTest::mousePress(label, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));  // not the left button
    QTest::mouseRelease(label, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(presses, (std::vector<std::string>{"25,7 3", "0,32 4"}));
}

TEST_F(ShownWindow, APressOnTheNumberGroupReachesItsHandler) {
    // Starts at -1 so that a handler never called fails visibly; Ctrl alone is expected to give 1.
    int keyState = -1;
    window.分组框2->onLeftButtonPress([&](int, int, int keys) {
        keyState = keys;
        return true;
    });
    QTest::mouseClick(widgetNamed(window, "分组框2"), Qt::LeftButton, Qt::ControlModifier, QPoint(2, 470));
    EXPECT_EQ(keyState, 1);
}

TEST_F(ShownWindow, TheControlThatHadTheFocusGetsItBackWhenTheWindowIsActiveAgain) {
    window.按钮_导出VCF->setFocus();
    // Another top-level window takes the activation and the focus. Reactivating the main window
    // must give the focus back to 按钮_导出VCF.
    QWidget other;
    other.setWindowTitle("another program");
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(window.按钮_导出VCF->hasFocus());

    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    EXPECT_EQ(focused(), QString::fromUtf8("按钮_导出VCF"));
}

}  // namespace
}  // namespace quenlo::app
