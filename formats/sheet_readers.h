#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "formats/spreadsheet.h"

// The two readers behind listSheets and readSheet, one per file format. `index` is a position in
// the reader's own list of tabs; none stands for the tab the spreadsheet program opens on.
namespace quenlo {

SheetList listXlsxSheets(std::string_view bytes);
Sheet readXlsxSheet(std::string_view bytes, std::optional<std::size_t> index);

SheetList listXlsSheets(std::string_view bytes);
Sheet readXlsSheet(std::string_view bytes, std::optional<std::size_t> index);

// The tab the spreadsheet program opens on: `active` when it is a visible worksheet, else the first
// visible worksheet.
std::optional<std::size_t> openingSheet(const std::vector<SheetInfo>& sheets, std::size_t active);

}  // namespace quenlo
