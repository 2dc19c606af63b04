#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/spreadsheet.h"

namespace quenlo {

// Columns A to XFD, the most either format holds.
inline constexpr std::size_t kMaxColumns = 16'384;

// Gathers the cells a reader meets, in whatever order the file holds them, into a Sheet's rows,
// and holds the bounds every sheet is read within: no cell longer than kMaxCellCharacters, no more
// than kMaxSheetBytes of rows, no text in the format's last row (a list cut off there).
class SheetBuilder {
  public:
    explicit SheetBuilder(std::size_t lastRow) : lastRow_(lastRow) {}

    // The text (UTF-8) of the cell at `row` (1-based) and `column` (0 for A); a later cell at the
    // same place replaces an earlier one. Empty texts are no cells. A bound that is crossed is
    // reported by the problem that refuses the sheet, with its row where it has one.
    [[nodiscard]] std::optional<ReadProblem> cell(std::size_t row, std::size_t column, std::string_view text);

    // The rows gathered, in row order, into `sheet`; or the bound that the rows cross.
    [[nodiscard]] std::optional<ReadProblem> finish(Sheet& sheet);

  private:
    struct Entry {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t sequence;
        std::uint32_t length;
        std::size_t offset;
    };

    std::size_t lastRow_;
    std::string text_;
    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    bool ordered_ = true;
};

// The number of characters of a UTF-8 text.
std::size_t characterCount(std::string_view utf8);

}  // namespace quenlo
