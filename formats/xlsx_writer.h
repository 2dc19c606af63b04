#pragma once

#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "formats/card.h"

namespace quenlo {

// The most cards one sheet takes: an .xlsx sheet holds 1,048,576 rows, one of them the header.
inline constexpr std::size_t kXlsxMostCards = 1'048'575;

// The cards as an Excel workbook (libxlsxwriter): one sheet with the table of formats/card_table.h,
// the header row bold and frozen, every cell a text cell in columns formatted as text, so that Excel
// and WPS show "+8613912345678" and "013800138000" as typed and keep text typed into them later; the
// columns as wide as their longest text (within limits).
//
// Returns the file's bytes, or nothing with an errno value in `error`: EFBIG for more cards than a
// sheet takes, another value when the temporary file the library writes through fails.
[[nodiscard]] std::optional<std::string> formatXlsxFile(std::span<const Card> cards,
                                                        std::error_code* error = nullptr);

}  // namespace quenlo
