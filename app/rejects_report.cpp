// After a conversion that succeeded: the rows it left out or whose numbers are lost or doubtful,
// told in one more box, and saved as a CSV file beside the source when the user wants them.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/list_checks.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "formats/rejected_rows.h"
#include "platform/file_io.h"

namespace quenlo::app {
namespace {

// A card in a .vcf file is known by its name, not by the line its record begins on: the name leads
// and the line follows.
std::string rejectedRowsReport(std::span<const ReadProblem> rows, bool byName) {
    std::string text = textOf(Text::RowsRejected, {std::to_string(rows.size())});
    for (std::size_t i = 0; i < rows.size() && i < kRowsListed; ++i) {
        const std::string line = std::to_string(rows[i].line);
        if (byName && !rows[i].row.name.empty())
            text += textOf(Text::RowByName, {rows[i].row.name, whyRowRejected(rows[i]), line});
        else
            text += textOf(Text::RowOnLine, {line, whyRowRejected(rows[i])});
    }
    if (rows.size() > kRowsListed)
        text += textOf(Text::MoreRows, {std::to_string(rows.size() - kRowsListed)});
    text += textOf(Text::SaveRejectsQuestion);
    return text;
}

}  // namespace

void MainWindow::reportRejectedRows(const std::filesystem::path& source,
                                    const std::vector<ReadProblem>& problems) {
    const std::vector<ReadProblem> rows = rowProblems(problems);
    if (rows.empty()) return;
    const bool byName = source.extension() == ".vcf" || source.extension() == ".VCF";
    if (askAbout(window_, rejectedRowsReport(rows, byName)) != ui::MessageAnswer::Yes) return;
    const auto target = 通用对话框1->ask(ui::FileDialogMode::Save, csvFilter(), {}, rejectsFileName(source));
    if (!target) return;
    std::error_code error;
    if (file_io::writeFileAtomically(*target, formatRejectedRows(rows), &error))
        tell(window_, Message::Saved);
    else
        tellSaveFailed(window_, Message::SaveFailed, error);
}

}  // namespace quenlo::app
