// After a conversion that succeeded: the rows it left out or whose numbers are lost, told in one
// more box, and saved as a CSV file beside the source when the user wants them.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/list_checks.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "formats/rejected_rows.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace quenlo::app {
namespace {

// The file the save dialog proposes: beside the source, named after it.
std::filesystem::path rejectsFileFor(const std::filesystem::path& source) {
    return source.parent_path() / (source.stem().string() + "_未转换的行.csv");
}

std::string rejectedRowsReport(std::span<const ReadProblem> problems) {
    std::vector<RowToCheck> rows;
    for (std::size_t i = 0; i < problems.size() && i < kRowsListed; ++i)
        rows.push_back({problems[i].line, whyRowRejected(problems[i])});
    return rowsReport("有 {} 行没有转换或号码已损坏：", rows, problems.size()) +
           codepage::utf8ToGbk("\r\n\r\n将把这些行另存为CSV文件，是否继续？");
}

}  // namespace

void MainWindow::reportRejectedRows(const std::filesystem::path& source,
                                    const std::vector<ReadProblem>& problems) {
    const std::vector<ReadProblem> rows = rowProblems(problems);
    if (rows.empty()) return;
    if (askAbout(window_, rejectedRowsReport(rows)) != ui::MessageAnswer::Yes) return;
    const auto target = 通用对话框1->ask(ui::FileDialogMode::Save, csvFilter(), {}, rejectsFileFor(source));
    if (!target) return;
    int error = 0;
    if (file_io::writeFileAtomically(*target, formatRejectedRows(rows), &error))
        tell(window_, Message::Saved);
    else
        tellSaveFailed(window_, Message::SaveFailed, error);
}

}  // namespace quenlo::app
