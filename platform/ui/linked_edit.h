#pragma once

#include <span>
#include <string_view>

#include "platform/ui/background_work.h"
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

// The same for long texts: each replacement made off the window's thread by
// TextPreparer::prepareReplacement (an empty one for a box left alone) is put into its box at once,
// and their steps are linked as above. The boxes' earlier steps go with their old documents.
struct PreparedBoxText {
    EditBox* box;
    PreparedText text;
};
void putReplacementsInPlace(std::span<PreparedBoxText> changes);

}  // namespace quenlo::ui
