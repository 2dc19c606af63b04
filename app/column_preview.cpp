// Before a contact file whose columns are not clear is converted: the import preview, where the user
// sees its top rows and chooses the name and number columns.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"
#include "formats/column_finder.h"
#include "formats/csv.h"
#include "formats/spreadsheet.h"
#include "platform/codepage.h"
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
std::string previewLine(std::string_view bytes, const Columns& columns, std::optional<std::size_t> sheet) {
    std::size_t contacts = 0;
    std::vector<ReadProblem> problems;
    readCsvFile(
        bytes, ColumnChoice{{}, columns, sheet, true}, [&](const Contact&) { ++contacts; }, problems);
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

// The worksheets a user may pick in a workbook: the visible ones, as the spreadsheet program shows
// its tabs. Each entry's index in listSheets' list.
struct Worksheets {
    std::vector<std::size_t> indexes;
    std::vector<std::string> names;  // code page 936
    std::size_t opening = 0;         // the entry the spreadsheet program opens on
};

Worksheets worksheetsOf(std::string_view bytes) {
    Worksheets worksheets;
    if (spreadsheetKind(bytes) == SpreadsheetKind::None) return worksheets;
    const SheetList list = listSheets(bytes);
    for (std::size_t i = 0; i < list.sheets.size(); ++i) {
        const SheetInfo& sheet = list.sheets[i];
        if (sheet.kind != SheetKind::Worksheet || !sheet.visible) continue;
        if (list.opening == i) worksheets.opening = worksheets.indexes.size();
        worksheets.indexes.push_back(i);
        worksheets.names.push_back(codepage::utf8ToGbk(sheet.name));
    }
    return worksheets;
}

// One sheet (or the one table of a text file) as the preview shows it.
struct Page {
    std::optional<std::size_t> sheet;  // index in listSheets' list; none for a text file
    std::vector<TableRow> top;
    ColumnAnswer found;
    Entries entries;

    bool unreadable = false;  // a problem stopped the reading: the conversion will say which

    Page(std::string_view bytes, std::optional<std::size_t> sheetIndex) : sheet(sheetIndex) {
        std::vector<ReadProblem> problems;
        top = contactFileTop(bytes, sheet, problems);
        found = findColumns(top);
        entries = entriesFor(found);
        unreadable = std::any_of(problems.begin(), problems.end(),
                                 [](const ReadProblem& p) { return stopsReading(p.kind); });
    }

    // The file gives nothing to choose from here.
    bool empty() const { return top.empty() || found.columns.width == 0; }
    ColumnChoice choice(const ui::PreviewChoice& chosen) const {
        return {{}, columnsOf(chosen, top, found, entries), sheet};
    }
};

// The preview is asked for when the sheet the file opens on leaves a doubt: its columns are not
// clear, or a workbook's opening sheet is empty while it has other sheets that may hold the list.
bool needsPreview(const Page& opening, const Worksheets& worksheets) {
    if (opening.empty()) return !opening.unreadable && worksheets.indexes.size() > 1;
    return !opening.found.columns.clear();
}

}  // namespace

std::optional<ColumnChoice> MainWindow::chooseColumns(std::string_view bytes) {
    const Worksheets worksheets = worksheetsOf(bytes);
    std::optional<std::size_t> openingSheet;
    if (!worksheets.indexes.empty()) openingSheet = worksheets.indexes[worksheets.opening];
    Page page(bytes, openingSheet);
    // What the file's look tells is taken as it is; so is a file nothing can be read from, which
    // fails as before.
    if (!needsPreview(page, worksheets)) return ColumnChoice{};
    auto shown = [&](std::size_t entry) {
        ui::PreviewPage shownPage{previewTable(page.top, page.found, page.entries),
                                  choiceOf(page.found, page.entries)};
        shownPage.choice.sheet = entry;
        return shownPage;
    };
    ui::PreviewPage first = shown(worksheets.opening);
    first.table.sheets = worksheets.names;
    const auto chosen = ui::askImportPreview(
        window_, textOf(Text::ImportPreviewTitle), first.table, first.choice,
        [&](const ui::PreviewChoice& choice) {
            return previewLine(bytes, columnsOf(choice, page.top, page.found, page.entries), page.sheet);
        },
        [&](std::size_t entry) {
            page = Page(bytes, worksheets.indexes.at(entry));
            return shown(entry);
        });
    if (!chosen) return std::nullopt;
    return page.choice(*chosen);
}

}  // namespace quenlo::app
