/*
 * Writes cards as the all-fields CSV text. The card table chooses the columns the cards fill, and
 * their UTF-8 headers form the first row. Each card then gives one row, whose code page 936 cells
 * are turned into UTF-8 unless they are plain ASCII.
 */
#include "formats/card_csv.h"

#include "formats/card_table.h"
#include "formats/large_buffer.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

void appendQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        // A quote inside a field is written twice, so a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string formatCardCsvFile(std::span<const Card> cards) {
    const std::vector<CardColumn> columns = cardColumns(cards);
    std::string out;
    reserveLarge(out, 64 + cards.size() * columns.size() * 16);
    out += "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) out += ',';
        appendQuoted(out, columnHeader(columns[c]));
    }
    out += "\r\n";
    for (const Card& card : cards) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += ',';
            const std::string_view cell = cardCell(card, columns[c]);
            appendQuoted(out, codepage::isAscii(cell) ? std::string(cell) : codepage::gbkToUtf8(cell));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace quenlo
