#include "formats/two_columns.h"

#include <vector>

#include "formats/column_finder.h"
#include "formats/contact_table.h"
#include "formats/line_cursor.h"
#include "platform/ascii.h"

namespace quenlo {
namespace {

// The lines of the block (see LineCursor).
std::vector<std::string_view> linesOf(std::string_view text, bool& endsWithLineEnd) {
    std::vector<std::string_view> lines;
    LineCursor cursor(text);
    for (std::string_view line; cursor.next(line);)
        lines.push_back(line);
    endsWithLineEnd = !cursor.lineEnd().empty();
    return lines;
}

bool holdsText(std::string_view line) {
    return line.find_first_not_of(" \t") != std::string_view::npos;
}

TableRow rowOf(std::string_view line, std::size_t number) {
    TableRow row;
    row.line = number;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        row.cells.emplace_back(ascii::trimBlanks(line.substr(start, tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    row.count = row.cells.size();
    return row;
}

}  // namespace

std::optional<TwoColumns> splitTwoColumns(std::string_view text) {
    bool endsWithLineEnd = false;
    const std::vector<std::string_view> lines = linesOf(text, endsWithLineEnd);
    // A stray tab on a blank line makes no table of a column of numbers.
    bool table = false;
    for (const std::string_view line : lines)
        table = table || (holdsText(line) && line.find('\t') != std::string_view::npos);
    if (!table) return std::nullopt;

    std::vector<TableRow> rows;
    rows.reserve(lines.size());
    std::vector<TableRow> top;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        rows.push_back(rowOf(lines[i], i + 1));
        if (top.size() < kRowsLookedAt && rows.back().holdsText()) top.push_back(rows.back());
    }
    Columns columns = findColumns(top).columns;
    if (!columns.number) {
        // Nothing looks like numbers: the first two cells, as the boxes have always taken them.
        columns.name = {{0, NamePart::Whole}};
        columns.number = 1;
        columns.labelled.clear();
    }
    // Only a header that says so is left out: a pasted first row with an empty number is a contact.
    if (columns.foundBy != FoundBy::Header && !top.empty() && top[0].cell(*columns.number).empty())
        columns.firstLine = 0;

    TwoColumns out;
    out.first.reserve(text.size());
    out.second.reserve(text.size());
    Contact contact;
    bool firstLine = true;
    for (const TableRow& row : rows) {
        if (row.line < columns.firstLine) continue;
        if (!firstLine) {
            out.first += "\r\n";
            out.second += "\r\n";
        }
        firstLine = false;
        contactFromRow(row, columns, contact);
        out.first += contact.name;
        out.second += contact.number;
    }
    if (endsWithLineEnd && !firstLine) {
        out.first += "\r\n";
        out.second += "\r\n";
    }
    return out;
}

}  // namespace quenlo
