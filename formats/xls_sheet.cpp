// The first worksheet of an .xls file (Excel 97-2003), read with libfreexl.
#include <freexl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "formats/spreadsheet.h"
#include "platform/memory_file.h"

namespace quenlo {
namespace {

using Kind = ReadProblem::Kind;

// An encrypted .xlsx is no zip but a compound file like an .xls, holding the package under this
// stream name (UTF-16).
bool holdsEncryptedPackage(std::string_view bytes) {
    static const std::string kName = [] {
        std::string name;
        for (const char c : std::string_view("EncryptedPackage")) {
            name += c;
            name += '\0';
        }
        return name;
    }();
    return bytes.find(kName) != std::string_view::npos;
}

std::string cellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberCellText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return cell.value.text_value ? std::string(cell.value.text_value) : std::string();
        default:
            return {};
    }
}

class Workbook {
  public:
    explicit Workbook(const std::string& path) { opened_ = freexl_open(path.c_str(), &handle_) == FREEXL_OK; }
    ~Workbook() {
        if (handle_) freexl_close(handle_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    std::optional<Kind> read(Sheet& sheet) {
        if (!opened_) return Kind::SpreadsheetDamaged;
        unsigned int info = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
            info == FREEXL_BIFF_OBFUSCATED)
            return Kind::SpreadsheetEncrypted;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            return Kind::SpreadsheetDamaged;
        for (unsigned int r = 0; r < rows; ++r) {
            SheetRow row;
            row.number = r + 1;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle_, r, c, &cell) != FREEXL_OK) return Kind::SpreadsheetDamaged;
                std::string text = cellText(cell);
                if (text.empty()) continue;
                if (row.number >= kXlsLastRow) {
                    sheet.problems.push_back({kXlsLastRow, Kind::SheetCutOff});
                    return Kind::SheetCutOff;
                }
                sheet.width = std::max<std::size_t>(sheet.width, c + 1u);
                row.cells.push_back({c, std::move(text)});
            }
            if (!row.cells.empty()) sheet.rows.push_back(std::move(row));
        }
        return std::nullopt;
    }

  private:
    const void* handle_ = nullptr;
    bool opened_ = false;
};

}  // namespace

Sheet readXlsSheet(std::string_view bytes) {
    Sheet sheet;
    std::optional<Kind> failed = Kind::SpreadsheetDamaged;
    if (holdsEncryptedPackage(bytes)) {
        failed = Kind::SpreadsheetEncrypted;
    } else if (const auto file = MemoryFile::holding(bytes)) {
        failed = Workbook(file->path()).read(sheet);
    }
    if (failed) abandonSheet(sheet, *failed);
    return sheet;
}

}  // namespace quenlo
