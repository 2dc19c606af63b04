#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the numbers box shows of the number checker (formats/number_check.h): why a line is
// marked, and the box's text with the repairable numbers tidied. Texts are code page 936.
namespace quenlo::app {

// Why a line of the numbers box is marked, in Chinese: for damaged and doubtful numbers; nothing
// for fine and repairable ones and for blank lines.
std::optional<std::string> numberMark(std::string_view line);

// The text with every repairable line replaced by its tidied number; every other line, blank
// lines and the line ends stay as they were.
std::string tidyNumberText(std::string_view text);

}  // namespace quenlo::app
