#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact.h"
#include "formats/contact_table.h"

// Spreadsheet files, taken wherever a CSV contact file is: .xlsx (Office Open XML) and .xls (Excel
// 97-2003, BIFF8), told apart by their content, never by their name. Only the first worksheet is
// read, as a table of cell texts under the same rules as a CSV file (see ContactTable).
namespace quenlo {

enum class SpreadsheetKind { None, Xlsx, Xls };

// What the bytes are: a zip archive is taken for .xlsx, an OLE2 compound file for .xls.
SpreadsheetKind spreadsheetKind(std::string_view bytes);

// An .xlsx member is unpacked up to this many bytes in all; a file that holds more is refused, so
// that a small hostile file cannot fill the memory.
inline constexpr std::size_t kMaxUnpackedBytes = std::size_t{256} << 20;

// The last row an .xlsx and an .xls sheet can hold. A sheet with text in that row was most likely
// cut off there when a longer list was opened in the spreadsheet program: it is refused rather than
// converted without the rows that were lost.
inline constexpr std::size_t kXlsxLastRow = 1'048'576;
inline constexpr std::size_t kXlsLastRow = 65'536;

// A cell with text: its column (0 for column A) and its text in UTF-8.
struct SheetCell {
    std::size_t column = 0;
    std::string text;
};

// A row of the first worksheet with text in any cell: its row number and its cells with text, left
// to right.
struct SheetRow {
    std::size_t number = 0;
    std::vector<SheetCell> cells;
};

// The first worksheet as read: its rows in order, the number of columns up to the last one holding
// text in any row, and the problems met. After a problem that stops reading there are no rows.
struct Sheet {
    std::vector<SheetRow> rows;
    std::size_t width = 0;
    std::vector<ReadProblem> problems;
};

// Gives up on a sheet after `failure`: its rows are dropped and the failure reported, unless it is
// a cut-off, which the reader has already reported with its row.
void abandonSheet(Sheet& sheet, ReadProblem::Kind failure);

Sheet readXlsxSheet(std::string_view bytes);
Sheet readXlsSheet(std::string_view bytes);

// Reads the first worksheet of a spreadsheet file into contacts (texts in code page 936) under the
// rules of a CSV contact file, handing each to `each`. The rows of the sheet stand for the lines.
void readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ContactSink& each,
                     std::vector<ReadProblem>& problems);
// The same from the columns chosen (see readContactTable); returns the columns used.
ColumnAnswer readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ColumnChoice& choice,
                             const ContactSink& each, std::vector<ReadProblem>& problems);

// The rows with text at the top of the worksheet, all their cells up to kColumnsLookedAt, in code
// page 936; none when the file cannot be read, with the reason among `problems`.
std::vector<TableRow> spreadsheetTop(std::string_view bytes, SpreadsheetKind kind,
                                     std::vector<ReadProblem>& problems);

// The text of a number cell: an integer as its digits (13800138000, never 1.38E+10), anything else
// as the shortest decimal that reads back as the same number.
std::string numberCellText(double value);

}  // namespace quenlo
