// F1 and the code box's "如何导入手机？" open the help on getting the file onto a phone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

#include <string>

#include "app/window_fixture.h"

namespace quenlo::app {
namespace {

// Finds the help dialog by its object name among the main window's descendants, and returns null
// until the help has been opened once, so callers assert on it before touching it.
QDialog* helpWindow(MainWindow& window) {
    return window.window().widget()->findChild<QDialog*>(QString::fromUtf8("帮助窗口"));
}

class ImportHelp : public testing::ScratchWindowTest {
  protected:
    // The window must be shown and active before any key is sent, or QApplication::focusWidget()
    // would not be the box the test focuses, and F1 would go nowhere.
    void SetUp() override {
        ScratchWindowTest::SetUp();
        window_.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.window().widget()));
    }
    MainWindow window_;
};

TEST_F(ImportHelp, F1OpensTheHelpForEveryPhoneWithoutBlockingTheWindow) {
    window_.编辑框_手机号->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QDialog* help = helpWindow(window_);
    ASSERT_NE(help, nullptr);
    QTRY_VERIFY(help->isVisible());
    // Not modal, so the main window keeps taking input while the help is open.
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle().toStdString(), "如何导入手机？");
    const std::string text = help->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
    for (const char* needed : {"iPhone", "vCard 3.0", "iCloud.com", "邮件", "AirDrop", "华为", "荣耀", "小米",
                               "微信", "QQ", "分成多个文件"})
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    EXPECT_TRUE(window_.window().isOpen());
}

TEST_F(ImportHelp, TheCodeBoxsMenuOffersItToo) {
    QAction* entry = nullptr;
    // The entry is found by its shown text among the code box's actions; if several match, the
    // last one found is used.
    for (QAction* action : window_.编辑框_vcf代码区->widget()->findChildren<QAction*>())
        if (action->text() == QString::fromUtf8("如何导入手机？")) entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_NE(helpWindow(window_), nullptr);
    EXPECT_TRUE(helpWindow(window_)->isVisible());
}

}  // namespace
}  // namespace quenlo::app
