/*
 * Tests the ui layer's controls, each built in a Window from a table of ControlSpec entries and
 * driven with Qt's test helpers. RunOnUiThread and Timer cover passing work to the window's thread
 * and starting or stopping ticks by period. The BoxWindow fixture pairs a multi-line edit box with
 * a picture button, for tests of long texts, change notices, undo, paste, input during a fill, and
 * the button's picture, face and focus dots. Texts go into and come out of controls as GBK bytes
 * made with gbk(). Megabyte strings are compared with EXPECT_TRUE so that a failure does not print
 * them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gbk.h"
#include "platform/codepage.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "qt_application.h"

namespace quenlo::ui {
namespace {

TEST(RunOnUiThread, RunsWorkFromAWorkerOnTheWindowsThread) {
    std::atomic<bool> ran = false;
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        runOnUiThread([&] {
            ranOn = QThread::currentThread();
            ran = true;
        });
    });
    // The join comes before the test thread takes any events, which shows that runOnUiThread
    // returns without waiting for the work; QTRY_VERIFY then runs the event loop until the work is
    // done.
    worker.join();
    EXPECT_FALSE(ran);  // only once the window's thread takes its events
    QTRY_VERIFY(ran.load());
    EXPECT_EQ(ranOn, QApplication::instance()->thread());
}

// A period of 0 is the starting state and means stopped. At 5 ms there must be at least two ticks,
// and after setting 0 or -1 the count must stay the same over 30 ms, with -1 read back as 0.
TEST(Timer, APeriodAboveZeroStartsItAndZeroOrBelowStopsIt) {
    Timer timer("时钟");
    int ticks = 0;
    timer.onTick([&] { ++ticks; });
    EXPECT_EQ(timer.period(), 0);
    QTest::qWait(30);
    EXPECT_EQ(ticks, 0);

    timer.setPeriod(5);
    QTRY_VERIFY(ticks >= 2);
    timer.setPeriod(0);
    // The count is taken after the stop, so any tick seen during the wait came after it.
    const int stoppedAt = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stoppedAt);

    timer.setPeriod(5);
    QTRY_VERIFY(ticks > stoppedAt);
    timer.setPeriod(-1);
    EXPECT_EQ(timer.period(), 0);
    const int stoppedAgain = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stoppedAgain);
}

// Builds the box and the button without showing the window; tests that need layout, focus,
// hovering or posted input call window.show() themselves.
class BoxWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        window.build(std::vector<ControlSpec>{
            {"编辑框", Kind::MultiLineEditBox, "", {0, 0, 200, 100}, ""},
            {"按钮", Kind::PictureButton, "", {0, 110, 115, 24}, gbk("生成VCF代码")},
        });
    }
    EditBox& box() { return window.control<EditBox>("编辑框"); }
    PictureButton& button() { return window.control<PictureButton>("按钮"); }

    Window window;
};

// Each line is 17 bytes (4 GBK bytes of name, 11 digits, CR LF), so the text is 1.7 MB; setText
// must raise exactly one change however long it is.
TEST_F(BoxWindow, AHundredThousandLinesGoInAndComeOutUnchanged) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += gbk("姓名") + std::to_string(13800000000LL + i) + "\r\n";
    int changes = 0;
    box().onTextChanged([&] { ++changes; });
    box().setText(text);
    EXPECT_EQ(changes, 1);
    const std::string back = box().text();
    // The sizes are compared first, so a mismatch reports two numbers rather than the whole text.
    EXPECT_EQ(back.size(), text.size());
    EXPECT_TRUE(back == text);  // a mismatch would print two megabytes
}

// 40,000 characters is past QLineEdit's default maximum length of 32,767.
TEST(SingleLineBox, HoldsTextBeyondTheToolkitsDefaultLimit) {
    Window window;
    window.build(std::vector<ControlSpec>{{"编辑框", Kind::EditBox, "", {0, 0, 115, 24}, ""}});
    const std::string text(40000, '7');
    window.control<EditBox>("编辑框").setText(text);
    EXPECT_EQ(window.control<EditBox>("编辑框").text(), text);
}

// Every kind of control keeps its text, its text colour and its alignment in its own widget: the
// caption from the table comes back as the text, a new text replaces it where the widget shows it,
// and a colour lands in the palette roles that draw that widget's text.
TEST(ControlKinds, EachKindKeepsItsTextColourAndAlignmentInItsOwnWidget) {
    // shown is null for the group box, whose title is read back only through the control.
    // colourRoles lists each palette role that must turn red. aligns says whether setAlignment
    // reaches the widget; if it does not, the alignment must stay as it was.
    struct Case {
        const char* name;
        Kind kind;
        // Where the widget keeps the text it shows.
        QString (*shown)(QWidget*);
        std::vector<QPalette::ColorRole> colourRoles;
        bool aligns;
    };
    const Case cases[] = {
        {"分组框", Kind::GroupBox, nullptr, {QPalette::WindowText}, false},
        {"编辑框",
         Kind::EditBox,
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); },
         {QPalette::Text},
         true},
        {"多行框",
         Kind::MultiLineEditBox,
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); },
         {QPalette::Text},
         false},
        {"标签",
         Kind::Label,
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); },
         {QPalette::WindowText},
         true},
        {"透明标签",
         Kind::TransparentLabel,
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); },
         {QPalette::WindowText},
         true},
        {"按钮",
         Kind::PictureButton,
         [](QWidget* w) { return static_cast<QAbstractButton*>(w)->text(); },
         {QPalette::ButtonText},
         false},
        {"列表",
         Kind::DropDownList,
         [](QWidget* w) { return w->toolTip(); },
         {QPalette::ButtonText, QPalette::Text},
         false},
    };
    // Every control gets the same rectangle; the window is never shown, so overlapping does not
    // matter.
    std::vector<ControlSpec> table;
    for (const Case& c : cases)
        table.push_back({c.name, c.kind, "", {0, 0, 120, 40}, gbk(std::string("标题") + c.name)});
    Window window;
    window.build(table);
    const QColor red(200, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& control = window.control<VisibleControl>(c.name);
        EXPECT_EQ(control.text(), gbk(std::string("标题") + c.name));
        control.setText(gbk("新的文字"));
        EXPECT_EQ(control.text(), gbk("新的文字"));
        if (c.shown) {
            EXPECT_EQ(c.shown(control.widget()), QString::fromUtf8("新的文字"));
        }

        control.setTextColor({200, 0, 0});
        for (QPalette::ColorRole role : c.colourRoles)
            EXPECT_EQ(control.widget()->palette().color(QPalette::Active, role), red) << role;

        // Only line edits and labels report an alignment; any other widget gives empty flags, so
        // for kinds that do not align, before and after are both read through this lambda.
        const auto alignment = [&]() -> Qt::Alignment {
            if (auto* line = qobject_cast<QLineEdit*>(control.widget())) return line->alignment();
            if (auto* label = qobject_cast<QLabel*>(control.widget())) return label->alignment();
            return {};
        };
        const Qt::Alignment before = alignment();
        control.setAlignment(Align::Center);
        EXPECT_EQ(alignment(), c.aligns ? Qt::AlignHCenter | Qt::AlignVCenter : before);
        control.setAlignment(Align::Left);
        EXPECT_EQ(alignment(), c.aligns ? Qt::AlignLeft | Qt::AlignVCenter : before);
    }
    // A box that is not focused keeps its selection in the colour of its text.
    EXPECT_EQ(window.control<EditBox>("编辑框").widget()->palette().color(QPalette::Inactive,
                                                                          QPalette::HighlightedText),
              red);
}

// Long enough (over 800 KB) to be laid out on a worker thread: 8,000 records of six lines, GBK
// names, CR LF.
std::string longCode() {
    // Each record is 104 bytes (13 + 13 + 24 + 21 + 22 + 11), so 8,000 records make 832,000 bytes.
    std::string code;
    for (int i = 0; i < 8000; ++i)
        code += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=GBK:" + gbk("张三") +
                ";;;;\r\nFN;CHARSET=GBK:" + gbk("张三") +
                "\r\nTEL;CELL:" + std::to_string(13800000000LL + i) + "\r\nEND:VCARD\r\n";
    return code;
}

TEST_F(BoxWindow, ALongTextRaisesOneChangeWithTheWholeTextInPlace) {
    const std::string code = longCode();
    window.show();
    std::vector<std::size_t> seen;  // the box's text size at each change
    // Each change records the text size at that moment, so a change raised before the whole text
    // is in place would show a smaller size; 11 is the length of the short number.
    box().onTextChanged([&] { seen.push_back(box().text().size()); });
    box().setText(code);
    EXPECT_EQ(seen, std::vector<std::size_t>{code.size()});
    EXPECT_TRUE(box().text() == code);  // a mismatch would print megabytes
    box().setText(gbk("13800000000"));
    EXPECT_EQ(seen, (std::vector<std::size_t>{code.size(), 11}));

    // Replacing a long text with another, lone line ends becoming CR LF as in a short one.
    std::string bare = code;
    // Removing every CR leaves lone LFs, 48,000 bytes fewer (six per record); the box must still
    // give back the full CR LF text.
    std::erase(bare, '\r');
    box().setText(bare);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(box().text() == code);
}

TEST_F(BoxWindow, TheBoxKeepsItsLookAndTypingAndUndoWorkAfterALongText) {
    window.show();
    auto* edit = static_cast<QPlainTextEdit*>(box().widget());
    const QFont font = edit->document()->defaultFont();
    const qreal margin = edit->document()->documentMargin();
    // A short text is set and scrolled to its end first, so the long text must then reset the
    // scroll bar and cursor to the top while keeping the font, margin and no-wrap settings.
    box().setText("scrolled\r\n" + std::string(50, 'x'));
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());

    const std::string code = longCode();
    box().setText(code);
    EXPECT_EQ(edit->document()->defaultFont(), font);
    EXPECT_EQ(edit->document()->documentMargin(), margin);
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(edit->document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
    EXPECT_EQ(edit->textCursor().position(), 0);

    int changes = 0;
    box().onTextChanged([&] { ++changes; });
    box().setFocus();
    // Ctrl+End moves to the end of the long text; the one typed character must raise exactly one
    // change, and Ctrl+Z must remove it.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box().text() == code + "7");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(box().text() == code);
    // Setting the text is not a step the user can undo.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(box().text() == code);
}

// The first posted press and release are still queued while the fill runs. They are dropped rather
// than delivered later, since clicks is 0 after the fill and only 1 after the second pair. The
// zero-delay timer firing during setText shows that the event loop keeps running.
TEST_F(BoxWindow, WhileALongTextFillsTheWindowTakesNoInputAndAfterwardsItDoes) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.widget()));
    int clicks = 0;
    button().onClick([&] { ++clicks; });
    QWidget* target = button().widget();
    auto postClick = [target] {
        const QPointF at(10, 10);
        const QPointF global = target->mapToGlobal(at);
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    // Posted before the fill starts, so they arrive while it runs.
    postClick();
    int ticks = 0;
    QTimer::singleShot(0, [&] { ++ticks; });
    box().setText(longCode());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ticks, 1);  // the window's own work goes on meanwhile

    postClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST_F(BoxWindow, ACommandThatFillsTheBoxShowsItsMessageOnceTheTextIsThere) {
    testing::scriptDialogs();
    const std::string code = longCode();
    // 99 can never be a real count, so reading 0 proves the handler ran, and ran before any dialog
    // was shown.
    std::size_t messagesAtChange = 99;
    box().onTextChanged([&] { messagesAtChange = testing::shownDialogs().size(); });
    std::size_t boxSizeAtMessage = 0;
    // The message is shown from inside the click handler right after setText, so the text must be
    // complete in the box by the time setText returns.
    button().onClick([&] {
        box().setText(code);
        boxSizeAtMessage = box().text().size();
        window.showMessage(gbk("提示"), gbk("生成VCF代码成功！"), MessageIcon::Information,
                           MessageButtons::Ok);
    });
    button().click();
    EXPECT_EQ(messagesAtChange, 0u);
    EXPECT_EQ(boxSizeAtMessage, code.size());
    ASSERT_EQ(testing::shownDialogs().size(), 1u);
    EXPECT_EQ(testing::shownDialogs()[0].text, gbk("生成VCF代码成功！"));
    testing::stopScriptingDialogs();
}

TEST_F(BoxWindow, APasteReplacesTheSelectionRaisesOneChangeAndUndoesInOneStep) {
    window.show();
    QWidget* edit = box().widget();
    box().setText(gbk("张三\r\nlast"));
    box().setFocus();
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    // The clipboard holds a CR LF, a lone CR and a lone LF, and each must become CR LF; the paste
    // replaces the selected first line.
    QApplication::clipboard()->setText(QString::fromUtf8("李四\r\n2\r3\n4"));
    int changes = 0;
    box().onTextChanged([&] { ++changes; });

    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box().text(), gbk("李四\r\n2\r\n3\r\n4\r\nlast"));
    QTest::keyClicks(edit, "5");  // the cursor stands after what was pasted
    EXPECT_EQ(box().text(), gbk("李四\r\n2\r\n3\r\n45\r\nlast"));
    // Two undos are needed: one for the typed 5 and one for the whole paste.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box().text(), gbk("张三\r\nlast"));
}

TEST_F(BoxWindow, SettingTheTextRaisesOneChangeAfterTheTextIsInPlace) {
    std::vector<std::string> seen;
    box().onTextChanged([&] { seen.push_back(box().text()); });
    box().setText(gbk("13800000000\r\n13900000000"));
    // An empty text set twice raises a change both times: each setText raises one, whether or not
    // the text differs.
    box().setText("");
    box().setText("");
    EXPECT_EQ(seen, (std::vector<std::string>{gbk("13800000000\r\n13900000000"), "", ""}));
}

TEST_F(BoxWindow, ThePictureStandsThreePixelsInAndMovesWithThePress) {
    Image red;
    red.width = red.height = 16;
    for (int i = 0; i < 16 * 16; ++i)
        red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
    button().setPicture(red);
    ASSERT_TRUE(button().hasPicture());
    auto* widget = static_cast<QAbstractButton*>(button().widget());

    // The top-left corner of the red square in a picture of the button.
    auto pictureCorner = [&] {
        const QImage shot = widget->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(255, 0, 0)) return QPoint(x, y);
        return QPoint(-1, -1);
    };
    // The 16-pixel square stands 3 pixels from the left and centred in the 24-pixel height, so y =
    // (24 - 16) / 2 = 4; pressed, it moves one right and one down to (4, 5).
    EXPECT_EQ(pictureCorner(), QPoint(3, (24 - 16) / 2));
    widget->setDown(true);
    EXPECT_EQ(pictureCorner(), QPoint(4, (24 - 16) / 2 + 1));
    widget->setDown(false);

    // Greyed when disabled: no pure red is left.
    button().setEnabled(false);
    EXPECT_EQ(pictureCorner(), QPoint(-1, -1));
    button().setEnabled(true);

    // An empty Image clears the picture.
    button().setPicture(Image{});
    EXPECT_FALSE(button().hasPicture());
    EXPECT_EQ(pictureCorner(), QPoint(-1, -1));
}

TEST_F(BoxWindow, TheFaceLightensUnderThePointerAndWhilePressedAndFocusShowsDots) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.widget()));
    auto* widget = static_cast<QAbstractButton*>(button().widget());
    // A point of the face clear of the edge, the caption and the focus rectangle.
    const QPoint face(widget->width() - 3, widget->height() / 2);
    auto colourAt = [&](QPoint at) { return widget->grab().toImage().pixelColor(at); };

    // The hovered face must be lighter than the plain one. Moving to (150, 5) in the window takes
    // the pointer off the button, and a press without hovering must show the same colour as
    // hovering.
    const QColor plain = colourAt(face);
    QTest::mouseMove(widget, QPoint(10, 10));
    QTRY_VERIFY(widget->underMouse());
    const QColor hovered = colourAt(face);
    EXPECT_GT(hovered.lightness(), plain.lightness());
    QTest::mouseMove(window.widget(), QPoint(150, 5));
    QTRY_VERIFY(!widget->underMouse());
    widget->setDown(true);
    EXPECT_EQ(colourAt(face), hovered);
    widget->setDown(false);

    // The dotted rectangle runs 3 pixels inside the edge, only while the button has the focus.
    auto dotsOnTopLine = [&] {
        const QImage shot = widget->grab().toImage();
        int dark = 0;
        // Dark means lightness below 60, counted along the row 3 pixels down.
        for (int x = 3; x < widget->width() - 3; ++x)
            if (shot.pixelColor(x, 3).lightness() < 60) ++dark;
        return dark;
    };
    window.control<EditBox>("编辑框").setFocus();
    EXPECT_EQ(dotsOnTopLine(), 0);
    button().setFocus();
    QTRY_VERIFY(button().hasFocus());
    const int dots = dotsOnTopLine();
    EXPECT_GT(dots, 10);
    EXPECT_LT(dots, widget->width() - 6);  // dotted, not a solid line
}

// Both click() and a real mouse click run the handler; while disabled, click() runs nothing.
TEST_F(BoxWindow, TheClickHandlerRunsOnClickAndNotWhenDisabled) {
    int clicks = 0;
    button().onClick([&] { ++clicks; });
    button().click();
    QTest::mouseClick(button().widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    button().setEnabled(false);
    button().click();
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace quenlo::ui
