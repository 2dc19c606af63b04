// libFuzzer target for the .xlsx reader's XML: the input becomes one part (the sheet, the shared
// strings, the styles, or the workbook's views and properties) of an otherwise sound
// workbook (its first byte chooses which), stored in a zip archive with right checksums so that the bytes
// reach the XML parser rather than stopping at the archive. No crash, no sanitizer report, and whatever is
// read keeps the reader's bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/spreadsheet.h"
#include "fuzz_target.h"
#include "sheet_files.h"

namespace {

constexpr std::string_view kSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>44197</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>张三</t></is></c><c "
    "r=\"B2\"><v>13800138000</v></c></row>"
    "</sheetData></worksheet>";
constexpr std::string_view kShared =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>姓名</t></si>"
    "<si><r><t>a</t></r><rPh><t>b</t></rPh></si></sst>";
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd h:mm\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"
    "<xf numFmtId=\"164\"/></cellXfs></styleSheet>";
constexpr std::string_view kWorkbookExtra = "<bookViews><workbookView activeTab=\"0\"/></bookViews>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned part = data[0] % 4;
    const std::string bytes = sheet_files::xlsxWorkbook(
        {{"a", "", "worksheet", part == 0 ? xml : std::string(kSheet)},
         {"b", "hidden", "worksheet", std::string(kSheet)}},
        part == 1 ? xml : std::string(kShared), part == 2 ? xml : std::string(kStyles),
        part == 3 ? xml : std::string(kWorkbookExtra), false);
    const quenlo::SheetList list = quenlo::listSheets(bytes);
    for (std::size_t i = 0; i < list.sheets.size(); ++i) {
        const quenlo::Sheet sheet = quenlo::readSheet(bytes, i);
        std::size_t width = 0;
        for (const auto& row : sheet.rows) {
            if (row.number == 0 || row.number >= quenlo::kXlsxLastRow) std::abort();
            if (row.size() == 0 || row.cell(row.size() - 1).empty()) std::abort();
            for (std::size_t c = 0; c < row.size(); ++c)
                if (row.cell(c).size() > 4 * quenlo::kMaxCellCharacters) std::abort();
            width = std::max(width, row.size());
        }
        if (width != sheet.width) std::abort();
    }
    return 0;
}
