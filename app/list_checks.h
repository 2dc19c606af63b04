#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"

// What generation tells about the two lists beyond its own messages: where the lists part ways
// when their counts differ, and the lines whose numbers or blanks deserve a look. Texts are code
// page 936; line numbers count every line of a box from 1, blank ones included.
namespace quenlo::app {

// The second line of "姓名与手机号码数量要保持一致！": both counts and the first line where one box
// has an entry and the other none, e.g. "姓名 10000 个，手机号 9999 个；第 5213 行只有姓名".
std::string countMismatch(std::string_view nameText, std::string_view numberText);

// A line worth a look, and why.
struct RowToCheck {
    std::size_t line = 0;
    std::string why;
};

// The numbers the number box marks (damaged or doubtful), each with its line in the number box, and
// the lines blank in one box but not in the other, which pair the entries after them differently
// from how the boxes line up. In line order.
std::vector<RowToCheck> rowsToCheck(std::string_view nameText, std::string_view numberText);

// The report of such rows: the headline with the count in it, then the first ten as "第 N 行：why",
// then how many more. `rows` may hold only the first rows of `total`.
std::string rowsReport(Text headline, std::span<const RowToCheck> rows, std::size_t total);

// How many rows a report lists by line; the rest are counted.
inline constexpr std::size_t kRowsListed = 10;

}  // namespace quenlo::app
