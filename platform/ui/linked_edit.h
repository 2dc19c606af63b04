#pragma once

#include <span>
#include <string_view>

#include "platform/ui/ui.h"

// Commands that change several boxes at once, taken back as one step.
namespace quenlo::ui {

struct BoxText {
    EditBox* box;
    std::string_view gbk;  // the box's new text
};

// Replaces the text of each multi-line box as one edit that Ctrl+Z undoes, and links the edits:
// undo in any of the boxes takes back all of them, and redo puts all of them back, until another
// edit of any of them. A box whose text is already the new one is left alone and gets no step.
// Each changed box raises text changed.
void replaceTextsAsOneEdit(std::span<const BoxText> changes);

}  // namespace quenlo::ui
