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
#include "platform/ui/background_work.h"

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

// Thrown out of the reader by the card sink once 取消 is pressed: the reader hands cards on from its
// own loop, so it leaves it cleanly.
struct ReadingCancelled {};

// The cards of every text in order, counted as they are read; stops early once 取消 is pressed.
void readCards(const std::vector<std::string>& texts, CardMerger& merger, std::vector<ReadProblem>& problems,
               ui::WorkProgress& progress) {
    std::size_t done = 0;
    try {
        for (const std::string& text : texts) {
            readVcfCards(
                text,
                [&](const Card& card) {
                    merger.add(card);
                    progress.report(++done, 0);
                    if (progress.cancelled()) throw ReadingCancelled{};
                },
                problems);
            merger.nextFile();
        }
    } catch (const ReadingCancelled&) {
    }
}

// The bytes of the file of `kind`, or nothing when they cannot be made (the reason in `error`) or
// 取消 was pressed.
std::optional<std::string> sheetBytes(SheetKind kind, const std::vector<std::string>& texts,
                                      const std::vector<Card>& cards, ui::WorkProgress& progress,
                                      std::error_code& error) {
    switch (kind) {
        case SheetKind::Xlsx:
            return formatXlsxFile(cards, &error);
        case SheetKind::AllFieldsCsv:
            return formatCardCsvFile(cards);
        case SheetKind::ContactCsv:
            break;
    }
    if (texts.size() > 1) return contactCsvOf(cards);
    Conversion conversion = convertVcfToCsv(texts.front(), [&](std::size_t done) {
        progress.report(done, cards.size());
        return !progress.cancelled();
    });
    if (progress.cancelled()) return std::nullopt;
    return std::move(conversion.text);
}

}  // namespace

void MainWindow::convertVcfFileToCsv(const std::filesystem::path& source) {
    convertVcfFilesToCsv({source});
}

// Every source is read before anything is asked: one that cannot be read, or sources without any
// record, fail before the save dialog, so the user is never asked where to put nothing. One file
// to the contact CSV file is converted exactly as it always was. Reading and saving run off the
// window's thread; 取消 leaves every file as it was.
void MainWindow::convertVcfFilesToCsv(const std::vector<std::filesystem::path>& sources) {
    std::vector<std::string> texts;
    CardMerger merger;
    std::vector<ReadProblem> problems;
    std::error_code error;
    const auto read = runConversion(textOf(Text::ReadingVcfFiles), error, [&](ui::WorkProgress& progress) {
        for (const fs::path& source : sources) {
            // A pipe or a device would hold the reading thread until it ends.
            std::optional<std::string> bytes = file_io::readRegularFile(source, &error);
            if (!bytes || progress.cancelled()) return;
            texts.push_back(std::move(*bytes));
        }
        readCards(texts, merger, problems, progress);
    });
    if (read == ui::WorkEnd::Cancelled) return;
    if (error) {
        tellReadFailed(window_, error);
        return;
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

    const auto saved =
        runConversion(textOf(Text::ConvertingVcfFiles), error, [&](ui::WorkProgress& progress) {
            const std::optional<std::string> bytes = sheetBytes(kind, texts, merger.cards(), progress, error);
            if (!bytes || progress.cancelled()) return;
            file_io::ReplacementFile replacement(*target);
            // 取消 up to the rename keeps the file that was there.
            if (!(replacement.ok() && replacement.write(*bytes) && replacement.finish() &&
                  !progress.cancelled() && replacement.commit()) &&
                !progress.cancelled())
                error = replacement.error();
        });
    if (saved == ui::WorkEnd::Cancelled) return;
    if (error) {
        tellSaveFailed(window_, Message::ConversionFailed, error);
        return;
    }
    tell(window_, Message::ConversionSucceeded);
    if (merger.merged() > 0) tellMerged(window_, merger.merged());
    reportUnreadableText(problems);
    reportRejectedRows(sources.front(), problems);
}

}  // namespace quenlo::app
