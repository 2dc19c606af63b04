// Files that reach the window without its buttons: named on the command line (the desktop's "open
// with") or dragged onto it from a file manager.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/settings.h"
#include "formats/text_file.h"
#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/ui/drops.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;

bool hasExtension(const fs::path& file, std::string_view extension) {
    const std::string own = file.extension().string();
    return own.size() == extension.size() + 1 &&
           ascii::equalsNoCase(std::string_view(own).substr(1), extension);
}

// What a file of each kind runs: the command its button would run once the source is chosen.
struct OpenRow {
    std::string_view extension;
    void (MainWindow::*convert)(const fs::path&);
};
const OpenRow kOpens[] = {
    {"csv", &MainWindow::convertCsvFileToVcf},
    {"xlsx", &MainWindow::convertCsvFileToVcf},
    {"xls", &MainWindow::convertCsvFileToVcf},
    {"vcf", &MainWindow::convertVcfFileToCsv},
};

const OpenRow* openRowFor(const fs::path& file) {
    for (const OpenRow& row : kOpens)
        if (hasExtension(file, row.extension)) return &row;
    return nullptr;
}

bool firstIsTextFile(const ui::DroppedFiles& files) {
    return !files.empty() && hasExtension(files.front(), "txt");
}

}  // namespace

// The dialogs start where they ended in the last run.
void MainWindow::rememberDialogFolder() {
    通用对话框1->setFolder(settings::dialogFolder());
    通用对话框1->onFolderChanged([](const fs::path& folder) { settings::setDialogFolder(folder); });
}

// The window takes the files it can convert; the two list boxes take text files, one entry a line.
void MainWindow::bindFileDrops() {
    ui::onFileDrop(
        window_,
        {.accepts = [](const ui::DroppedFiles& files) { return openRowFor(files.front()) != nullptr; },
         .dropped = [this](const ui::DroppedFiles& files) { openFiles(files); }});
    for (ui::EditBox* box : {编辑框_姓名, 编辑框_手机号}) {
        ui::onFileDrop(*box,
                       {.accepts = firstIsTextFile, .dropped = [this, box](const ui::DroppedFiles& files) {
                            if (files.size() > 1) tell(window_, Message::OneFileAtATime);
                            takeTextFile(*box, files.front());
                        }});
    }
}

// A file of a kind the window does not convert, or one that cannot be read, ends as a failed
// conversion would. The next file dialog opens in the file's folder.
void MainWindow::openFiles(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return;
    const bool allVcf =
        std::all_of(files.begin(), files.end(), [](const fs::path& f) { return hasExtension(f, "vcf"); });
    if (files.size() > 1 && allVcf) {
        if (files.front().has_parent_path()) 通用对话框1->setFolder(files.front().parent_path());
        convertVcfFilesToCsv(files);
        return;
    }
    if (files.size() > 1) tell(window_, Message::OneFileAtATime);
    const fs::path& file = files.front();
    if (file.has_parent_path()) 通用对话框1->setFolder(file.parent_path());
    const OpenRow* row = openRowFor(file);
    if (!row) {
        tell(window_, Message::ConversionFailed);
        return;
    }
    (this->*row->convert)(file);
}

// The whole text is one step to undo, so a file dropped onto the wrong box costs one Ctrl+Z.
void MainWindow::takeTextFile(ui::EditBox& box, const std::filesystem::path& file) {
    const auto bytes = file_io::readRegularFile(file);
    if (!bytes) {
        tell(window_, Message::ReadFailed);
        return;
    }
    ui::replaceTextUndoably(box, textFileToGbk(*bytes));
}

std::filesystem::path MainWindow::suggestedVcfName() const {
    if (vcfCodeSource_) return fs::path(vcfCodeSource_->stem()) += ".vcf";
    return newVcfFileName();
}

}  // namespace quenlo::app
