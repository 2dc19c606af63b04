// Two columns copied out of a spreadsheet and pasted into the names box or the numbers box, through
// the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <string_view>

#include "app/window_fixture.h"
#include "gbk.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

// Both boxes' texts, kept in UTF-8 so expected values are written as literals. The defaulted ==
// compares both.
struct Boxes {
    std::string names;  // UTF-8
    std::string numbers;
    bool operator==(const Boxes&) const = default;
};

// Found by googletest through argument-dependent lookup, so failures print Boxes readably.
void PrintTo(const Boxes& boxes, std::ostream* out) {
    *out << "{names \"" << boxes.names << "\", numbers \"" << boxes.numbers << "\"}";
}

enum class Into { Names, Numbers };

class ColumnPaste : public ::testing::Test {
  protected:
    // Shown so that setFocus and the simulated keys reach the boxes.
    void SetUp() override { window_.window().show(); }

    QPlainTextEdit* box(Into into) {
        // Gives null when the named widget is not a QPlainTextEdit.
        return qobject_cast<QPlainTextEdit*>(
            testing::widgetNamed(window_, into == Into::Names ? "编辑框_姓名" : "编辑框_手机号"));
    }

    // The boxes' texts as set from code, with the cursor at the end of each as after typing.
    void fill(const Boxes& boxes) {
        // The boxes hold code page 936 text, so UTF-8 test text is converted going in and coming
        // out.
        window_.编辑框_姓名->setText(gbk(boxes.names));
        window_.编辑框_手机号->setText(gbk(boxes.numbers));
        // Ctrl+V inserts at the cursor. After setText the pasted text would otherwise not be
        // placed after the existing lines.
        box(Into::Names)->moveCursor(QTextCursor::End);
        box(Into::Numbers)->moveCursor(QTextCursor::End);
    }

    void paste(Into into, std::string_view utf8) {
        // The clipboard gets Unicode, and Ctrl+V then goes through the box's own key handling, as
        // a user's paste does.
        QApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
        box(into)->setFocus();
        QTest::keyClick(box(into), Qt::Key_V, Qt::ControlModifier);
    }

    void press(Into into, QKeySequence::StandardKey key) {
        box(into)->setFocus();
        QTest::keySequence(box(into), QKeySequence(key));
    }

    Boxes boxes() const {
        return {codepage::gbkToUtf8(window_.编辑框_姓名->text()),
                codepage::gbkToUtf8(window_.编辑框_手机号->text())};
    }

    MainWindow window_;
};

