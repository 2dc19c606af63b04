#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/messages.h"
#include "formats/vcard_target.h"
#include "platform/ui/background_work.h"
#include "platform/ui/box_reader.h"

// The phones the VCF code is made for, as 组合框_导出格式 offers them, and how the code box's text
// meets the target's bytes: the box holds code page 936 like every other box; a 3.0 file is UTF-8.
namespace quenlo::app {

struct ExportTargetChoice {
    VcardTarget target;
    Text caption;      // short enough for the list
    Text description;  // the whole name of the target
};

// The choices in the order of the list, the default first.
std::span<const ExportTargetChoice> exportTargetChoices();

// The last line of a record: the code box keeps each record's lines together (see TextPreparer).
inline constexpr std::string_view kRecordEnd = "END:VCARD";

// Records written for `target`, laid out for the code box by a preparer made with kRecordEnd: UTF-8
// records go into the box as they are, never through the code page.
ui::PreparedText preparedCode(const ui::TextPreparer& preparer, std::string records, VcardTarget target);

// The bytes an export writes for the code box's text: a UTF-8 target's come out of the box as UTF-8.
// Called from work off the window's thread, as BoxReader is.
std::string exportBytes(const ui::BoxReader& codeBox, VcardTarget target);

}  // namespace quenlo::app
