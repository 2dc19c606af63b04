#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card.h"
#include "formats/contact.h"
#include "formats/contact_table.h"

// Spreadsheet files, taken wherever a CSV contact file is: .xlsx (Office Open XML) and .xls (Excel
// 5.0 to 2003, BIFF5 to BIFF8), told apart by their content, never by their name. A sheet is read
// as a table of cell texts, each as the spreadsheet program shows it, under the same rules as a CSV
// file (see ContactTable).
//
//   workbook ──listSheets──▶ SheetList { "联系人" worksheet visible, "图表" chart, … ; opening = 0 }
//            ──readSheet(i)─▶ Sheet { rows: row 2: ["张三", "13800138000", "2021-01-01"], … }
namespace quenlo {

enum class SpreadsheetKind { None, Xlsx, Xls };

// What the bytes are: a zip archive is taken for .xlsx, an OLE2 compound file for .xls, and so is
// a worksheet of Excel 2.x to 4.0 (which is refused when read, never taken for text).
SpreadsheetKind spreadsheetKind(std::string_view bytes);

// An .xlsx member is unpacked up to this many bytes in all; a file that holds more is refused, so
// that a small hostile file cannot fill the memory.
inline constexpr std::size_t kMaxUnpackedBytes = std::size_t{256} << 20;

// The rows read of one sheet are refused past this many bytes (texts and their bookkeeping), so
// that a small file whose cells repeat one long text cannot fill the memory either.
inline constexpr std::size_t kMaxSheetBytes = std::size_t{256} << 20;

// The longest cell text taken, in characters; a longer cell holds no contact's name or number and
// refuses the sheet.
inline constexpr std::size_t kMaxCellCharacters = 4096;

// XML parts nested deeper than this are refused before they cost memory; Office writes a few levels.
inline constexpr std::size_t kMaxXmlDepth = 256;

// The last row an .xlsx and an .xls sheet can hold. A sheet with text in that row was most likely
// cut off there when a longer list was opened in the spreadsheet program: it is refused rather than
// converted without the rows that were lost.
inline constexpr std::size_t kXlsxLastRow = 1'048'576;
inline constexpr std::size_t kXlsLastRow = 65'536;

// The cells of a row that become a contact's further fields: a contact fills a few dozen columns,
// and a cell far to the right must not make every row that wide.
inline constexpr std::size_t kMostColumnsKept = 256;

// What a tab of a workbook holds. Only worksheets hold rows of cells.
enum class SheetKind { Worksheet, Chart, Macro, Dialog };

// A tab of a workbook as the spreadsheet program lists it: its name (UTF-8), whether it is shown
// (hidden and "very hidden" tabs are not) and what it holds.
struct SheetInfo {
    std::string name;
    bool visible = true;
    SheetKind kind = SheetKind::Worksheet;

    bool operator==(const SheetInfo&) const = default;
};

// The tabs of a workbook in their order, the one the spreadsheet program opens on (the active tab
// when it is a visible worksheet, else the first visible worksheet; none when there is no such
// tab), and the problems met. After a problem that stops reading there are no tabs.
struct SheetList {
    std::vector<SheetInfo> sheets;
    std::optional<std::size_t> opening;
    std::vector<ReadProblem> problems;
};

SheetList listSheets(std::string_view bytes);

// A row of a sheet with text in at least one cell: its row number (1-based, as the spreadsheet
// program shows it) and its cells' texts in UTF-8, column A first, up to the last cell with text.
// The texts of a row are kept in one string: a sheet of a million rows costs no million small
// allocations per column.
class SheetRow {
  public:
    std::size_t number = 0;

    // The number of columns up to the last one with text.
    std::size_t size() const { return ends_.size(); }
    // The text of a column (0 for column A); empty past the last one.
    std::string_view cell(std::size_t column) const;
    // Appends the next column's text.
    void append(std::string_view text);
    // The bytes the row holds, counted against kMaxSheetBytes.
    std::size_t footprint() const;

    bool operator==(const SheetRow&) const = default;

  private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

// A sheet as read: its rows in order, the number of columns up to the last one holding text in any
// row, and the problems met. After a problem that stops reading there are no rows.
struct Sheet {
    std::vector<SheetRow> rows;
    std::size_t width = 0;
    std::vector<ReadProblem> problems;
};

// The sheet the spreadsheet program opens on (see SheetList).
Sheet readSheet(std::string_view bytes);
// The sheet at that index of listSheets' list; a tab that is no worksheet gives no rows and a
// SpreadsheetDamaged problem.
Sheet readSheet(std::string_view bytes, std::size_t index);

// Gives up on a sheet after `failure` (a problem that stops reading): its rows are dropped and the
// failure reported.
void abandonSheet(Sheet& sheet, const ReadProblem& failure);

// Reads the sheet the spreadsheet program opens on into contacts (texts in code page 936) under
// the rules of a CSV contact file, handing each to `each`. The rows of the sheet stand for the
// lines and its first two columns for the name and the number.
void readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ContactSink& each,
                     std::vector<ReadProblem>& problems, const CardSink* cards = nullptr);
// The same with the columns (and the sheet) chosen, found as readContactTable finds them; returns
// the columns used.
ColumnAnswer readSpreadsheet(std::string_view bytes, const ColumnChoice& choice, const ContactSink& each,
                             std::vector<ReadProblem>& problems, const CardSink* cards = nullptr);

// The rows with text at the top of a sheet (the one the spreadsheet program opens on, without
// `sheet`), all their cells up to kColumnsLookedAt, in code page 936; none when the file cannot be
// read, with the reason among `problems`.
std::vector<TableRow> spreadsheetTop(std::string_view bytes, std::optional<std::size_t> sheet,
                                     std::vector<ReadProblem>& problems);

// The text of a number cell: an integer as its digits (13800138000, never 1.38E+10), anything else
// as the shortest decimal that reads back as the same number.
std::string numberCellText(double value);

}  // namespace quenlo
