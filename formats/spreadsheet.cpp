/*
 * Tells .xlsx from .xls by the file's first bytes and sends the bytes to that format's reader.
 * Each row it reads is stored as one text plus the end offset of every cell. readSpreadsheet and
 * spreadsheetTop read one sheet and copy its problems into the caller's list. They then hand its
 * rows, converted cell by cell to code page 936 by SheetRows, to the contact table code. A sheet
 * refused for an unknown format or a crossed bound comes back with no rows and the refusing
 * problem.
 */
#include "formats/spreadsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "formats/contact_table.h"
#include "formats/sheet_readers.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kEmptyZipMagic = "PK\x05\x06";
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Excel 2.x to 4.0 saved a worksheet as a bare record stream, without a compound file around it:
// it starts with a BOF record (0x0009, 0x0209 or 0x0409) of 4 or 6 bytes whose second word says
// what the file holds (worksheet, chart, macro sheet or workspace).
bool isOldExcelStream(std::string_view bytes) {
    // The type word is read at offset 6, so eight bytes are needed. For example, 09 02 06 00 .. ..
    // 10 00 gives id 0x0209, length 6 and type 0x0010, a worksheet.
    if (bytes.size() < 8) return false;
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const unsigned id = word(0);
    const unsigned length = word(2);
    const unsigned type = word(6);
    const bool bof = (id == 0x0009 && length == 4) || ((id == 0x0209 || id == 0x0409) && length == 6);
    return bof && (type == 0x0010 || type == 0x0020 || type == 0x0040 || type == 0x0100);
}

// Cell text in the system's code page, blanks around it trimmed as a CSV reader trims a field; an
// unconvertible character is reported on its row.
std::string cellToGbk(std::string_view utf8, std::size_t row, std::vector<ReadProblem>& problems) {
    utf8 = ascii::trimBlanks(utf8);
    // ASCII text is the same in code page 936, so it is copied without conversion.
    if (codepage::isAscii(utf8)) return std::string(utf8);
    std::size_t invalid = 0;
    std::string text = codepage::utf8ToGbk(utf8, &invalid);
    if (invalid > 0) problems.push_back({row, ReadProblem::Kind::InvalidBytes});
    return text;
}

}  // namespace

SpreadsheetKind spreadsheetKind(std::string_view bytes) {
    // An empty archive is still handed to the .xlsx reader.
    if (bytes.starts_with(kZipMagic) || bytes.starts_with(kEmptyZipMagic)) return SpreadsheetKind::Xlsx;
    if (bytes.starts_with(kCompoundFileMagic) || isOldExcelStream(bytes)) return SpreadsheetKind::Xls;
    return SpreadsheetKind::None;
}

std::string_view SheetRow::cell(std::size_t column) const {
    if (column >= ends_.size()) return {};
    // ends_ holds each cell's end offset in text_. After appending "Ann", "" and "138", text_ is
    // "Ann138" and ends_ is {3, 3, 6}, so cell(1) is empty and cell(2) spans offsets 3 to 6. A
    // column past the last one gives an empty view.
    const std::size_t begin = column == 0 ? 0 : ends_[column - 1];
    return std::string_view(text_).substr(begin, ends_[column] - begin);
}

