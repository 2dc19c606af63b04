/*
 * Builds the extra text shown about the name and number boxes: the two entry counts with the first
 * line where only one box has an entry, the lines worth a look, and a capped report of those
 * lines. Both checks walk the boxes side by side through forEachLinePair, which trims each line
 * and stops when both boxes run out or the callback returns false. rowsToCheck walks twice: first
 * to find the last line holding any entry, then to collect rows up to that line. All texts come
 * from textOf, so they are in code page 936.
 */
#include "app/list_checks.h"

#include <optional>

#include "app/messages.h"
#include "app/number_marks.h"
#include "formats/line_cursor.h"
#include "platform/ascii.h"

namespace quenlo::app {
namespace {

// Walks both boxes line by line; `each` gets the line number and both lines (empty past a box's end).
template <class Each>
void forEachLinePair(std::string_view nameText, std::string_view numberText, Each each) {
    // Blank lines count, the last one of a box too: the lines as the user counts them.
    LineCursor names(nameText, {.emptyLastLine = true});
    LineCursor numbers(numberText, {.emptyLastLine = true});
    // Numbering starts at 1 and has no upper bound; the loop ends only through one of the two
    // returns below.
    for (std::size_t line = 1;; ++line) {
        // Declared inside the loop so that each line starts with both views empty.
        std::string_view name, number;
        const bool moreNames = names.next(name);
        const bool moreNumbers = numbers.next(number);
        // The walk goes on while either box has lines, so the tail of the longer box is still
        // visited with an empty partner.
        if (!moreNames && !moreNumbers) return;
        // Trimming makes a line of only blanks count as empty. A false return from `each` ends the
        // walk early, which rowsToCheck relies on.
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
                        // Line numbers start at 1, so 0 means no uneven line has been found yet;
                        // only the first one is kept. Example: names "A", "", "B" and numbers "1",
                        // "2", "3" give names 2, numbers 3, firstUneven 2 and onlyName false.
                        if (firstUneven == 0 && name.empty() != number.empty()) {
                            firstUneven = line;
                            onlyName = !name.empty();
                        }
                        return true;
                    });
    // The counts are always reported; the clause about the uneven line is added only when one was
    // found.
    std::string text = textOf(Text::ListCounts, {std::to_string(names), std::to_string(numbers)});
    if (firstUneven != 0)
        text +=
            textOf(onlyName ? Text::OnlyNameOnLine : Text::OnlyNumberOnLine, {std::to_string(firstUneven)});
    return text;
}

std::vector<RowToCheck> rowsToCheck(std::string_view nameText, std::string_view numberText) {
    std::vector<RowToCheck> rows;
    // Blank lines after the last entry of both boxes pair nothing differently.
    std::size_t lastEntryLine = 0;
    forEachLinePair(nameText, numberText,
                    [&](std::size_t line, std::string_view name, std::string_view number) {
                        // First pass: the last line on which either box has an entry.
                        if (!name.empty() || !number.empty()) lastEntryLine = line;
                        return true;
                    });
    forEachLinePair(nameText, numberText,
                    [&](std::size_t line, std::string_view name, std::string_view number) {
                        // Returning false ends the walk, so blank lines after the last entry never
                        // produce rows.
                        if (line > lastEntryLine) return false;
                        if (name.empty() && !number.empty())
                            rows.push_back({line, textOf(Text::NameLineBlank)});
                        else if (number.empty() && !name.empty())
                            rows.push_back({line, textOf(Text::NumberLineBlank)});
                        // The number is checked even when the name is blank, so one line can give
                        // two rows: one for the blank name and one for the marked number.
                        if (!number.empty())
                            if (std::optional<std::string> why = numberMark(number))
                                rows.push_back({line, textOf(Text::MarkedNumber, {number, *why})});
                        return true;
                    });
    return rows;
}

std::string rowsReport(Text headline, std::span<const RowToCheck> rows, std::size_t total) {
    std::string text = textOf(headline, {std::to_string(total)});
    // At most kRowsListed rows are listed, whatever rows.size() is. The headline and the remainder
    // use `total`, so a caller may pass only the first rows. Example: total 25 and 10 rows gives
    // the headline with 25, ten lines, then a line saying 15 more.
    for (std::size_t i = 0; i < rows.size() && i < kRowsListed; ++i)
        text += textOf(Text::RowOnLine, {std::to_string(rows[i].line), rows[i].why});
    if (total > kRowsListed) text += textOf(Text::MoreRows, {std::to_string(total - kRowsListed)});
    return text;
}

}  // namespace quenlo::app
