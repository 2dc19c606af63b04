#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

class QWidget;

// Seams for tests: dialogs that answer from a script, and what they showed.
namespace quenlo::ui::testing {

enum class DialogKind { Message, OpenFile, SaveFile, ImportPreview };

// One dialog as it would have appeared. Texts are code page 936, as the caller gave them.
struct ShownDialog {
    DialogKind kind = DialogKind::Message;
    std::string title;
    std::string text;  // the message, the file dialog's filter, or the preview's line when it closed
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    std::filesystem::path start;          // the file a file dialog proposed
    std::filesystem::path folder;         // a file dialog's folder when it opened
    std::filesystem::path suggestedName;  // and the name it offered
    std::size_t filter = 0;               // the filter it started with, by its place
    bool splitOffered = false;            // a save dialog's split option, and its state
    FileDialog::Split split;
};

// From now on no message box or file dialog is shown; each takes the next scripted answer of its
// sort and is logged. Without a scripted answer a message box answers Ok (No when it asks yes or
// no) and a file dialog is cancelled. Starting again clears the script and the log.
void scriptDialogs();
void stopScriptingDialogs();

// Queues the answer of the next message box.
void setNextAnswer(MessageAnswer answer);
// Queues the file the next file dialog returns as if the user had typed it; nothing means
// cancelled.
void setNextFile(std::optional<std::filesystem::path> file);
// Queues the files the next dialog that asks for several returns; such a dialog takes a queued single
// file when there are no lists queued.
void setNextFiles(std::vector<std::filesystem::path> files);
// Makes the next dialog that asks for one file end with the filter at `index` chosen, as if the user
// had picked it; without this a dialog ends with the filter it started with.
void setNextFilter(std::size_t index);

// What the next import preview does while it is open, on the real dialog: find its controls by
// name, change them, press 确定 or 取消. A preview without an action, or left open by it, is
// cancelled.
using PreviewAction = std::function<void(QWidget* dialog)>;
void setNextPreviewAction(PreviewAction action);
// Queues the split choice the next save dialog that offers one returns.
void setNextSplit(FileDialog::Split split);

const std::vector<ShownDialog>& shownDialogs();
void clearShownDialogs();
// Answers and files queued but not yet taken.
int unusedAnswers();

// The platform's filter list ("VCF文件(*.vcf)" ...) made from the system's filter text, as UTF-8.
std::vector<std::string> platformFilters(std::string_view filter);

}  // namespace quenlo::ui::testing
