#pragma once

#include <span>
#include <string>

#include "formats/vcard_target.h"

// The phones the VCF code is made for, as 组合框_导出格式 offers them, and how the code box's text
// meets the target's bytes: the box holds code page 936 like every other box; a 3.0 file is UTF-8.
namespace quenlo::app {

struct ExportTargetChoice {
    VcardTarget target;
    const char* caption;      // UTF-8, short enough for the list
    const char* description;  // UTF-8, the whole name of the target
};

// The choices in the order of the list, the default first.
std::span<const ExportTargetChoice> exportTargetChoices();

// The code box's text for records written for `target`.
std::string codeBoxText(std::string records, VcardTarget target);

// The bytes an export writes for the code box's text.
std::string exportBytes(std::string boxText, VcardTarget target);

}  // namespace quenlo::app
