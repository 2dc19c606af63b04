#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

// Local files dragged onto the window from a file manager. Drags that carry no addresses (text
// moved within or between boxes) are left to the controls as before; drags with any address that
// is not a local file are refused, so nothing is ever fetched from elsewhere.
namespace quenlo::ui {

using DroppedFiles = std::vector<std::filesystem::path>;

struct FileDropTarget {
    // Whether these files may be dropped here. A refused drag shows the pointer that says so.
    std::function<bool(const DroppedFiles&)> accepts;
    // Runs after the drop has ended, so it may show dialogs; the files are in the order dragged.
    std::function<void(const DroppedFiles&)> dropped;
};

// Files dropped anywhere on the window where no control takes them itself, boxes included.
void onFileDrop(Window& window, FileDropTarget target);
// Files dropped onto this control; what it does not accept is offered to the window.
void onFileDrop(VisibleControl& control, FileDropTarget target);

// Replaces a box's whole text as one edit the user can undo, raising text changed as typing does.
void replaceTextUndoably(EditBox& box, std::string_view gbk);

}  // namespace quenlo::ui
