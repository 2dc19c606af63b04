#include "app/export_target.h"

#include <algorithm>
#include <iterator>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/settings.h"
#include "formats/vcard.h"
#include "platform/ui/background_work.h"

namespace quenlo::app {
namespace {

// The captions fit the narrow list at any scale; the whole text is the tooltip and the description.
const ExportTargetChoice kChoices[] = {
    {VcardTarget::Vcard21, Text::Vcard21Caption, Text::Vcard21Description},
    {VcardTarget::Vcard21WithoutBirthday, Text::Vcard21WithoutBirthdayCaption,
     Text::Vcard21WithoutBirthdayDescription},
    {VcardTarget::Vcard30, Text::Vcard30Caption, Text::Vcard30Description},
};

int indexOf(VcardTarget target) {
    const auto at = std::find_if(std::begin(kChoices), std::end(kChoices),
                                 [&](const ExportTargetChoice& c) { return c.target == target; });
    return static_cast<int>(at == std::end(kChoices) ? 0 : at - std::begin(kChoices));
}

}  // namespace

std::span<const ExportTargetChoice> exportTargetChoices() {
    return kChoices;
}

// Each character is converted once between UTF-8 and the box's own Unicode, so the round trip
// records -> box -> file gives the records' bytes back unchanged, characters the code page lacks
// included.
ui::PreparedText preparedCode(const ui::TextPreparer& preparer, std::string records, VcardTarget target) {
    return writesUtf8(target) ? preparer.prepareUtf8(std::move(records))
                              : preparer.prepare(std::move(records));
}

std::string exportBytes(const ui::BoxReader& codeBox, VcardTarget target) {
    return writesUtf8(target) ? codeBox.utf8() : codeBox.gbk();
}

// The list starts at the target chosen last time.
void MainWindow::fillExportTargets() {
    std::vector<std::string> captions, descriptions;
    for (const auto& choice : kChoices) {
        captions.push_back(textOf(choice.caption));
        descriptions.push_back(textOf(choice.description));
    }
    组合框_导出格式->setItems(captions, descriptions);
    shownTarget_ = settings::exportTarget();
    组合框_导出格式->select(indexOf(shownTarget_));
}

VcardTarget MainWindow::exportTarget() const {
    const int index = 组合框_导出格式->selectedIndex();
    return index >= 0 && index < static_cast<int>(std::size(kChoices)) ? kChoices[index].target
                                                                       : VcardTarget::Vcard21;
}

// Records that generation or a conversion wrote are written again for the new target, so that
// what export saves is always what the list shows; records the user has edited since are only
// replaced when the user agrees, and the list goes back otherwise.
void MainWindow::onExportTargetChanged() {
    const VcardTarget target = exportTarget();
    if (codeRendered_ && target != shownTarget_ && !编辑框_vcf代码区->isEmpty()) {
        if (codeEdited_ && askAbout(window_, textOf(Text::ChangeTargetQuestion)) != ui::MessageAnswer::Yes) {
            组合框_导出格式->select(indexOf(shownTarget_));
            return;
        }
        if (!rerenderVcfCode(shownTarget_, target)) {
            组合框_导出格式->select(indexOf(shownTarget_));
            return;
        }
    }
    shownTarget_ = target;
    settings::setExportTarget(target);
}

// Read and written again off the window's thread; 取消 leaves the records and the list as they were.
bool MainWindow::rerenderVcfCode(VcardTarget from, VcardTarget to) {
    const ui::BoxReader code(*编辑框_vcf代码区);
    const ui::TextPreparer preparer(*编辑框_vcf代码区, kRecordEnd);
    ui::PreparedText rendered;
    bool anyRecord = false;
    const ui::WorkEnd end =
        ui::runInBackground(window_, textOf(Text::RegeneratingVcfCode), [&](ui::WorkProgress& progress) {
            const ReadResult records = parseVcfCode(exportBytes(code, from));
            anyRecord = !records.contacts.empty();
            if (!anyRecord || progress.cancelled()) return;
            rendered = preparedCode(preparer, formatVcfCode(records.contacts, to), to);
        });
    if (end == ui::WorkEnd::Cancelled) return false;
    if (!anyRecord) {
        codeRendered_ = false;  // nothing of ours is left in the box to write again
        return true;
    }
    showRenderedCode(std::move(rendered));
    return true;
}

void MainWindow::showRenderedCode(ui::PreparedText code) {
    renderingCode_ = true;
    编辑框_vcf代码区->setPreparedText(std::move(code));
    renderingCode_ = false;
    codeRendered_ = true;
    codeEdited_ = false;
}

}  // namespace quenlo::app
