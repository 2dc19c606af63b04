#include "formats/contact_table.h"

#include <algorithm>
#include <string_view>

namespace quenlo {
namespace {

bool holdsDigit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ContactTable::row(std::size_t line, const Contact& cells, std::size_t count,
                       std::span<const std::string> rest) {
    // A blank line, or a row of empty cells as spreadsheets save them (quoted by those that quote
    // every cell), is no contact.
    if (cells.name.empty() && cells.number.empty()) return false;
    if (first_) {
        first_ = false;
        if (count >= 2 && !holdsDigit(cells.number)) {  // the header
            if (cards_) {
                std::vector<std::string> header = {cells.name, cells.number};
                header.insert(header.end(), rest.begin(), rest.end());
                extras_ = findExtraColumns(header);
            }
            return false;
        }
    }
    if (count < 2) {
        problems_.push_back({line, ReadProblem::Kind::TooFewFields, cells});
        return false;
    }
    if (!extras_.empty()) return deliverCard(line, cells, rest);
    if (const auto kind = numberProblem(cells)) problems_.push_back({line, *kind, cells});
    each_(cells);
    return true;
}

// The second cell is the first mobile number unless the header gave it a field of its own.
bool ContactTable::deliverCard(std::size_t line, const Contact& cells, std::span<const std::string> rest) {
    rowCells_.assign({cells.name, cells.number});
    rowCells_.insert(rowCells_.end(), rest.begin(), rest.end());
    Card card;
    card.name = cells.name;
    if (extras_.front().index != 1 && !cells.number.empty())
        card.phones.push_back({PhoneKind::Mobile, cells.number});
    addExtraCells(card, extras_, rowCells_);
    const Contact contact = contactOf(card);
    if (const auto kind = numberProblem(contact)) problems_.push_back({line, *kind, contact});
    (*cards_)(card);
    return true;
}

}  // namespace quenlo
