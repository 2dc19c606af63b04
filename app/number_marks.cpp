// The numbers box marks damaged and doubtful numbers as a spell checker marks words, and its
// context menu tidies the repairable ones and finds the marked ones.
#include "app/number_marks.h"

#include "app/main_window.h"
#include "formats/line_cursor.h"
#include "formats/number_check.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

struct Mark {
    NumberFault fault;
    std::string_view text;  // UTF-8 here; shown in code page 936
};

constexpr Mark kMarks[] = {
    {NumberFault::ScientificNotation, "号码被表格软件改成了科学计数法，无法还原"},
    {NumberFault::CutTo15Digits, "号码超过15位，末尾已被表格软件改成0，无法还原"},
    {NumberFault::NotAscii, "号码中有手机无法识别的字符，生成时会略去"},
    {NumberFault::NotDigits, "号码中有字母或其他字符"},
    {NumberFault::NotValid, "不是有效的电话号码，请检查位数和号段"},
};

}  // namespace

std::optional<std::string> numberMark(std::string_view line) {
    const NumberCheck check = checkNumber(line);
    for (const Mark& mark : kMarks)
        if (mark.fault == check.fault) return codepage::utf8ToGbk(mark.text);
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
