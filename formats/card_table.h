#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card.h"

// The all-fields table of cards that the spreadsheet and the all-fields CSV file hold: one row per
// card under a header row, the columns
//
//   姓名 | 手机 手机2… | 住宅电话… | 工作电话… | 其他电话… | 传真… | 邮箱 邮箱2… | 公司 | 部门 | 职务 | 地址
//   | 生日 | 备注
//
// of which only those that some card fills are there (the name always is). A kind of number gets as
// many columns as the card with most numbers of that kind has.
namespace quenlo {

enum class CardField { Name, Phone, Email, Organization, Department, Title, Address, Birthday, Note };

struct CardColumn {
    CardField field = CardField::Name;
    PhoneKind kind = PhoneKind::Mobile;  // for Phone
    std::size_t nth = 0;                 // for Phone and Email: which of them, from 0

    bool operator==(const CardColumn&) const = default;
};

// The columns the cards fill, in the order above.
std::vector<CardColumn> cardColumns(std::span<const Card> cards);

// The column's header, UTF-8: its word, and for the second and later of a kind their number
// ("手机", "手机2").
std::string columnHeader(const CardColumn& column);

// The card's text in the column (code page 936), empty when the card has none.
std::string_view cardCell(const Card& card, const CardColumn& column);

// A header word and the field it names; the words of the header above, in its order.
struct CardFieldWord {
    CardField field;
    PhoneKind kind;
    std::string_view word;  // UTF-8
};
std::span<const CardFieldWord> cardFieldWords();

}  // namespace quenlo
