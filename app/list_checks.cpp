#include "app/list_checks.h"

#include <optional>

#include "app/number_marks.h"
#include "formats/line_cursor.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

std::string gbk(std::string_view utf8) {
    return codepage::utf8ToGbk(utf8);
}

// Walks both boxes line by line; `each` gets the line number and both lines (empty past a box's end).
template <class Each>
void forEachLinePair(std::string_view nameText, std::string_view numberText, Each each) {
    // Blank lines count, the last one of a box too: the lines as the user counts them.
    LineCursor names(nameText, {.emptyLastLine = true});
    LineCursor numbers(numberText, {.emptyLastLine = true});
    for (std::size_t line = 1;; ++line) {
        std::string_view name, number;
        const bool moreNames = names.next(name);
        const bool moreNumbers = numbers.next(number);
        if (!moreNames && !moreNumbers) return;
        if (!each(line, ascii::trimBlanks(name), ascii::trimBlanks(number))) return;
    }
}

}  // namespace

std::string countMismatch(std::string_view nameText, std::string_view numberText) {
    std::size_t names = 0, numbers = 0, firstUneven = 0;
    bool onlyName = false;
    forEachLinePair(nameText, numberText,
                    [&](std::size_t line, std::string_view name, std::string_view number) {
                        names += !name.empty();
                        numbers += !number.empty();
                        if (firstUneven == 0 && name.empty() != number.empty()) {
                            firstUneven = line;
                            onlyName = !name.empty();
                        }
                        return true;
                    });
    std::string text = "姓名 " + std::to_string(names) + " 个，手机号 " + std::to_string(numbers) + " 个";
    if (firstUneven != 0)
        text += "；第 " + std::to_string(firstUneven) + (onlyName ? " 行只有姓名" : " 行只有手机号");
    return gbk(text);
}

std::vector<RowToCheck> rowsToCheck(std::string_view nameText, std::string_view numberText) {
    std::vector<RowToCheck> rows;
    // Blank lines after the last entry of both boxes pair nothing differently.
    std::size_t lastEntryLine = 0;
    forEachLinePair(nameText, numberText,
                    [&](std::size_t line, std::string_view name, std::string_view number) {
                        if (!name.empty() || !number.empty()) lastEntryLine = line;
                        return true;
                    });
    forEachLinePair(nameText, numberText,
                    [&](std::size_t line, std::string_view name, std::string_view number) {
                        if (line > lastEntryLine) return false;
                        if (name.empty() && !number.empty())
                            rows.push_back({line, gbk("姓名是空行，之后的姓名与号码错开配对")});
                        else if (number.empty() && !name.empty())
                            rows.push_back({line, gbk("号码是空行，之后的姓名与号码错开配对")});
                        if (!number.empty())
                            if (std::optional<std::string> why = numberMark(number))
                                rows.push_back({line, gbk("号码 ") + std::string(number) + gbk("：") + *why});
                        return true;
                    });
    return rows;
}

std::string rowsReport(std::string_view headlineUtf8, std::span<const RowToCheck> rows, std::size_t total) {
    std::string headline(headlineUtf8);
    if (const std::size_t at = headline.find("{}"); at != std::string::npos)
        headline.replace(at, 2, std::to_string(total));
    std::string text = gbk(headline);
    for (std::size_t i = 0; i < rows.size() && i < kRowsListed; ++i)
        text += gbk("\r\n第 " + std::to_string(rows[i].line) + " 行：") + rows[i].why;
    if (total > kRowsListed) text += gbk("\r\n……另有 " + std::to_string(total - kRowsListed) + " 行");
    return text;
}

}  // namespace quenlo::app
