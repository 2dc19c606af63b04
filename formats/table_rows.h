#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/contact.h"

// A table of contacts as every reader hands it on (CSV and tab-separated text, a worksheet, a pasted
// block), before anyone has decided which of its columns hold the names and the numbers.
namespace quenlo {

// One row: its line in the file (a worksheet's row number), its cell texts in code page 936 with
// the blanks around them trimmed, and how many cells it has. `cells` may hold fewer than `count`:
// a reader keeps only the columns it was asked for.
struct TableRow {
    std::size_t line = 0;
    std::vector<std::string> cells;
    std::size_t count = 0;
    // What was wrong with the row's text (quotes, bytes), found while reading it.
    std::vector<ReadProblem> problems;

    // True when any cell kept holds text.
    bool holdsText() const;
    // The cell's text, or nothing when the row has no such cell.
    const std::string& cell(std::size_t column) const;
};

// Hands out a table's rows one by one, from the top again after rewind().
class RowSource {
  public:
    virtual ~RowSource() = default;
    // The next row, keeping at most `columns` cells; false at the end of the table.
    virtual bool next(TableRow& row, std::size_t columns) = 0;
    virtual void rewind() = 0;
};

}  // namespace quenlo
