#include "formats/spreadsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "formats/contact_table.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kEmptyZipMagic = "PK\x05\x06";
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Cell text in the system's code page, blanks around it trimmed as a CSV reader trims a field; an
// unconvertible character is reported on its row.
std::string cellToGbk(std::string_view utf8, std::size_t row, std::vector<ReadProblem>& problems) {
    utf8 = ascii::trimBlanks(utf8);
    if (codepage::isAscii(utf8)) return std::string(utf8);
    std::size_t invalid = 0;
    std::string text = codepage::utf8ToGbk(utf8, &invalid);
    if (invalid > 0) problems.push_back({row, ReadProblem::Kind::InvalidBytes});
    return text;
}

}  // namespace

SpreadsheetKind spreadsheetKind(std::string_view bytes) {
    if (bytes.starts_with(kZipMagic) || bytes.starts_with(kEmptyZipMagic)) return SpreadsheetKind::Xlsx;
    if (bytes.starts_with(kCompoundFileMagic)) return SpreadsheetKind::Xls;
    return SpreadsheetKind::None;
}

void abandonSheet(Sheet& sheet, ReadProblem::Kind failure) {
    sheet.rows.clear();
    sheet.width = 0;
    if (failure != ReadProblem::Kind::SheetCutOff) sheet.problems.push_back({0, failure});
}

std::string numberCellText(double value) {
    // Within 2^53 every integer is exact, and a phone number is far below it.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The rows of a worksheet as a table of code page 936 cells; every row is as wide as the sheet.
class SheetRows : public RowSource {
  public:
    explicit SheetRows(const Sheet& sheet) : sheet_(sheet) {}

    bool next(TableRow& row, std::size_t columns) override {
        if (at_ == sheet_.rows.size()) return false;
        const SheetRow& from = sheet_.rows[at_++];
        row.line = from.number;
        row.count = sheet_.width;
        row.problems.clear();
        row.cells.resize(std::min(columns, sheet_.width));
        for (std::string& cell : row.cells)
            cell.clear();
        for (const SheetCell& cell : from.cells)
            if (cell.column < row.cells.size())
                row.cells[cell.column] = cellToGbk(cell.text, from.number, row.problems);
        return true;
    }

    void rewind() override { at_ = 0; }

  private:
    const Sheet& sheet_;
    std::size_t at_ = 0;
};

Sheet readSheet(std::string_view bytes, SpreadsheetKind kind) {
    return kind == SpreadsheetKind::Xls ? readXlsSheet(bytes) : readXlsxSheet(bytes);
}

}  // namespace

ColumnAnswer readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ColumnChoice& choice,
                             const ContactSink& each, std::vector<ReadProblem>& problems) {
    const Sheet sheet = readSheet(bytes, kind);
    problems.insert(problems.end(), sheet.problems.begin(), sheet.problems.end());
    if (std::any_of(sheet.problems.begin(), sheet.problems.end(),
                    [](const ReadProblem& p) { return stopsReading(p.kind); }))
        return {};
    SheetRows rows(sheet);
    return readContactTable(rows, choice, each, problems);
}

void readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ContactSink& each,
                     std::vector<ReadProblem>& problems) {
    readSpreadsheet(bytes, kind, ColumnChoice{}, each, problems);
}

std::vector<TableRow> spreadsheetTop(std::string_view bytes, SpreadsheetKind kind,
                                     std::vector<ReadProblem>& problems) {
    const Sheet sheet = readSheet(bytes, kind);
    problems.insert(problems.end(), sheet.problems.begin(), sheet.problems.end());
    SheetRows rows(sheet);
    return rowsAtTop(rows);
}

}  // namespace quenlo
