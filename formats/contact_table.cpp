#include "formats/contact_table.h"

#include <algorithm>
#include <string_view>

namespace quenlo {
namespace {

bool holdsDigit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ContactTable::row(std::size_t line, const Contact& cells, std::size_t count) {
    // A blank line, or a row of empty cells as spreadsheets save them (quoted by those that quote
    // every cell), is no contact.
    if (cells.name.empty() && cells.number.empty()) return false;
    if (first_) {
        first_ = false;
        if (count >= 2 && !holdsDigit(cells.number)) return false;  // the header
    }
    if (count < 2) {
        problems_.push_back({line, ReadProblem::Kind::TooFewFields, cells});
        return false;
    }
    if (const auto kind = numberProblem(cells)) problems_.push_back({line, *kind, cells});
    each_(cells);
    return true;
}

}  // namespace quenlo
