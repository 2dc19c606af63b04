// libFuzzer target for the .xls reader's records: the input is the Workbook stream of a compound
// file made around it (libgsf), so that the bytes reach the BIFF reader rather than stopping at the
// container. No crash, no sanitizer report, and whatever is read keeps the reader's bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/spreadsheet.h"
#include "fuzz_target.h"
#include "sheet_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the stream's name: Excel 97's or Excel 5.0's.
    if (size == 0) return 0;
    const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = sheet_files::compoundFile({{data[0] & 1 ? "Book" : "Workbook", stream}});
    const quenlo::SheetList list = quenlo::listSheets(bytes);
    for (std::size_t i = 0; i < list.sheets.size(); ++i) {
        const quenlo::Sheet sheet = quenlo::readSheet(bytes, i);
        std::size_t width = 0;
        for (const auto& row : sheet.rows) {
            if (row.number == 0 || row.number >= quenlo::kXlsLastRow) std::abort();
            if (row.size() == 0 || row.cell(row.size() - 1).empty()) std::abort();
            width = std::max(width, row.size());
        }
        if (width != sheet.width) std::abort();
    }
    return 0;
}
