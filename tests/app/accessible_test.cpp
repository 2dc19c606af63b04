// The window as a screen reader meets it: through the accessibility tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <string>

#include "app/window_fixture.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

using testing::widgetNamed;

// One control of the window: its object name, and the role and name its accessible interface must
// report.
struct Expected {
    const char* control;
    QAccessible::Role role;
    const char* name;
};

// Every visible control, with the role and name a screen reader announces.
const Expected kExpected[] = {
    {"分组框1", QAccessible::Grouping, "姓名-一行一个姓名"},
    {"分组框2", QAccessible::Grouping, "手机号-一行一个手机号"},
    {"分组框3", QAccessible::Grouping, "生成操作[3]"},
    {"分组框4", QAccessible::Grouping, "VCF代码显示区"},
    {"分组框5", QAccessible::Grouping, "转换操作"},
    {"分组框6", QAccessible::Grouping, "公告区-点击查看详情   本软件永久免费，请从官网下载最新版本"},
    {"编辑框_姓名", QAccessible::EditableText, "姓名-一行一个姓名"},
    {"编辑框_手机号", QAccessible::EditableText, "手机号-一行一个手机号"},
    {"编辑框_vcf代码区", QAccessible::EditableText, "VCF代码显示区"},
    {"编辑框_号码数量", QAccessible::EditableText, "当前号码数量"},
    {"组合框_导出格式", QAccessible::ComboBox, "通用/安卓 2.1"},  // its current choice
    {"标签_导出格式", QAccessible::StaticText, "导出格式"},
    {"标签1", QAccessible::StaticText, "当前号码数量"},
    {"按钮_访问官网", QAccessible::Button, "访问官网"},
    {"按钮_查看CSV标准格式", QAccessible::Button, "看CSV标准格式"},
    {"按钮_安全退出", QAccessible::Button, "安全退出"},
    {"按钮_号码去重复", QAccessible::Button, "号码去重复"},
    {"按钮_使用随机姓名", QAccessible::Button, "使用随机姓名"},
    {"按钮_CSV转VCF", QAccessible::Button, "CSV转VCF"},
    {"按钮_VCF转CSV", QAccessible::Button, "VCF转CSV"},
    {"按钮_清空所有", QAccessible::Button, "清空所有"},
    {"按钮_生成VCF", QAccessible::Button, "生成VCF代码"},
    {"按钮_导出VCF", QAccessible::Button, "导出VCF通讯录"},
    {"按钮_清空手机号", QAccessible::Button, "清空手机号"},
    {"按钮_清空姓名", QAccessible::Button, "清空姓名"},
};

// Null when no widget has that object name, so callers can assert on it instead of crashing.
QAccessibleInterface* accessibleOf(MainWindow& window, const char* control) {
    QWidget* widget = widgetNamed(window, control);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// An empty QString when the control or its interface is missing, which fails the string
// comparisons that follow.
QString accessibleText(MainWindow& window, const char* control, QAccessible::Text kind) {
    QAccessibleInterface* accessible = accessibleOf(window, control);
    return accessible ? accessible->text(kind) : QString();
}

// ASSERT_NE inside the loop ends the test at the first control without an interface. SCOPED_TRACE
// names that control in the failure.
TEST(MainWindowAccessible, EveryControlHasItsRoleAndName) {
    MainWindow window;
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.control);
        QAccessibleInterface* accessible = accessibleOf(window, e.control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), e.role);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), e.name);
    }
}

// The three big boxes are told apart by name alone, and none of the window's controls is nameless.
TEST(MainWindowAccessible, NoVisibleControlIsNameless) {
    MainWindow window;
    // The notice label has no name until it shows some text, so it is given text first, or it
    // would fail the check below.
    window.透明标签_公告->setText(codepage::utf8ToGbk("新版本已发布"));
    int named = 0;
    // findChildren searches the window's whole widget tree, not just its direct children.
    for (QWidget* widget : window.window().widget()->findChildren<QWidget*>()) {
        // The toolkit's own parts, such as the scroll bars, are not controls of the window.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        ++named;
    }
    // kExpected lists 25 controls and leaves out the notice label; with it they make 26, so this
    // also catches a named control added without a name for screen readers.
    EXPECT_EQ(named, 26);
}

TEST(MainWindowAccessible, TheNoticeIsNamedByTheTextItShows) {
    MainWindow window;
    // With no text shown, the notice label's name is empty.
    EXPECT_EQ(accessibleText(window, "透明标签_公告", QAccessible::Name).toStdString(), "");
    window.透明标签_公告->setText(codepage::utf8ToGbk("新版本已发布"));
    EXPECT_EQ(accessibleText(window, "透明标签_公告", QAccessible::Name).toStdString(), "新版本已发布");
    // The description stays fixed while the name follows the text.
    EXPECT_EQ(accessibleText(window, "透明标签_公告", QAccessible::Description).toStdString(),
              "公告，点击查看详情");
}

TEST(MainWindowAccessible, TheBoxesAndTheListDescribeWhatGoesIntoThem) {
    MainWindow window;
    // The name gives only the current choice, while the description adds the list's label and the
    // vCard version.
    EXPECT_EQ(accessibleText(window, "组合框_导出格式", QAccessible::Description).toStdString(),
              "导出格式：通用/安卓 (vCard 2.1)");
    EXPECT_EQ(accessibleText(window, "编辑框_姓名", QAccessible::Description).toStdString(),
              "每行一个姓名，与手机号按行配对");
    EXPECT_EQ(accessibleText(window, "编辑框_手机号", QAccessible::Description).toStdString(),
              "每行一个手机号，与姓名按行配对");
}

// A group box whose caption changes is announced by its new caption.
TEST(MainWindowAccessible, AGroupBoxFollowsItsCaption) {
    MainWindow window;
    // The name is read again after the caption changes; a name fixed when the window was built
    // would fail here.
    window.分组框6->setText(codepage::utf8ToGbk("公告区"));
    EXPECT_EQ(accessibleText(window, "分组框6", QAccessible::Name).toStdString(), "公告区");
}

}  // namespace
}  // namespace quenlo::app
