#pragma once

#include <optional>
#include <string>
#include <string_view>

// A block copied out of a spreadsheet: one line per row, the cells of a row separated by tabs.
namespace quenlo {

struct TwoColumns {
    std::string first;   // the name of every row, one per line
    std::string second;  // the number of every row, one per line
};

// Takes a block apart into its names and its numbers, line for line, finding the name and number
// columns as a table file's are found (see findColumns): a 序号/姓名/手机/备注 block gives the names
// and the mobile numbers. A header row is left out; other lines keep their places (CR LF between
// lines; a row without a name or number gives an empty line), so the lines of the two stay paired.
// Nothing when no line with text holds a tab: the text is no table.
std::optional<TwoColumns> splitTwoColumns(std::string_view text);

}  // namespace quenlo