// Tab-separated lines are split in the same way whichever box takes the paste. The first column
// goes to names and the second to numbers, each starting on a new line after existing text.
TEST_F(ColumnPaste, NamesGoToTheNamesBoxAndNumbersToTheNumbersBox) {
    const struct {
        const char* what;
        Into into;
        Boxes before;
        std::string pasted;
        Boxes after;
        const char* count;
    } cases[] = {
        {"into the empty names box",
         Into::Names,
         {"", ""},
         "张三\t13800138000\r\n李四\t13900139000\r\n",
         {"张三\r\n李四\r\n", "13800138000\r\n13900139000\r\n"},
         "2"},
        {"into the numbers box, the same",
         Into::Numbers,
         {"", ""},
         "张三\t13800138000\r\n李四\t13900139000\r\n",
         {"张三\r\n李四\r\n", "13800138000\r\n13900139000\r\n"},
         "2"},
        {"after the lines already there, each on lines of their own",
         Into::Names,
         {"王五", "13700137000"},
         "张三\t13800138000\n李四\t13900139000",
         {"王五\r\n张三\r\n李四", "13700137000\r\n13800138000\r\n13900139000"},
         "3"},
        {"a missing number keeps its line, further columns left out",
         Into::Numbers,
         {"", ""},
         "a\t1\tx\nb\t\nc\t3",
         {"a\r\nb\r\nc", "1\r\n\r\n3"},
         "2"},
        {"a stray tab on a blank line: a column of numbers goes in as it is",
         Into::Numbers,
         {"", ""},
         "13800138000\r\n\t\r\n13900139000",
         {"", "13800138000\r\n\t\r\n13900139000"},
         "2"},
        {"text without a tab goes in as before",
         Into::Names,
         {"王五", "13700137000"},
         "\n张三 13800138000",
         {"王五\r\n张三 13800138000", "13700137000"},
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill(c.before);
        paste(c.into, c.pasted);
        EXPECT_EQ(boxes(), c.after);
        EXPECT_EQ(window_.编辑框_号码数量->text(), c.count);
    }
}

TEST_F(ColumnPaste, OneUndoTakesBackBothBoxesAndRedoPutsBothBack) {
    const Boxes before{"王五", "13700137000"};
    const Boxes pasted{"王五\r\n张三", "13700137000\r\n13800138000"};
    fill(before);
    paste(Into::Names, "张三\t13800138000");
    ASSERT_EQ(boxes(), pasted);

    // One undo in the names box takes back both boxes, and the count falls back to 1.
    press(Into::Names, QKeySequence::Undo);
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(window_.编辑框_号码数量->text(), "1");
    press(Into::Names, QKeySequence::Redo);
    EXPECT_EQ(boxes(), pasted);

    // The step is the same from the other box.
    press(Into::Numbers, QKeySequence::Undo);
    EXPECT_EQ(boxes(), before);
    press(Into::Numbers, QKeySequence::Redo);
    EXPECT_EQ(boxes(), pasted);
    EXPECT_EQ(window_.编辑框_号码数量->text(), "2");
}

TEST_F(ColumnPaste, AStaffBlockFillsNamesAndNumbersAndOneUndoTakesItBack) {
    const Boxes before{"王五", "13700137000"};
    fill(before);
    // The header row is left out. The second and third columns go to names and numbers; the first
    // and fourth are dropped.
    paste(Into::Names,
          "序号\t姓名\t手机\t备注\r\n1\t张三\t13800138000\t老客户\r\n2\t李四\t13900139000\t\r\n");
    const Boxes pasted{"王五\r\n张三\r\n李四\r\n", "13700137000\r\n13800138000\r\n13900139000\r\n"};
    ASSERT_EQ(boxes(), pasted);
    EXPECT_EQ(window_.编辑框_号码数量->text(), "3");

    // The shared step is undone from the numbers box and redone from the names box.
    press(Into::Numbers, QKeySequence::Undo);
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(window_.编辑框_号码数量->text(), "1");
    press(Into::Names, QKeySequence::Redo);
    EXPECT_EQ(boxes(), pasted);
}

TEST_F(ColumnPaste, AnEditAfterThePasteEndsTheLink) {
    fill({"王五", "13700137000"});
    paste(Into::Names, "张三\t13800138000");
    // The 9 lands at the end of the pasted number because the cursor is still there after the
    // paste.
    QTest::keyClicks(box(Into::Numbers), "9");
    ASSERT_EQ(boxes(), (Boxes{"王五\r\n张三", "13700137000\r\n138001380009"}));

    // The names box takes its paste back; the numbers box keeps the typed digit and the numbers.
    press(Into::Names, QKeySequence::Undo);
    EXPECT_EQ(boxes(), (Boxes{"王五", "13700137000\r\n138001380009"}));

    // A text set by a command ends it too.
    fill({"a", "1"});
    paste(Into::Numbers, "b\t2");
    // A setText on the names box ends the link too. Undo in the numbers box then takes back only
    // its own paste, and the names box keeps "c".
    window_.编辑框_姓名->setText("c");
    press(Into::Numbers, QKeySequence::Undo);
    EXPECT_EQ(boxes(), (Boxes{"c", "1"}));
}

}  // namespace
}  // namespace quenlo::app
