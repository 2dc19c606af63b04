#include "app/export_target.h"

#include <algorithm>
#include <iterator>

#include "app/main_window.h"
#include "app/settings.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

const ExportTargetChoice kChoices[] = {
    {VcardTarget::Vcard21, "通用/安卓 (vCard 2.1)"},
    {VcardTarget::Vcard21WithoutBirthday, "安卓 (vCard 2.1，不写生日)"},
    {VcardTarget::Vcard30, "苹果/iCloud (vCard 3.0)"},
};

}  // namespace

std::span<const ExportTargetChoice> exportTargetChoices() {
    return kChoices;
}

// Characters that code page 936 lacks come through in their GB18030 form, so the round trip
// UTF-8 -> box -> UTF-8 gives the records' bytes back unchanged.
std::string codeBoxText(std::string records, VcardTarget target) {
    return writesUtf8(target) ? codepage::utf8ToGbk(records) : std::move(records);
}

std::string exportBytes(std::string boxText, VcardTarget target) {
    return writesUtf8(target) ? codepage::gbkToUtf8(boxText) : std::move(boxText);
}

// The list starts at the target chosen last time.
void MainWindow::fillExportTargets() {
    std::vector<std::string> captions;
    for (const auto& choice : kChoices)
        captions.push_back(codepage::utf8ToGbk(choice.caption));
    组合框_导出格式->setItems(captions);
    const VcardTarget stored = settings::exportTarget();
    const auto at = std::find_if(std::begin(kChoices), std::end(kChoices),
                                 [&](const ExportTargetChoice& c) { return c.target == stored; });
    组合框_导出格式->select(static_cast<int>(at == std::end(kChoices) ? 0 : at - std::begin(kChoices)));
}

VcardTarget MainWindow::exportTarget() const {
    const int index = 组合框_导出格式->selectedIndex();
    return index >= 0 && index < static_cast<int>(std::size(kChoices)) ? kChoices[index].target
                                                                       : VcardTarget::Vcard21;
}

void MainWindow::onExportTargetChanged() {
    settings::setExportTarget(exportTarget());
}

}  // namespace quenlo::app
