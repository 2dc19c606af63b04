#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/card.h"
#include "formats/card_table.h"

// The columns of a contact table that hold more than the name and the one number: the header words
// of the all-fields sheet (手机, 手机2, 住宅电话, 工作电话, 其他电话, 传真, 邮箱, 公司, 部门, 职务, 地址,
// 生日, 备注), so that a sheet this tool wrote, or one a user laid out the same way, goes back onto a
// phone with every field.
namespace quenlo {

struct ExtraColumn {
    std::size_t index = 0;  // from 0, the name's column included
    CardField field = CardField::Phone;
    PhoneKind kind = PhoneKind::Mobile;  // for Phone

    bool operator==(const ExtraColumn&) const = default;
};

// The columns of a header row (cells in code page 936) named by those words, blanks and a number
// after the word ("手机2", "邮箱 3") allowed, in the order of the row. The first column is the name's
// and is never one of them. Nothing when no cell names a field besides the mobile number of the second
// column, so that a table of names and numbers stays exactly what it was.
std::vector<ExtraColumn> findExtraColumns(std::span<const std::string> header);

// Adds the row's cells (code page 936, index as in the header) in the extra columns to `card`: each
// number with its column's kind, e-mail addresses in order, the other fields as they are (a
// birthday as normalBirthday reads it: a text that is no date is no birthday a phone could take).
void addExtraCells(Card& card, std::span<const ExtraColumn> columns, std::span<const std::string> row);

}  // namespace quenlo
