#pragma once

#include <cstddef>
#include <vector>

#include "formats/contact.h"

namespace quenlo {

// The rules every table of contacts is read by, whatever file it comes from (CSV, tab-separated
// text, a spreadsheet's first worksheet): the first cell of a row is the name and the second the
// number; a row without text (empty cells, quoted or not) is no contact; the first row with text is a header
// when it has two cells and its second holds no digit, so a table without a header keeps its first contact; a
// row of one cell is reported and skipped; a contact without a usable number is delivered and reported (see
// numberProblem).
class ContactTable {
  public:
    ContactTable(const ContactSink& each, std::vector<ReadProblem>& problems)
        : each_(each), problems_(problems) {}

    // One row: its line or row number (for problems), its first two cells and how many cells it
    // has. True when the row was handed on as a contact.
    bool row(std::size_t line, const Contact& cells, std::size_t count);

  private:
    const ContactSink& each_;
    std::vector<ReadProblem>& problems_;
    bool first_ = true;
};

}  // namespace quenlo
