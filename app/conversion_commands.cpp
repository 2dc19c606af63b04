// The three commands of the conversion group: CSV to VCF code, a .vcf file to a CSV file, and the
// sample CSV file.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "app/export_target.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "formats/file_conversion.h"
#include "formats/sample_csv.h"
#include "platform/file_io.h"
#include "platform/shell.h"
#include "platform/ui/background_work.h"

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
// and UTF-16 text are taken as well, told by their content. Reading, converting and laying out the
// records run off the window's thread; 取消 leaves the box as it was.
void MainWindow::convertCsvFileToVcf(const std::filesystem::path& source) {
    const VcardTarget target = exportTarget();
    std::error_code error;
    std::optional<std::string> csv;
    const auto read = runConversion(textOf(Text::ReadingFile), error, [&](ui::WorkProgress&) {
        csv = file_io::readRegularFile(source, &error);
    });
    if (read == ui::WorkEnd::Cancelled) return;
    if (!csv) {
        tellReadFailed(window_, error);
        return;
    }
    // A cancelled preview leaves everything as it was.
    const std::optional<ColumnChoice> columns = chooseColumns(*csv);
    if (!columns) return;
    const ui::TextPreparer preparer(*编辑框_vcf代码区, kRecordEnd);
    Conversion conversion;
    ui::PreparedText code;
    const auto end = runConversion(textOf(Text::ConvertingCsvFile), error, [&](ui::WorkProgress& progress) {
        if (progress.cancelled()) return;
        conversion = convertCsvToVcf(*csv, target, *columns, [&](std::size_t done) {
            progress.report(done, 0);
            return !progress.cancelled();
        });
        if (conversion.succeeded() && !progress.cancelled())
            code = preparedCode(preparer, std::move(conversion.text), target);
    });
    if (end == ui::WorkEnd::Cancelled) return;
    if (!conversion.succeeded()) {
        tellReadFailed(window_, error);
        return;
    }
    fillingFromFile_ = true;
    showRenderedCode(std::move(code));
    fillingFromFile_ = false;
    vcfCodeSource_ = source;
    tell(window_, Message::ConversionSucceeded);
    reportUnreadableText(conversion.problems);
    reportRejectedRows(source, conversion.problems);
}

// A list too large for the memory left fails as a conversion, with its reason, rather than ending
// the program.
ui::WorkEnd MainWindow::runConversion(std::string_view gbkWhat, std::error_code& error,
                                      const std::function<void(ui::WorkProgress&)>& work) {
    try {
        return ui::runInBackground(window_, gbkWhat, work);
    } catch (const std::bad_alloc&) {
        error = systemError(ENOMEM);
        return ui::WorkEnd::Done;
    }
}

// The sample goes to the user's own folder in the temporary folder: always writable for them,
// nothing of theirs is overwritten there, and no one else can plant a file of that name.
void MainWindow::onShowCsvFormatClicked() {
    const std::optional<std::filesystem::path> folder = file_io::privateTemporaryFolder();
    if (!folder) {
        tell(window_, Message::SaveFailed);
        return;
    }
    std::error_code error;
    if (!writeSampleCsvFile(*folder, &error)) {
        tellSaveFailed(window_, Message::SaveFailed, error);
        return;
    }
    // The file is saved, which is what was asked; an editor that does not start is the desktop's to report.
    static_cast<void>(shell::open(sampleCsvFilePath(*folder).string()));
}

}  // namespace quenlo::app
