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

// Several files may be chosen at once; they become one file, in the order the dialog gives them.
void MainWindow::onVcfToCsvClicked() {
    if (const auto sources = 通用对话框1->askFiles(vcfFilter()); !sources.empty())
        convertVcfFilesToCsv(sources);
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
    fillingFromFile_ = true;
    showRenderedCode(codeBoxText(std::move(conversion.text), target));
    fillingFromFile_ = false;
    vcfCodeSource_ = source;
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
