// The boxes and dialogs the toolkit puts up itself speak the window's words: each is opened for real
// over the main window and every word it shows is read off its widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/messages.h"
#include "app/window_fixture.h"
#include "platform/ui/background_work.h"
#include "platform/ui/help_window.h"
#include "platform/ui/import_preview.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

// Where a word shows, and the word as the widget shows it (UTF-8).
using Shown = std::vector<std::pair<std::string, std::string>>;

// Qt's toStdString gives UTF-8 bytes, so each widget text compares directly against the UTF-8
// literals in the expected lists.
std::string shown(const QString& text) {
    return text.toStdString();
}

// Looks a descendant up by object name. When none has that name, it records a non-fatal failure
// naming it and returns null, so the caller decides whether to go on.
template <class T>
T* child(QWidget* parent, const char* name) {
    auto* widget = parent->findChild<T*>(QString::fromUtf8(name));
    if (!widget) ADD_FAILURE() << "no " << name;
    return widget;
}

// Each test gets its own MainWindow, built with the fixture and destroyed with it.
class WindowWords : public testing::ScratchWindowTest {
  protected:
    MainWindow window_;

    // Runs `look` on the modal dialog of type T as soon as it is up; `look` closes it.
    template <class T, class F>
    static void whenShown(F look) {
        // A zero-delay single shot runs on the next turn of the event loop. The call that opens a
        // modal dialog blocks inside that dialog's own loop, so the lambda fires once the dialog
        // is the active modal widget; it must therefore be scheduled before that call. `look` is
        // copied in, but whatever it captures by reference must outlive the dialog.
        QTimer::singleShot(0, [look] {
            // qobject_cast yields null when the active modal widget is of another type or absent;
            // the assertion then fails without calling `look`.
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            look(dialog);
        });
    }
};

TEST_F(WindowWords, MessageBoxButtons) {
    // The looks below expect a real QMessageBox to come up, so this is called before any dialog
    // opens.
    ui::testing::stopScriptingDialogs();
    Shown words;
    // Each iteration schedules its look before showMessage blocks. box->button returns null for
    // buttons the box lacks, so the Ok box adds one word and the YesNo box two, giving the three
    // expected words in the order Ok, Yes, No.
    for (const ui::MessageButtons buttons : {ui::MessageButtons::Ok, ui::MessageButtons::YesNo}) {
        whenShown<QMessageBox>([&](QMessageBox* box) {
            for (const QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
                if (QAbstractButton* button = box->button(b))
                    words.emplace_back("button", shown(button->text()));
            // Clicking any button closes the box and lets showMessage return; which answer it
            // gives is not checked.
            box->buttons().front()->click();
        });
        window_.window().showMessage("", "", ui::MessageIcon::Information, buttons);
    }
    EXPECT_EQ(words, (Shown{{"button", "确定"}, {"button", "是"}, {"button", "否"}}));
}

TEST_F(WindowWords, TheSaveDialogsSplitRow) {
    ui::testing::stopScriptingDialogs();
    Shown words;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        auto* on = child<QCheckBox>(dialog, "splitOn");
        auto* perFile = child<QWidget>(dialog, "perFile");
        if (on && perFile) {
            words.emplace_back("before the count", shown(on->text()));
            // The words after the count, in the row that holds both.
            for (auto* row : dialog->findChildren<QHBoxLayout*>()) {
                // indexOf is -1 in layouts that do not hold perFile directly, and the bound check
                // makes sure an item follows it. That item may be a spacer with no widget, and
                // qobject_cast of null stays null.
                const int at = row->indexOf(perFile);
                if (at < 0 || at + 1 >= row->count()) continue;
                if (auto* after = qobject_cast<QLabel*>(row->itemAt(at + 1)->widget()))
                    words.emplace_back("after the count", shown(after->text()));
            }
        }
        // Rejecting cancels the save, so ask returns no value, as checked below.
        dialog->reject();
    });
    ui::FileDialog::Split split;
    auto& dialog = window_.window().control<ui::FileDialog>("通用对话框1");
    dialog.offerSplit(split);
    // ask blocks while the dialog runs; the look scheduled above reads the dialog and rejects it
    // from inside that loop.
    EXPECT_FALSE(dialog.ask(ui::FileDialogMode::Save, vcfFilter()).has_value());
    EXPECT_EQ(words,
              (Shown{{"before the count", "分成多个文件，每个最多"}, {"after the count", "个联系人"}}));
}

TEST_F(WindowWords, TheHelpWindowsButton) {
    ui::showHelpWindow(window_.window(), textOf(Text::HowToImport), textOf(Text::ImportHelp));
    // showHelpWindow returns with the window still open, so it is found afterwards as a named
    // child of the main window and closed at the end.
    auto* help = child<QDialog>(window_.window().widget(), "帮助窗口");
    ASSERT_NE(help, nullptr);
    auto* buttons = help->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(shown(buttons->button(QDialogButtonBox::Close)->text()), "关闭");
    help->close();
}

