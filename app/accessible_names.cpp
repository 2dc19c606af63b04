// What a screen reader says for each control. The three big boxes are known by their group's
// caption, since that caption is what tells them apart on screen.
#include <string_view>

#include "app/main_window.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

struct AccessibleRow {
    const char* control;
    const char* name;         // "" keeps the control's own caption or text as its name
    const char* description;  // "" for none
};

// Buttons, labels and group boxes are named by their captions, and the notice label by the notice
// it shows at the moment; the boxes have no caption of their own.
const AccessibleRow kAccessibleNames[] = {
    {"编辑框_姓名", "姓名-一行一个姓名", "每行一个姓名，与手机号按行配对"},
    {"编辑框_手机号", "手机号-一行一个手机号", "每行一个手机号，与姓名按行配对"},
    {"编辑框_vcf代码区", "VCF代码显示区", "生成或转换得到的VCF代码，导出时保存为.vcf文件"},
    {"编辑框_号码数量", "当前号码数量", "手机号框中的号码个数"},
    // A drop-down list is named by its current choice on Linux; its description, the list's name
    // and the whole text of the choice, is kept by the list itself.
    {"透明标签_公告", "", "公告，点击查看详情"},
    {"按钮_访问官网", "", "在浏览器中打开官网"},
    {"按钮_查看CSV标准格式", "", "生成CSV示例文件并打开"},
    {"按钮_CSV转VCF", "", "把CSV通讯录转换为VCF代码"},
    {"按钮_VCF转CSV", "", "把VCF通讯录转换为CSV文件"},
    {"按钮_号码去重复", "", "去除手机号框中重复的号码"},
    {"按钮_使用随机姓名", "", "用随机字母替换现有姓名"},
    {"按钮_导出VCF", "", "把VCF代码保存为.vcf文件"},
};

}  // namespace

void MainWindow::applyAccessibleNames() {
    for (const AccessibleRow& row : kAccessibleNames) {
        auto& control = window_.control<ui::VisibleControl>(row.control);
        if (*row.name) control.setAccessibleName(codepage::utf8ToGbk(row.name));
        if (*row.description) control.setAccessibleDescription(codepage::utf8ToGbk(row.description));
    }
}

}  // namespace quenlo::app
