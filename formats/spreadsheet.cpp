#include "formats/spreadsheet.h"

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

void readSpreadsheet(std::string_view bytes, SpreadsheetKind kind, const ContactSink& each,
                     std::vector<ReadProblem>& problems, const CardSink* cards) {
    Sheet sheet = kind == SpreadsheetKind::Xls ? readXlsSheet(bytes) : readXlsxSheet(bytes);
    problems.insert(problems.end(), sheet.problems.begin(), sheet.problems.end());
    ContactTable table(each, problems, cards);
    Contact cells;
    std::vector<std::string> rest;
    for (const SheetRow& row : sheet.rows) {
        cells.name = cellToGbk(row.first, row.number, problems);
        cells.number = cellToGbk(row.second, row.number, problems);
        rest.clear();
        for (const std::string& cell : row.rest)
            rest.push_back(cellToGbk(cell, row.number, problems));
        table.row(row.number, cells, sheet.width, rest);
    }
}

}  // namespace quenlo
