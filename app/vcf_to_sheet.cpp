// VCF转CSV once the sources are chosen: one or several .vcf files into one file of the kind chosen in
// the save dialog (the contact CSV file, an Excel sheet with every field, or those fields as CSV).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/settings.h"
#include "formats/card.h"
#include "formats/card_csv.h"
#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/vcard.h"
#include "formats/xlsx_writer.h"
#include "platform/file_io.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;

// The kinds of target, in the order of vcfToCsvTargetFilter().
enum class SheetKind : std::size_t { ContactCsv, Xlsx, AllFieldsCsv };
constexpr std::array<std::string_view, 3> kExtensions = {".csv", ".xlsx", ".csv"};

SheetKind rememberedKind() {
    const std::size_t kind = settings::vcfToCsvKind();
    return kind < kExtensions.size() ? static_cast<SheetKind>(kind) : SheetKind::ContactCsv;
}

// The contact CSV file of several files: each card's name and its mobile number, as one file gives
// them.
std::string contactCsvOf(const std::vector<Card>& cards) {
    std::string csv(kCsvHeaderLine);
    for (const Card& card : cards)
        appendCsvLine(csv, contactOf(card));
    return csv;
}

}  // namespace

void MainWindow::convertVcfFileToCsv(const std::filesystem::path& source) {
    convertVcfFilesToCsv({source});
}

// Every source is read before anything is asked: one that cannot be read, or sources without any
// record, fail before the save dialog, so the user is never asked where to put nothing. One file
// to the contact CSV file is converted exactly as it always was.
void MainWindow::convertVcfFilesToCsv(const std::vector<std::filesystem::path>& sources) {
    std::vector<std::string> texts;
    for (const fs::path& source : sources) {
        // A pipe or a device would hold the window's thread until it ends.
        std::error_code error;
        std::optional<std::string> bytes = file_io::readRegularFile(source, &error);
        if (!bytes) {
            tellReadFailed(window_, error);
            return;
        }
        texts.push_back(std::move(*bytes));
    }
    CardMerger merger;
    std::vector<ReadProblem> problems;
    for (const std::string& text : texts) {
        readVcfCards(
            text, [&](const Card& card) { merger.add(card); }, problems);
        merger.nextFile();
    }
    if (merger.cards().empty()) {
        tell(window_, Message::ConversionFailed);
        return;
    }
    const SheetKind remembered = rememberedKind();
    通用对话框1->suggestName(fs::path(sources.front().stem()) +=
                             std::string(kExtensions[static_cast<std::size_t>(remembered)]));
    通用对话框1->selectFilter(static_cast<std::size_t>(remembered));
    const auto target = 通用对话框1->ask(ui::FileDialogMode::Save, vcfToCsvTargetFilter());
    if (!target) return;
    const auto kind = static_cast<SheetKind>(std::min(通用对话框1->selectedFilter(), kExtensions.size() - 1));
    settings::setVcfToCsvKind(static_cast<std::size_t>(kind));

    std::string bytes;
    std::error_code error;
    if (kind == SheetKind::Xlsx) {
        std::optional<std::string> workbook = formatXlsxFile(merger.cards(), &error);
        if (!workbook) {
            tellSaveFailed(window_, Message::ConversionFailed, error);
            return;
        }
        bytes = std::move(*workbook);
    } else if (kind == SheetKind::AllFieldsCsv) {
        bytes = formatCardCsvFile(merger.cards());
    } else if (texts.size() == 1) {
        bytes = convertVcfToCsv(texts.front()).text;
    } else {
        bytes = contactCsvOf(merger.cards());
    }
    if (!file_io::writeFileAtomically(*target, bytes, &error)) {
        tellSaveFailed(window_, Message::ConversionFailed, error);
        return;
    }
    tell(window_, Message::ConversionSucceeded);
    if (merger.merged() > 0) tellMerged(window_, merger.merged());
    reportUnreadableText(problems);
    reportRejectedRows(sources.front(), problems);
}

}  // namespace quenlo::app
