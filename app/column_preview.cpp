// Before a contact file whose columns are not clear is converted: the import preview, where the user
// sees its top rows and chooses the name and number columns.
#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "formats/column_finder.h"
#include "formats/csv.h"
#include "platform/ui/import_preview.h"

namespace quenlo::app {
namespace {

constexpr std::size_t kRowsShown = 50;

// The entries of the drop-downs: the split name the file's header gave, if any, then every column.
struct Entries {
    std::vector<std::string> titles;  // one per column: "C (姓名)"
    bool splitName = false;           // the first entry of "姓名列" is the split name found
};

Entries entriesFor(const ColumnAnswer& found) {
    Entries entries;
    for (std::size_t c = 0; c < found.columns.width; ++c)
        entries.titles.push_back(columnTitle(c, found.header));
    entries.splitName = found.columns.name.size() > 1;
    return entries;
}

ui::PreviewTable previewTable(const std::vector<TableRow>& top, const ColumnAnswer& found,
                              const Entries& entries) {
    ui::PreviewTable table;
    for (std::size_t r = 0; r < top.size() && r < kRowsShown; ++r) {
        std::vector<std::string> cells = top[r].cells;
        cells.resize(std::min(cells.size(), found.columns.width));
        table.rows.push_back(std::move(cells));
        table.lines.push_back(top[r].line);
    }
    if (entries.splitName) {
        std::string joined;
        for (const NameColumn& n : found.columns.name)
            joined += (joined.empty() ? "" : " + ") + columnTitle(n.column, found.header);
        table.nameChoices.push_back(joined);
    }
    table.nameChoices.insert(table.nameChoices.end(), entries.titles.begin(), entries.titles.end());
    table.numberChoices = entries.titles;
    return table;
}

ui::PreviewChoice choiceOf(const ColumnAnswer& found, const Entries& entries) {
    ui::PreviewChoice choice;
    const Columns& columns = found.columns;
    if (!entries.splitName && !columns.name.empty()) choice.name = columns.name.front().column;
    choice.number = columns.number.value_or(0);
    choice.header = columns.headerRows > 0;
    return choice;
}

// The columns a choice in the preview stands for.
Columns columnsOf(const ui::PreviewChoice& choice, const std::vector<TableRow>& top,
                  const ColumnAnswer& found, const Entries& entries) {
    Columns columns = found.columns;
    if (!(entries.splitName && choice.name == 0))
        columns.name = {{choice.name - (entries.splitName ? 1 : 0), NamePart::Whole}};
    if (columns.number != choice.number) columns.labelled.clear();
    columns.number = choice.number;
    columns.headerRows = choice.header ? std::max<std::size_t>(found.columns.headerRows, 1) : 0;
    columns.firstLine = firstContactLine(top, columns.headerRows);
    columns.foundBy = FoundBy::Request;
    columns.sure = true;
    return columns;
}

// "将写入 120 个联系人，3 行有问题"
std::string previewLine(std::string_view bytes, const Columns& columns) {
    std::size_t contacts = 0;
    std::vector<ReadProblem> problems;
    readCsvFile(
        bytes, ColumnChoice{{}, columns, {}}, [&](const Contact&) { ++contacts; }, problems);
    std::size_t rows = 0;
    std::size_t lastLine = 0;
    for (const ReadProblem& p : problems) {
        if (!isRowProblem(p.kind) || (rows > 0 && p.line == lastLine)) continue;
        ++rows;
        lastLine = p.line;
    }
    std::string text = textOf(Text::PreviewContacts, {std::to_string(contacts)});
    if (rows > 0) text += textOf(Text::PreviewRowsWithProblems, {std::to_string(rows)});
    return text;
}

}  // namespace

std::optional<ColumnChoice> MainWindow::chooseColumns(std::string_view bytes) {
    std::vector<ReadProblem> problems;
    const std::vector<TableRow> top = contactFileTop(bytes, std::nullopt, problems);
    const ColumnAnswer found = findColumns(top);
    // What the file's look tells is taken as it is; so is a file nothing can be read from, which
    // fails as before.
    if (top.empty() || found.columns.clear() || found.columns.width == 0) return ColumnChoice{};
    const Entries entries = entriesFor(found);
    const auto chosen =
        ui::askImportPreview(window_, textOf(Text::ImportPreviewTitle), previewTable(top, found, entries),
                             choiceOf(found, entries), [&](const ui::PreviewChoice& choice) {
                                 return previewLine(bytes, columnsOf(choice, top, found, entries));
                             });
    if (!chosen) return std::nullopt;
    return ColumnChoice{{}, columnsOf(*chosen, top, found, entries), {}};
}

}  // namespace quenlo::app
