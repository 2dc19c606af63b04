// The numbers box's marks, tooltips and context-menu commands, through the real window offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <string>
#include <vector>

#include "app/number_marks.h"
#include "app/window_fixture.h"
#include "gbk.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

using testing::widgetNamed;

// Each test gets a new MainWindow and helpers that check the numbers box only as a user would meet
// it: by the pixels it draws, the tooltip a help event brings up, and the context menu it opens.
class NumberBox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window must be exposed before the tests run, because lineMarkedOnScreen grabs the
        // viewport's drawn pixels.
        window.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window().widget()));
        // qobject_cast gives null when the named widget is not a QPlainTextEdit. The ASSERT then
        // ends the test before any helper dereferences box.
        box = qobject_cast<QPlainTextEdit*>(widgetNamed(window, "编辑框_手机号"));
        ASSERT_NE(box, nullptr);
    }

    // The middle of the n-th line, in the viewport's coordinates.
    QPoint lineCentre(int n) {
        // A cursor at the start of block n gives a thin rectangle at the left edge of that line.
        // Moving 10 pixels right puts the point on the line's first characters. For example, a
        // rect at left 4, spanning y 20 to 36, gives the point (14, 28).
        const QRect cursor = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(n)));
        return {cursor.left() + 10, cursor.center().y()};
    }

    // Whether the n-th line, as drawn, has red under it: the wave sits between the line's baseline
    // and the next line's top.
    bool lineMarkedOnScreen(int n) {
        // The grabbed image is in device pixels while cursorRect is in logical ones. Each
        // coordinate is therefore scaled by the ratio: at ratio 2, logical (3, 10) reads image
        // pixel (6, 20).
        const QImage image = box->viewport()->grab().toImage();
        const QRect cursor = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(n)));
        const qreal ratio = image.devicePixelRatio();
        // The scan covers two pixels past the cursor rect's bottom, across the full viewport
        // width, so a wave drawn just under the baseline is still found.
        for (int y = cursor.top(); y <= cursor.bottom() + 2; ++y) {
            for (int x = 0; x < box->viewport()->width(); ++x) {
                const QColor c = image.pixelColor(int(x * ratio), int(y * ratio));
                // Only strongly red pixels count, so black text and a white background never
                // match. One matching pixel anywhere in the band is enough.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
            }
        }
        return false;
    }

    // The tooltip the n-th line shows, or nothing when it asks for none.
    std::string toolTipOf(int n) {
        // An earlier tip is hidden first, so QToolTip::text() reflects only this line's help
        // event.
        QToolTip::hideText();
        const QPoint at = lineCentre(n);
        // The event is sent synchronously to the viewport. An accepted event means the box showed
        // a tip; an ignored one yields an empty string, which the tests compare with "".
        QHelpEvent help(QEvent::ToolTip, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &help);
        return help.isAccepted() ? QToolTip::text().toStdString() : std::string();
    }

    // The captions of the context menu the box shows at its first line; closes it again.
    std::vector<std::string> contextMenu(QAction** tidy = nullptr, QAction** next = nullptr) {
        // Captions come back in menu order. An out-parameter is written only when its caption is
        // found, so a missing command leaves it null for the caller's ASSERT_NE.
        const QPoint at = lineCentre(0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QApplication::sendEvent(box->viewport(), &event);
        // After sendEvent returns, the menu is looked up as the active popup; when none is open,
        // the captions come back empty.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        std::vector<std::string> captions;
        if (!menu) return captions;
        for (QAction* action : menu->actions()) {
            captions.push_back(action->text().toStdString());
            if (tidy && action->text() == QString::fromUtf8("整理号码格式")) *tidy = action;
            if (next && action->text() == QString::fromUtf8("选中可疑号码")) *next = action;
        }
        // The menu is closed so the next lookup of the active popup cannot find this one.
        menu->close();
        return captions;
    }

    // Declared before box, which points at a widget inside this window.
    MainWindow window;
    QPlainTextEdit* box = nullptr;
};

TEST_F(NumberBox, MarksDamagedAndDoubtfulLinesWithTheirReason) {
    // The six lines are: valid, scientific notation, dashed, ten digits, blank and letters. Only
    // the second, fourth and sixth are marked, each with its own tooltip.
    window.编辑框_手机号->setText(gbk("13800138000\r\n1.38E+10\r\n138-0013-8000\r\n1380013800\r\n\r\nabc"));
    const bool marked[] = {false, true, false, true, false, true};
    const char* const why[] = {"", "号码被表格软件改成了科学计数法，无法还原",
                               "", "不是有效的电话号码，请检查位数和号段",
                               "", "号码中有字母或其他字符"};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(lineMarkedOnScreen(n), marked[n]);
        EXPECT_EQ(toolTipOf(n), why[n]);
    }
    // The marks change no text, nor the count.
    EXPECT_EQ(utf8(window.编辑框_手机号->text()),
              "13800138000\r\n1.38E+10\r\n138-0013-8000\r\n1380013800\r\n\r\nabc");
    // Five, not six: the blank line is left out while every other line counts, marked or not.
    EXPECT_EQ(window.编辑框_号码数量->text(), "5");
}