// The box shows at once; the test reads it as the count goes from none known to 5 of 10, and as it is
// cancelled. The work waits for the test.
TEST_F(WindowWords, TheProgressBox) {
    // A delay of 0 makes the box show at once, as the test needs; the value is set back to -1 once
    // the work ends.
    ui::testing::setProgressDelay(0);
    // Written by the worker thread and read by the timer on the GUI thread, hence atomic; it is
    // null until the work has started.
    std::atomic<ui::WorkProgress*> running{nullptr};
    // Set on the GUI side once every word is read; the worker polls it to know it may return.
    std::atomic<bool> read{false};
    Shown words;
    // Touched only on the GUI thread. Step 0 reads the box before any report, step 1 waits for the
    // report to show, and at step 2 no branch matches any more.
    int step = 0;
    QTimer look;
    // The timer fires on the GUI thread every 10 ms; the polling relies on runInBackground keeping
    // that thread's event loop turning while it waits for the work.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QProgressDialog* box = nullptr;
        // Every top-level widget is checked; of several visible progress boxes, the last one found
        // wins.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QProgressDialog*>(top); b && b->isVisible()) box = b;
        ui::WorkProgress* progress = running.load();
        // Nothing is read until both the box shows and the worker has published its progress, so
        // step 0 never reads a box that the work cannot yet report to.
        if (!box || !progress) return;
        if (step == 0) {
            words.emplace_back("title", shown(box->windowTitle()));
            words.emplace_back("button", shown(box->findChild<QPushButton*>()->text()));
            words.emplace_back("no total", shown(box->labelText()));
            // Reports 5 of 10 from the GUI thread through the worker's progress object. The label
            // may change only later, so step 1 waits for it rather than reading at once.
            progress->report(5, 10);
            step = 1;
        } else if (step == 1 && box->labelText().contains(QLatin1Char('/'))) {
            words.emplace_back("of a total", shown(box->labelText()));
            // Clicking cancel changes the label at once, so it is read right after the click.
            box->findChild<QPushButton*>()->click();
            words.emplace_back("cancelling", shown(box->labelText()));
            step = 2;
            read = true;
        }
    });
    look.start(10);
    const ui::WorkEnd end =
        ui::runInBackground(window_.window(), textOf(Text::ReadingFile), [&](ui::WorkProgress& progress) {
            running = &progress;
            // The 20-second cap ends the work even if the look never finishes, so a broken box
            // fails the comparison instead of hanging the test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!read && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    // The timer stops before the delay is set back, so no poll runs after this test's box is gone.
    look.stop();
    ui::testing::setProgressDelay(-1);
    // The run ends as Cancelled because cancel was clicked, even though the work itself returned
    // normally.
    EXPECT_EQ(end, ui::WorkEnd::Cancelled);
    EXPECT_EQ(words, (Shown{{"title", "提示"},
                            {"button", "取消"},
                            {"no total", "正在读取文件……\n已完成 0"},
                            {"of a total", "正在读取文件……\n已完成 5 / 10"},
                            {"cancelling", "正在读取文件……\n正在取消"}}));
}

TEST_F(WindowWords, TheImportPreview) {
    Shown words;
    // The action receives the preview dialog. Every word is read off named children, and each list
    // is read both by its accessible name and by the text of the label whose buddy it is.
    ui::testing::setNextPreviewAction([&](QWidget* dialog) {
        words.emplace_back("table", shown(child<QTableWidget>(dialog, "表格_预览")->accessibleName()));
        for (const char* name : {"组合框_工作表", "组合框_姓名列", "组合框_手机号列"}) {
            auto* list = child<QComboBox>(dialog, name);
            words.emplace_back("list", shown(list->accessibleName()));
            // A label names a list through its buddy. Every label of the dialog is checked, so a
            // list with two such labels would add two words.
            for (auto* label : dialog->findChildren<QLabel*>())
                if (label->buddy() == list) words.emplace_back("its label", shown(label->text()));
        }
        words.emplace_back("check box", shown(child<QCheckBox>(dialog, "选择框_第一行是标题")->text()));
        words.emplace_back("line", shown(child<QLabel>(dialog, "标签_预览结果")->accessibleName()));
        words.emplace_back("button", shown(child<QPushButton>(dialog, "按钮_确定")->text()));
        words.emplace_back("button", shown(child<QPushButton>(dialog, "按钮_取消")->text()));
    });
    // The smallest table that fills every widget read above: one row, two choices for each column
    // list and two sheets.
    ui::PreviewTable table;
    table.rows = {{"a", "1"}};
    table.lines = {1};
    table.nameChoices = table.numberChoices = {"A", "B"};
    table.sheets = {"1", "2"};
    // The callback gets each choice and returns an empty string. The action clicks no button; the
    // preview is expected to end with no choice all the same.
    const auto chosen = ui::askImportPreview(window_.window(), textOf(Text::ImportPreviewTitle), table, {},
                                             [](const ui::PreviewChoice&) { return std::string(); });
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(words, (Shown{{"table", "文件的前几行"},
                            {"list", "工作表"},
                            {"its label", "工作表"},
                            {"list", "姓名列"},
                            {"its label", "姓名列"},
                            {"list", "手机号列"},
                            {"its label", "手机号列"},
                            {"check box", "第一行是标题"},
                            {"line", "转换结果"},
                            {"button", "确定"},
                            {"button", "取消"}}));
}

}  // namespace
}  // namespace quenlo::app
