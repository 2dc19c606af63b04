// The numbers box marks damaged and doubtful numbers as a spell checker marks words, and its
// context menu tidies the repairable ones and finds the marked ones.
#include "app/number_marks.h"

#include "app/main_window.h"
#include "app/messages.h"
#include "formats/line_cursor.h"
#include "formats/number_check.h"

namespace quenlo::app {
namespace {

struct Mark {
    NumberFault fault;
    Text text;
};

constexpr Mark kMarks[] = {
    {NumberFault::ScientificNotation, Text::ScientificNotation},
    {NumberFault::CutTo15Digits, Text::CutTo15Digits},
    {NumberFault::NotAscii, Text::NumberNotAscii},
    {NumberFault::NotDigits, Text::NumberNotDigits},
    {NumberFault::NotValid, Text::NumberNotValid},
};

}  // namespace

std::optional<std::string> numberMark(std::string_view line) {
    const NumberCheck check = checkNumber(line);
    for (const Mark& mark : kMarks)
        if (mark.fault == check.fault) return textOf(mark.text);
    return std::nullopt;
}

std::string tidyNumberText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    LineCursor lines(text, {.emptyLastLine = true});
    for (std::string_view line; lines.next(line);) {
        NumberCheck check = checkNumber(line);
        out += check.verdict == NumberClass::Repairable ? std::string_view(check.tidy) : line;
        out += lines.lineEnd();
    }
    return out;
}

// One edit for the whole box, so one Ctrl+Z brings the numbers back as they were typed; a box with
// nothing to tidy is left alone and gets no step to undo.
void MainWindow::onTidyNumbersChosen() {
    const std::string numbers = 编辑框_手机号->text();
    const std::string tidy = tidyNumberText(numbers);
    if (tidy != numbers) 编辑框_手机号->replaceTextAsOneEdit(tidy);
}

void MainWindow::onSelectDoubtfulNumberChosen() {
    编辑框_手机号->selectNextMarkedLine();
}

}  // namespace quenlo::app
