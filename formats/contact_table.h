#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/card.h"
#include "formats/contact.h"
#include "formats/extra_columns.h"

namespace quenlo {

// The rules every table of contacts is read by, whatever file it comes from (CSV, tab-separated
// text, a spreadsheet's first worksheet): the first cell of a row is the name and the second the
// number; a row without text (empty cells, quoted or not) is no contact; the first row with text is a header
// when it has two cells and its second holds no digit, so a table without a header keeps its first contact; a
// row of one cell is reported and skipped; a contact without a usable number is delivered and reported (see
// numberProblem).
//
// A table whose header names further fields (see findExtraColumns) is read into cards when the
// reader takes them (`cards`): each row's name and number as above, and the cells of those columns.
// Without such a header every row goes to `each` as a contact, as it always has.
class ContactTable {
  public:
    ContactTable(const ContactSink& each, std::vector<ReadProblem>& problems, const CardSink* cards = nullptr)
        : each_(each), problems_(problems), cards_(cards) {}

    // One row: its line or row number (for problems), its first two cells, how many cells it has and
    // the cells after the first two. True when the row was handed on as a contact or card.
    bool row(std::size_t line, const Contact& cells, std::size_t count,
             std::span<const std::string> rest = {});

  private:
    bool deliverCard(std::size_t line, const Contact& cells, std::span<const std::string> rest);

    const ContactSink& each_;
    std::vector<ReadProblem>& problems_;
    const CardSink* cards_;
    bool first_ = true;
    std::vector<ExtraColumn> extras_;
    std::vector<std::string> rowCells_;
};

}  // namespace quenlo
