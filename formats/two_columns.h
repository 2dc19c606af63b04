#pragma once

#include <optional>
#include <string>
#include <string_view>

// Two columns copied out of a spreadsheet: one line per row, the cells of a row separated by tabs.
namespace quenlo {

struct TwoColumns {
    std::string first;   // the first cell of every line, one per line
    std::string second;  // the second cell of every line, one per line
};

// Splits text holding a tab into its first and second column, line for line (CR LF between lines;
// an empty cell gives an empty line, so the lines of the two stay paired; further cells are left
// out, as a CSV reader leaves out further fields). Nothing for text without a tab: it is no table.
std::optional<TwoColumns> splitTwoColumns(std::string_view text);

}  // namespace quenlo
