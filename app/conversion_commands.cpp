// The three commands of the conversion group: CSV to VCF code, a .vcf file to a CSV file, and the
// sample CSV file.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/export_target.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "formats/csv.h"
#include "platform/file_io.h"
#include "platform/shell.h"

namespace quenlo::app {

void MainWindow::onCsvToVcfClicked() {
    通用对话框1->selectFilter(kContactTableFilterShown);
    if (const auto source = 通用对话框1->ask(ui::FileDialogMode::Open, contactTableFilter()))
        convertCsvFileToVcf(*source);
}

void MainWindow::onVcfToCsvClicked() {
    if (const auto source = 通用对话框1->ask(ui::FileDialogMode::Open, vcfFilter()))
        convertVcfFileToCsv(*source);
}

// The VCF code goes into the code box, where export saves it. A file without any contact is a
// failure too, so the box is never emptied by a file that was not what the user meant. Spreadsheets
// and UTF-16 text are taken as well, told by their content.
void MainWindow::convertCsvFileToVcf(const std::filesystem::path& source) {
    const auto csv = file_io::readFile(source);
    const VcardTarget target = exportTarget();
    // A cancelled preview leaves everything as it was.
    const std::optional<ColumnChoice> columns = csv ? chooseColumns(*csv) : ColumnChoice{};
    if (!columns) return;
    Conversion conversion = csv ? convertCsvToVcf(*csv, target, *columns) : Conversion{};
    if (!conversion.succeeded()) {
        tell(window_, Message::ConversionFailed);
        return;
    }
    编辑框_vcf代码区->setText(codeBoxText(std::move(conversion.text), target));
    vcfCodeSource_ = source;
    tell(window_, Message::ConversionSucceeded);
    reportUnreadableText(conversion.problems);
    reportRejectedRows(source, conversion.problems);
}

// A source without any record fails before the save dialog, so the user is never asked where to
// put nothing. The CSV file is offered under the source's name.
void MainWindow::convertVcfFileToCsv(const std::filesystem::path& source) {
    const auto vcf = file_io::readFile(source);
    const Conversion conversion = vcf ? convertVcfToCsv(*vcf) : Conversion{};
    if (!conversion.succeeded()) {
        tell(window_, Message::ConversionFailed);
        return;
    }
    通用对话框1->suggestName(std::filesystem::path(source.stem()) += ".csv");
    const auto target = 通用对话框1->ask(ui::FileDialogMode::Save, csvFilter());
    if (!target) return;
    int error = 0;
    if (!file_io::writeFileAtomically(*target, conversion.text, &error)) {
        tellSaveFailed(window_, Message::ConversionFailed, error);
        return;
    }
    tell(window_, Message::ConversionSucceeded);
    reportUnreadableText(conversion.problems);
    reportRejectedRows(source, conversion.problems);
}

// The sample goes to the user's own folder in the temporary folder: always writable for them,
// nothing of theirs is overwritten there, and no one else can plant a file of that name.
void MainWindow::onShowCsvFormatClicked() {
    const std::optional<std::filesystem::path> folder = file_io::privateTemporaryFolder();
    if (!folder) {
        tell(window_, Message::SaveFailed);
        return;
    }
    int error = 0;
    if (!writeSampleCsvFile(*folder, &error)) {
        tellSaveFailed(window_, Message::SaveFailed, error);
        return;
    }
    shell::open(sampleCsvFilePath(*folder).string());
}

}  // namespace quenlo::app
