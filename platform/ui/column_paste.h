#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/ui.h"

// Two columns pasted at once into two multi-line boxes.
namespace quenlo::ui {

// Takes a pasted text (code page 936, CR LF between lines) apart into the texts of two boxes, or
// gives nothing when the paste is to go in as it is.
using PasteSplit = std::function<std::optional<std::pair<std::string, std::string>>(std::string_view gbk)>;

// Binds two multi-line boxes: a paste into either of them that `split` takes apart puts its first
// part into `first` and its second part into `second`. The box pasted into takes its part at the
// cursor, the other box at its end, each part starting on a line of its own when the box's text
// ends there. The two insertions are one step: undo in either box takes back both, and redo puts
// back both, until another edit of either box.
void pasteIntoBoth(EditBox& first, EditBox& second, const PasteSplit& split);

}  // namespace quenlo::ui
