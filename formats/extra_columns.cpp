/*
 * Picks out the header cells of a contact table that name card fields, and copies a row's cells in
 * those columns onto a card. A cell is matched after its blanks and trailing digits are removed,
 * against each known word converted to code page 936. findExtraColumns gives the columns that
 * addExtraCells then reads for every row.
 */
#include "formats/extra_columns.h"

#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

// The header word a cell holds, less blanks and a trailing count.
std::string_view headerWord(std::string_view cell) {
    cell = ascii::trimBlanks(cell);
    // "手机2" and "邮箱 3" come down to "手机" and "邮箱". A cell holding only digits comes down to
    // nothing and names no field.
    while (!cell.empty() && cell.back() >= '0' && cell.back() <= '9')
        cell.remove_suffix(1);
    return ascii::trimBlanks(cell);
}

std::optional<CardFieldWord> fieldNamed(std::string_view cell) {
    const std::string_view word = headerWord(cell);
    if (word.empty()) return std::nullopt;
    for (const CardFieldWord& known : cardFieldWords())
        if (known.field != CardField::Name && codepage::utf8ToGbk(known.word) == word) return known;
    return std::nullopt;
}

}  // namespace

std::vector<ExtraColumn> findExtraColumns(std::span<const std::string> header) {
    std::vector<ExtraColumn> columns;
    bool beyondOneMobile = false;
    for (std::size_t i = 1; i < header.size(); ++i) {
        const auto field = fieldNamed(header[i]);
        if (!field) continue;
        columns.push_back({i, field->field, field->kind});
        // A header with only a mobile number in column 1, such as {姓名, 手机}, sets nothing here, and
        // its one column is dropped.
        beyondOneMobile |= i != 1 || field->field != CardField::Phone || field->kind != PhoneKind::Mobile;
    }
    if (!beyondOneMobile) columns.clear();
    return columns;
}

void addExtraCells(Card& card, std::span<const ExtraColumn> columns, std::span<const std::string> row) {
    for (const ExtraColumn& column : columns) {
        // A row shorter than the header simply lacks the later columns.
        if (column.index >= row.size()) continue;
        const std::string_view cell = ascii::trimBlanks(row[column.index]);
        if (cell.empty()) continue;
        switch (column.field) {
            case CardField::Phone:
                card.phones.push_back({column.kind, std::string(cell)});
                break;
            case CardField::Email:
                card.emails.emplace_back(cell);
                break;
            case CardField::Organization:
                // Single-valued fields are overwritten, so when two columns name the same field,
                // the later non-blank cell wins.
                card.organization = cell;
                break;
            case CardField::Department:
                card.department = cell;
                break;
            case CardField::Title:
                card.title = cell;
                break;
            case CardField::Address:
                card.address = cell;
                break;
            case CardField::Birthday:
                card.birthday = normalBirthday(cell);
                break;
            case CardField::Note:
                card.note = cell;
                break;
            case CardField::Name:
                break;
        }
    }
}

}  // namespace quenlo
