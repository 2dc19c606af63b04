// What a screen reader says for each control. The three big boxes and the number count are known by
// the caption beside them (a group's or a label's), since that caption is what tells them apart on
// screen.
#include <optional>
#include <string_view>

#include "app/main_window.h"
#include "app/messages.h"

namespace quenlo::app {
namespace {

struct AccessibleRow {
    const char* control;
    const char* labelledBy;  // the control whose caption names it; "" keeps its own caption or text
    std::optional<Text> description;
};

// Buttons, labels and group boxes are named by their captions, and the notice label by the notice
// it shows at the moment; the boxes have no caption of their own.
const AccessibleRow kAccessibleNames[] = {
    {"编辑框_姓名", "分组框1", Text::NamesBoxDescription},
    {"编辑框_手机号", "分组框2", Text::NumbersBoxDescription},
    {"编辑框_vcf代码区", "分组框4", Text::CodeBoxDescription},
    {"编辑框_号码数量", "标签1", Text::NumberCountDescription},
    // A drop-down list is named by its current choice on Linux; its description, the list's name
    // and the whole text of the choice, is kept by the list itself.
    {"透明标签_公告", "", Text::NoticeDescription},
    {"按钮_访问官网", "", Text::VisitWebsiteDescription},
    {"按钮_查看CSV标准格式", "", Text::ShowCsvFormatDescription},
    {"按钮_CSV转VCF", "", Text::CsvToVcfDescription},
    {"按钮_VCF转CSV", "", Text::VcfToCsvDescription},
    {"按钮_号码去重复", "", Text::RemoveRepeatsDescription},
    {"按钮_使用随机姓名", "", Text::UseRandomNamesDescription},
    {"按钮_导出VCF", "", Text::ExportVcfDescription},
};

}  // namespace

void MainWindow::applyAccessibleNames() {
    for (const AccessibleRow& row : kAccessibleNames) {
        auto& control = window_.control<ui::VisibleControl>(row.control);
        if (*row.labelledBy)
            control.setAccessibleName(window_.control<ui::VisibleControl>(row.labelledBy).text());
        if (row.description) control.setAccessibleDescription(textOf(*row.description));
    }
}

}  // namespace quenlo::app