TEST_F(NumberBox, MarksFollowTyping) {
    window.编辑框_手机号->setText("13800138000");
    box->moveCursor(QTextCursor::End);
    EXPECT_FALSE(lineMarkedOnScreen(0));
    // Backspace leaves ten digits, which marks the line; typing 0 brings it back to eleven digits
    // and clears the mark.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_TRUE(lineMarkedOnScreen(0));
    QTest::keyClicks(box, "0");
    EXPECT_FALSE(lineMarkedOnScreen(0));
    QTest::keyClick(box, Qt::Key_Return);
    // Only the new line in scientific notation is marked; the first line keeps no mark.
    QTest::keyClicks(box, "1.38E+10");
    EXPECT_FALSE(lineMarkedOnScreen(0));
    EXPECT_TRUE(lineMarkedOnScreen(1));
}

TEST_F(NumberBox, ContextMenuTidiesNumbersAsOneUndoStep) {
    // Tidying turns full-width digits into ASCII, drops the +86 prefix and the separators, and
    // removes the brackets and spaces from the area-code number. The scientific-notation line, the
    // blank line and 12345 stay as they are.
    const std::string before =
        "１３８００１３８０００\r\n+86 139-0013-9000\r\n1.38E+10\r\n\r\n(0755) 1234 5678\r\n12345";
    window.编辑框_手机号->setText(gbk(before));
    QAction* tidy = nullptr;
    const std::vector<std::string> captions = contextMenu(&tidy);
    ASSERT_GE(captions.size(), 3u);
    // The box's two commands are the last two entries, after at least one other entry.
    EXPECT_EQ(captions[captions.size() - 2], "整理号码格式");
    EXPECT_EQ(captions.back(), "选中可疑号码");
    ASSERT_NE(tidy, nullptr);

    tidy->trigger();
    EXPECT_EQ(utf8(window.编辑框_手机号->text()),
              "13800138000\r\n13900139000\r\n1.38E+10\r\n\r\n075512345678\r\n12345");
    EXPECT_EQ(window.编辑框_号码数量->text(), "5");

    box->setFocus();
    // A single Ctrl+Z brings back every line, so the whole tidy is one undo step.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(utf8(window.编辑框_手机号->text()), before);

    // A box with nothing to tidy is left as it is, with no step to undo.
    window.编辑框_手机号->setText("13800138000");
    tidy->trigger();
    EXPECT_EQ(window.编辑框_手机号->text(), "13800138000");
    // This relies on setText leaving no undo history, so the only possible step would be one added
    // by the tidy.
    EXPECT_FALSE(box->document()->isUndoAvailable());
}

TEST_F(NumberBox, ContextMenuSelectsTheNextMarkedLineGoingRound) {
    window.编辑框_手机号->setText(gbk("13800138000\r\n1.38E+10\r\n13900139000\r\n12345\r\n13700137000"));
    QAction* next = nullptr;
    contextMenu(nullptr, &next);
    ASSERT_NE(next, nullptr);
    box->moveCursor(QTextCursor::Start);
    std::vector<std::string> selected;
    for (int i = 0; i < 3; ++i) {
        next->trigger();
        selected.push_back(box->textCursor().selectedText().toStdString());
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"1.38E+10", "12345", "1.38E+10"}));

    window.编辑框_手机号->setText("13800138000");
    next->trigger();
    // With no marked line, the command selects nothing.
    EXPECT_EQ(box->textCursor().selectedText(), QString());
}

TEST(NumberMarks, TidyingKeepsLineEndsAndLeavesOtherLinesAlone) {
    // Line ends stay exactly as given, including the bare LF. The "  abc " line keeps its spaces,
    // and +86 is removed from the last line.
    EXPECT_EQ(tidyNumberText(gbk("１３８００１３８０００\r\n  abc \n\r\n+8613800138000")),
              gbk("13800138000\r\n  abc \n\r\n13800138000"));
    EXPECT_EQ(tidyNumberText(""), "");
    EXPECT_EQ(numberMark("13800138000"), std::nullopt);
    EXPECT_EQ(numberMark("138 0013 8000"), std::nullopt);
    EXPECT_EQ(numberMark("  "), std::nullopt);
    // Sixteen digits get their own mark; eleven digits, spaced digits and a blank line get none.
    EXPECT_EQ(numberMark("8613800138000000"), gbk("号码超过15位，末尾已被表格软件改成0，无法还原"));
}

}  // namespace
}  // namespace quenlo::app