void SheetRow::append(std::string_view text) {
    text_ += text;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

std::size_t SheetRow::footprint() const {
    // Capacities rather than sizes are counted, so room that is reserved but unused also counts
    // against the sheet bound.
    return sizeof(SheetRow) + text_.capacity() + ends_.capacity() * sizeof(std::uint32_t);
}

void abandonSheet(Sheet& sheet, const ReadProblem& failure) {
    sheet.rows.clear();
    sheet.width = 0;
    sheet.problems.push_back(failure);
}

std::optional<std::size_t> openingSheet(const std::vector<SheetInfo>& sheets, std::size_t active) {
    const auto opens = [&](std::size_t i) {
        return sheets[i].visible && sheets[i].kind == SheetKind::Worksheet;
    };
    // An active index that is out of range is treated like a hidden one: the first visible
    // worksheet is chosen, or none when there is none.
    if (active < sheets.size() && opens(active)) return active;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (opens(i)) return i;
    return std::nullopt;
}

SheetList listSheets(std::string_view bytes) {
    switch (spreadsheetKind(bytes)) {
        case SpreadsheetKind::Xlsx:
            return listXlsxSheets(bytes);
        case SpreadsheetKind::Xls:
            return listXlsSheets(bytes);
        case SpreadsheetKind::None:
            break;
    }
    // An unknown format yields nothing but a SpreadsheetDamaged problem at row 0.
    return {{}, std::nullopt, {{0, ReadProblem::Kind::SpreadsheetDamaged}}};
}

namespace {

Sheet readSheetAt(std::string_view bytes, std::optional<std::size_t> index) {
    switch (spreadsheetKind(bytes)) {
        case SpreadsheetKind::Xlsx:
            return readXlsxSheet(bytes, index);
        case SpreadsheetKind::Xls:
            return readXlsSheet(bytes, index);
        case SpreadsheetKind::None:
            break;
    }
    Sheet sheet;
    abandonSheet(sheet, {0, ReadProblem::Kind::SpreadsheetDamaged});
    return sheet;
}

}  // namespace

Sheet readSheet(std::string_view bytes) {
    return readSheetAt(bytes, std::nullopt);
}

Sheet readSheet(std::string_view bytes, std::size_t index) {
    return readSheetAt(bytes, index);
}

std::string numberCellText(double value) {
    // Within 2^53 every integer is exact, and a phone number is far below it.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[64];
    // Other values take to_chars' shortest form that reads back as the same double; for example,
    // 0.5 gives "0.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The rows of a sheet as a table of code page 936 cells; every row is as wide as the sheet.
class SheetRows : public RowSource {
  public:
    explicit SheetRows(const Sheet& sheet) : sheet_(sheet) {}

    bool next(TableRow& row, std::size_t columns) override {
        if (at_ == sheet_.rows.size()) return false;
        const SheetRow& from = sheet_.rows[at_++];
        row.line = from.number;
        // count carries the sheet's full width even when fewer cells are filled below.
        row.count = sheet_.width;
        row.problems.clear();
        // The row never holds more cells than the caller asks for, the sheet holds or
        // kMostColumnsKept allows. Cells past a row's own end come back empty from SheetRow::cell.
        row.cells.resize(std::min({columns, sheet_.width, kMostColumnsKept}));
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            row.cells[c] = cellToGbk(from.cell(c), from.number, row.problems);
        return true;
    }

    void rewind() override { at_ = 0; }

  private:
    const Sheet& sheet_;
    std::size_t at_ = 0;
};

bool holdsFailure(const std::vector<ReadProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const ReadProblem& p) { return stopsReading(p.kind); });
}

}  // namespace

ColumnAnswer readSpreadsheet(std::string_view bytes, const ColumnChoice& choice, const ContactSink& each,
                             std::vector<ReadProblem>& problems, const CardSink* cards) {
    const Sheet sheet = readSheetAt(bytes, choice.sheet);
    // Problems are copied before the check, so a failure reaches the caller even though nothing is
    // read.
    problems.insert(problems.end(), sheet.problems.begin(), sheet.problems.end());
    if (holdsFailure(sheet.problems)) return {};
    SheetRows rows(sheet);
    return readContactTable(rows, choice, each, problems, false, cards);
}

void readSpreadsheet(std::string_view bytes, SpreadsheetKind, const ContactSink& each,
                     std::vector<ReadProblem>& problems, const CardSink* cards) {
    // The kind argument is not used, because readSheetAt detects the format again from the bytes.
    readSpreadsheet(bytes, ColumnChoice{}, each, problems, cards);
}

std::vector<TableRow> spreadsheetTop(std::string_view bytes, std::optional<std::size_t> sheetIndex,
                                     std::vector<ReadProblem>& problems) {
    const Sheet sheet = readSheetAt(bytes, sheetIndex);
    problems.insert(problems.end(), sheet.problems.begin(), sheet.problems.end());
    // There is no failure check here: an abandoned sheet has no rows, so the source yields none.
    SheetRows rows(sheet);
    return rowsAtTop(rows);
}

}  // namespace quenlo
