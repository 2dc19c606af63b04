// What the window does: one handler per bound event, all bound in bindEvents().
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export_target.h"
#include "app/list_checks.h"
#include "app/list_commands.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/number_marks.h"
#include "app/settings.h"
#include "app/split_export.h"
#include "formats/entries.h"
#include "formats/two_columns.h"
#include "net/notice_banner.h"
#include "platform/file_io.h"
#include "platform/shell.h"
#include "platform/split_parts.h"
#include "platform/ui/background_work.h"
#include "platform/ui/box_reader.h"
#include "platform/ui/column_paste.h"
#include "platform/ui/help_window.h"
#include "platform/ui/linked_edit.h"
#include "skin/attach_skin.h"

namespace quenlo::app {
namespace {

// The maker's home page, which "访问官网" opens.
constexpr const char* kHomePage = "https://www.quenlo.example/";

// Two columns copied out of a sheet: the names for the names box, the numbers for the numbers box.
std::optional<std::pair<std::string, std::string>> namesAndNumbers(std::string_view pasted) {
    auto columns = splitTwoColumns(pasted);
    if (!columns) return std::nullopt;
    return std::pair{std::move(columns->first), std::move(columns->second)};
}

}  // namespace

void MainWindow::bindEvents() {
    window_.onCloseRequest([this] { return onCloseRequested(); });

    按钮_生成VCF->onClick([this] { onGenerateVcfClicked(); });
    按钮_导出VCF->onClick([this] { onExportVcfClicked(); });
    按钮_号码去重复->onClick([this] { onRemoveDuplicateNumbersClicked(); });
    按钮_使用随机姓名->onClick([this] { onUseRandomNamesClicked(); });
    按钮_清空所有->onClick([this] { onClearAllClicked(); });
    按钮_清空手机号->onClick([this] { onClearNumbersClicked(); });
    按钮_清空姓名->onClick([this] { onClearNamesClicked(); });
    按钮_访问官网->onClick([this] { onVisitWebsiteClicked(); });
    按钮_安全退出->onClick([this] { onSafeExitClicked(); });
    按钮_CSV转VCF->onClick([this] { onCsvToVcfClicked(); });
    按钮_VCF转CSV->onClick([this] { onVcfToCsvClicked(); });
    按钮_查看CSV标准格式->onClick([this] { onShowCsvFormatClicked(); });
    组合框_导出格式->onSelectionChanged([this] { onExportTargetChanged(); });

    编辑框_姓名->onTextChanged([this] { onNamesChanged(); });
    编辑框_手机号->onTextChanged([this] { onNumbersChanged(); });
    编辑框_vcf代码区->onTextChanged([this] { onVcfCodeChanged(); });
    ui::pasteIntoBoth(*编辑框_姓名, *编辑框_手机号, namesAndNumbers);
    编辑框_手机号->markLines(numberMark);
    编辑框_手机号->addMenuCommand(textOf(Text::TidyNumbers), [this] { onTidyNumbersChosen(); });
    编辑框_手机号->addMenuCommand(textOf(Text::SelectDoubtfulNumber),
                                  [this] { onSelectDoubtfulNumberChosen(); });
    编辑框_vcf代码区->addMenuCommand(textOf(Text::HowToImport), [this] { onImportHelpChosen(); });
    ui::onHelpKey(window_, [this] { onImportHelpChosen(); });
    时钟_公告检测->onTick([this] { onNoticeTimerTick(); });
    透明标签_公告->onLeftButtonPress([this](int x, int y, int keys) { return onNoticePressed(x, y, keys); });
    分组框2->onLeftButtonPress([this](int x, int y, int keys) { return onNumberGroupPressed(x, y, keys); });
}

// Raised once, after every control exists and before the window is first shown: the skin is in
// force before the window appears, and the notice is fetched once the window exists.
void MainWindow::onCreated() {
    if (extras_.skin) skin::attachSkin();
    if (!extras_.noticeUrl) return;
    noticeBanner_ = std::make_unique<net::NoticeBanner>(
        net::NoticeBanner::Callbacks{
            .setLabelText = [this](const std::string& text) { 透明标签_公告->setText(text); },
            .setTimerPeriod = [this](int milliseconds) { 时钟_公告检测->setPeriod(milliseconds); },
            .postToUiThread = [](std::function<void()> work) { ui::runOnUiThread(std::move(work)); },
            .showMessage = [this](const std::string& text) { tellNotice(window_, text); },
            .openAddress = {},
        },
        *extras_.noticeUrl);
    noticeBanner_->start();
}

// Counts that differ say where the lists part ways; records written from marked numbers or from
// lists with stray blank lines are reported after the success, as a conversion reports its rows.
// The boxes are read, and the records, the checks and the box's layout made, off the window's
// thread; 取消 leaves the code box as it was.
void MainWindow::onGenerateVcfClicked() {
    const VcardTarget target = exportTarget();
    const ui::BoxReader namesBox(*编辑框_姓名);
    const ui::BoxReader numbersBox(*编辑框_手机号);
    std::string names;
    std::string numbers;
    Generation generation;
    std::vector<RowToCheck> rows;
    ui::PreparedText code;
    const ui::TextPreparer preparer(*编辑框_vcf代码区, kRecordEnd);
    const ui::WorkEnd end =
        ui::runInBackground(window_, textOf(Text::GeneratingVcfCode), [&](ui::WorkProgress& progress) {
            names = namesBox.gbk();
            numbers = numbersBox.gbk();
            generation = generateVcfCode(names, numbers, target, [&](std::size_t done, std::size_t total) {
                progress.report(done, total);
                return !progress.cancelled();
            });
            if (generation.refusal || progress.cancelled()) return;
            rows = rowsToCheck(names, numbers);
            code = preparedCode(preparer, std::move(generation.vcfCode), target);
        });
    if (end == ui::WorkEnd::Cancelled) return;
    if (generation.refusal == Message::CountsMustMatch) {
        tellWithDetail(window_, Message::CountsMustMatch, countMismatch(names, numbers));
        return;
    }
    if (generation.refusal) {
        tell(window_, *generation.refusal);
        return;
    }
    showRenderedCode(std::move(code));
    vcfCodeSource_.reset();
    tell(window_, Message::VcfCodeGenerated);
    if (!rows.empty()) showReport(window_, rowsReport(Text::RowsToCheck, rows, rows.size()));
}

// A box of blank lines holds no record either, and saving it would only make a file phones refuse.
// The file is written off the window's thread; 取消 before it is renamed into place leaves the old
// file as it was.
void MainWindow::onExportVcfClicked() {
    if (编辑框_vcf代码区->isEmpty()) {
        tell(window_, Message::GenerateVcfCodeFirst);
        return;
    }
    // The window's thread only copies the box's text, a slice at a time between its other events;
    // the conversion and the check for blank lines run off it.
    const VcardTarget target = exportTarget();
    const ui::BoxReader code(*编辑框_vcf代码区);
    std::string bytes;
    bool anyRecord = false;
    const ui::WorkEnd read =
        ui::runInBackground(window_, textOf(Text::ExportingVcfFile), [&](ui::WorkProgress&) {
            bytes = exportBytes(code, target);
            anyRecord = countEntries(bytes) > 0;
        });
    if (read == ui::WorkEnd::Cancelled) return;
    if (!anyRecord) {
        tell(window_, Message::GenerateVcfCodeFirst);
        return;
    }
    通用对话框1->suggestName(suggestedVcfName());
    ui::FileDialog::Split split{.on = false, .perFile = settings::splitSize()};
    通用对话框1->offerSplit(split);
    const auto file = 通用对话框1->ask(ui::FileDialogMode::Save, vcfFilter());
    if (!file) return;
    settings::setSplitSize(split.perFile);
    std::error_code error;
    std::size_t files = 1;
    bool inPlace = false;  // once the new files are in place, 取消 comes too late to take them back
    std::vector<std::filesystem::path> olderLeft;
    const ui::WorkEnd end =
        ui::runInBackground(window_, textOf(Text::ExportingVcfFile), [&](ui::WorkProgress& progress) {
            // A million records' bytes take a noticeable time to give back, so they go here.
            const std::string written = std::move(bytes);
            if (split.on) {
                // The parts are put in place together or not at all; then the parts of an earlier,
                // longer split past the new last one go, so the numbered files are this list alone.
                const std::vector<std::string> parts =
                    splitRecords(written, static_cast<std::size_t>(split.perFile));
                std::vector<file_io::FileContent> contents;
                for (std::size_t i = 0; i < parts.size(); ++i)
                    contents.push_back({partName(*file, i + 1), parts[i]});
                files = parts.size();
                if (progress.cancelled()) return;
                file_io::WriteFailure failure;
                if (!file_io::writeFilesAtomically(contents, &failure)) {
                    error = failure.error;
                    return;
                }
                inPlace = true;
                std::error_code ignored;
                static_cast<void>(split_parts::removeOlderParts(*file, files, &ignored, &olderLeft));
                return;
            }
            file_io::ReplacementFile replacement(*file);
            inPlace = replacement.ok() && replacement.write(written) && replacement.finish() &&
                      !progress.cancelled() && replacement.commit();
            // A failed step leaves the reason in the replacement's error.
            if (!inPlace) error = replacement.error();
        });
    if (end == ui::WorkEnd::Cancelled && !inPlace) return;
    if (error) {
        tellSaveFailed(window_, Message::SaveFailed, error);
        return;
    }
    workSaved();
    if (split.on)
        tellWithDetail(window_, Message::Saved, splitSavedDetail(files, olderLeft));
    else
        tell(window_, Message::Saved);
}

void MainWindow::onRemoveDuplicateNumbersClicked() {
    const std::string numberText = 编辑框_手机号->text();
    if (countEntries(numberText) == 0) {
        tell(window_, Message::EnterNumbersFirst);
        return;
    }
    const std::string nameText = 编辑框_姓名->text();
    // The new texts and the steps that undo them are made off the window's thread too; putting them
    // in place is then a swap of documents.
    const ui::TextPreparer numbersBox = ui::TextPreparer::withCurrentText(*编辑框_手机号);
    const ui::TextPreparer namesBox = ui::TextPreparer::withCurrentText(*编辑框_姓名);
    std::vector<ui::PreparedBoxText> changes;
    changes.push_back({编辑框_手机号, {}});
    changes.push_back({编辑框_姓名, {}});
    const ui::WorkEnd end =
        ui::runInBackground(window_, textOf(Text::RemovingRepeats), [&](ui::WorkProgress& progress) {
            WithoutRepeats result = removeRepeatedNumbers(nameText, numberText);
            if (progress.cancelled()) return;
            changes[0].text = numbersBox.prepareReplacement(std::move(result.numberText));
            if (result.nameText && !progress.cancelled())
                changes[1].text = namesBox.prepareReplacement(std::move(*result.nameText));
        });
    if (end == ui::WorkEnd::Cancelled) return;
    ui::putReplacementsInPlace(changes);
    tell(window_, Message::RepeatsRemoved);
}

void MainWindow::onUseRandomNamesClicked() {
    const std::size_t numbers = countEntries(编辑框_手机号->text());
    if (numbers == 0) {
        tell(window_, Message::EnterNumbersFirst);
        return;
    }
    if (tell(window_, Message::ReplaceNamesQuestion) != ui::MessageAnswer::Yes) return;
    const ui::TextPreparer namesBox = ui::TextPreparer::withCurrentText(*编辑框_姓名);
    std::vector<ui::PreparedBoxText> changes;
    changes.push_back({编辑框_姓名, {}});
    const ui::WorkEnd end =
        ui::runInBackground(window_, textOf(Text::GeneratingRandomNames), [&](ui::WorkProgress& progress) {
            std::string names = joinEntries(randomNames(numbers, std::random_device{}()));
            if (!progress.cancelled()) changes[0].text = namesBox.prepareReplacement(std::move(names));
        });
    if (end == ui::WorkEnd::Cancelled) return;
    ui::putReplacementsInPlace(changes);
}

// The commands that take text away or rewrite it are one step for Ctrl+Z, in every box they touch.
void MainWindow::onClearAllClicked() {
    ui::replaceTextsAsOneEdit(
        std::vector<ui::BoxText>{{编辑框_姓名, ""}, {编辑框_手机号, ""}, {编辑框_vcf代码区, ""}});
}

void MainWindow::onClearNumbersClicked() {
    ui::replaceTextsAsOneEdit(std::vector<ui::BoxText>{{编辑框_手机号, ""}});
}

void MainWindow::onClearNamesClicked() {
    ui::replaceTextsAsOneEdit(std::vector<ui::BoxText>{{编辑框_姓名, ""}});
}

void MainWindow::onVisitWebsiteClicked() {
    // As any link: a browser that does not start is the desktop's to report.
    static_cast<void>(shell::open(kHomePage));
}

// The same request the close box sends, so closing always takes one path.
void MainWindow::onSafeExitClicked() {
    window_.requestClose();
}

// A full recount on every change: with 100,000 numbers it is a few milliseconds (window_bench), well
// within a key press, and it cannot drift from what generation will use.
void MainWindow::onNumbersChanged() {
    编辑框_号码数量->setText(std::to_string(countEntries(编辑框_手机号->text())));
    workChanged();
}

void MainWindow::onNoticeTimerTick() {
    if (noticeBanner_) noticeBanner_->checkNotice();
}
bool MainWindow::onNoticePressed(int, int, int) {
    if (noticeBanner_) noticeBanner_->onNoticePressed();
    return true;
}

// A press on the number group itself has no work to do.
bool MainWindow::onNumberGroupPressed(int, int, int) {
    return true;
}

}  // namespace quenlo::app
