// The sheets of an .xls file (Excel 5.0 to 2003): the Workbook (or Book) stream of an OLE2 compound
// file (libgsf), read record by record. The workbook globals come first: the shared strings, the
// number formats and the tabs with where each one's records start.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/biff_records.h"
#include "formats/compound_file.h"
#include "formats/number_format.h"
#include "formats/sheet_builder.h"
#include "formats/sheet_readers.h"
#include "formats/spreadsheet.h"

namespace quenlo {
namespace {

using Kind = ReadProblem::Kind;
using biff::FieldReader;
using biff::Record;
using biff::RecordCursor;

ReadProblem refusal(Kind kind) {
    return {0, kind};
}

// The BOF record of a substream: the format version and what the substream holds.
struct Bof {
    std::uint16_t version = 0;
    std::uint16_t type = 0;
};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBofWorksheet = 0x0010;

struct Tab {
    SheetInfo info;
    std::size_t start = 0;  // where the tab's BOF record is in the stream
};

// The workbook globals and the stream they lead into.
class XlsBook {
  public:
    std::optional<ReadProblem> open(std::string_view bytes) {
        // Without a compound file around it, the file is the bare stream of Excel 2.x to 4.0 (see
        // spreadsheetKind).
        if (!bytes.starts_with("\xD0\xCF\x11\xE0")) return refusal(Kind::SpreadsheetTooOld);
        const auto file = CompoundFile::open(bytes);
        if (!file) return refusal(Kind::SpreadsheetDamaged);
        // A password-protected .xlsx is such a container too, holding the encrypted package.
        if (file->holds("EncryptedPackage")) return refusal(Kind::SpreadsheetEncrypted);
        // Excel 97 and later name the stream Workbook, Excel 5.0 and 95 Book.
        CompoundFile::Status status = CompoundFile::Status::Missing;
        for (const char* name : {"Workbook", "Book"}) {
            status = file->read(name, kMaxUnpackedBytes, stream_);
            if (status != CompoundFile::Status::Missing) break;
        }
        if (status == CompoundFile::Status::TooLarge) return refusal(Kind::SpreadsheetTooLarge);
        if (status != CompoundFile::Status::Read) return refusal(Kind::SpreadsheetDamaged);
        return readGlobals();
    }

    const std::vector<Tab>& tabs() const { return tabs_; }
    std::size_t activeTab() const { return activeTab_; }

    // The cells of a worksheet, as Excel shows them.
    std::optional<ReadProblem> read(const Tab& tab, Sheet& sheet) const;

  private:
    std::optional<ReadProblem> readGlobals();
    std::string text8(FieldReader& field) const {
        return biff8_ ? field.unicodeString8() : field.byteString8(charset_);
    }
    std::string text16(FieldReader& field) const {
        return biff8_ ? field.unicodeString16() : field.byteString16(charset_);
    }
    NumberShape shapeOf(std::uint16_t xf) const {
        return xf < shapes_.size() ? shapes_[xf] : NumberShape::Number;
    }
    std::string shown(double number, std::uint16_t xf) const {
        return shownNumber(number, shapeOf(xf), date1904_);
    }
    static SheetKind kindOf(std::uint8_t type);
    bool isDialog(std::size_t start) const;

    std::string stream_;
    bool biff8_ = true;
    std::string_view charset_ = "CP1252";
    bool date1904_ = false;
    std::size_t activeTab_ = 0;
    std::vector<Tab> tabs_;
    std::string shared_;  // the shared strings end to end
    std::vector<std::uint32_t> sharedEnds_;
    std::vector<NumberShape> shapes_;  // by XF index
};

// A BOF record's fields; none when the record is no BOF of a format read here.
std::optional<ReadProblem> checkBof(const std::optional<Record>& record, Bof& bof) {
    if (!record) return refusal(Kind::SpreadsheetDamaged);
    if (record->id == biff::kBofBiff2 || record->id == biff::kBofBiff3 || record->id == biff::kBofBiff4)
        return refusal(Kind::SpreadsheetTooOld);
    if (record->id != biff::kBof) return refusal(Kind::SpreadsheetDamaged);
    FieldReader field(record->data);
    bof.version = field.u16();
    bof.type = field.u16();
    return std::nullopt;
}

SheetKind XlsBook::kindOf(std::uint8_t type) {
    switch (type) {
        case 0:
            return SheetKind::Worksheet;
        case 2:
            return SheetKind::Chart;
        default:  // 1 a macro sheet, 6 a Visual Basic module
            return SheetKind::Macro;
    }
}

// A dialog sheet is a worksheet whose WSBOOL record says so.
bool XlsBook::isDialog(std::size_t start) const {
    RecordCursor cursor(stream_, start);
    cursor.next();  // its BOF
    while (const auto record = cursor.next()) {
        if (record->id == biff::kEof || record->id == biff::kBof) break;
        if (record->id == biff::kWsBool) return FieldReader(record->data).u8() & 0x10;
    }
    return false;
}

std::optional<ReadProblem> XlsBook::readGlobals() {
    RecordCursor cursor(stream_);
    Bof bof;
    if (auto failed = checkBof(cursor.next(), bof)) return failed;
    biff8_ = bof.version >= kBiff8;
    struct Format {
        std::uint16_t id;
        NumberShape shape;
    };
    std::vector<Format> formats;
    std::vector<std::uint16_t> xfFormats;
    bool sawWindow = false;
    bool ended = false;
    while (const auto record = cursor.next()) {
        if (record->id == biff::kEof) {
            ended = true;
            break;
        }
        FieldReader field(record->data);
        switch (record->id) {
            case biff::kFilePass:
                return refusal(Kind::SpreadsheetEncrypted);
            case biff::kCodePage:
                charset_ = biff::charsetOfCodePage(field.u16());
                break;
            case biff::kDateMode:
                date1904_ = field.u16() == 1;
                break;
            case biff::kWindow1:
                // Only the first window counts: it is the one the file opens in.
                if (!sawWindow) {
                    sawWindow = true;
                    field.skip(10);
                    activeTab_ = field.u16();
                }
                break;
            case biff::kFormat:
            case biff::kFormatBiff4: {
                const std::uint16_t id = field.u16();
                const std::string code = biff8_ ? field.unicodeString16() : field.byteString8(charset_);
                formats.push_back({id, numberFormatShape(code)});
                break;
            }
            case biff::kXf:
                field.skip(2);
                xfFormats.push_back(field.u16());
                break;
            case biff::kBoundSheet: {
                Tab tab;
                tab.start = field.u32();
                tab.info.visible = (field.u8() & 0x03) == 0;
                tab.info.kind = kindOf(field.u8());
                tab.info.name = text8(field);
                tabs_.push_back(std::move(tab));
                break;
            }
            case biff::kSst: {
                // The strings run on through the CONTINUE records that follow.
                std::vector<std::string_view> pieces{record->data};
                while (const auto more = cursor.peek()) {
                    if (more->id != biff::kContinue) break;
                    pieces.push_back(more->data);
                    cursor.next();
                }
                FieldReader strings(std::move(pieces));
                strings.skip(4);
                const std::uint32_t unique = strings.u32();
                for (std::uint32_t i = 0; i < unique && !strings.atEnd() && !strings.overrun(); ++i) {
                    shared_ += strings.richString();
                    sharedEnds_.push_back(static_cast<std::uint32_t>(shared_.size()));
                }
                break;
            }
            default:
                break;
        }
    }
    // Globals cut off before their end may lack tabs or strings that the sheets refer to.
    if (!ended) return refusal(Kind::SpreadsheetDamaged);
    for (const std::uint16_t id : xfFormats) {
        NumberShape shape = builtInNumberShape(id);
        for (const auto& format : formats)
            if (format.id == id) shape = format.shape;
        shapes_.push_back(shape);
    }
    for (Tab& tab : tabs_)
        if (tab.info.kind == SheetKind::Worksheet && isDialog(tab.start)) tab.info.kind = SheetKind::Dialog;
    return std::nullopt;
}

std::optional<ReadProblem> XlsBook::read(const Tab& tab, Sheet& sheet) const {
    if (tab.start >= stream_.size()) return refusal(Kind::SpreadsheetDamaged);
    RecordCursor cursor(stream_, tab.start);
    Bof bof;
    if (auto failed = checkBof(cursor.next(), bof)) return failed;
    if (bof.type != kBofWorksheet) return refusal(Kind::SpreadsheetDamaged);
    SheetBuilder builder(kXlsLastRow);
    std::optional<ReadProblem> refused;
    const auto put = [&](std::uint16_t row, std::size_t column, std::string_view text) {
        if (!refused) refused = builder.cell(std::size_t{row} + 1, column, text);
    };
    // A chart drawn on the sheet is a substream of its own inside the sheet's.
    int depth = 1;
    while (const auto record = cursor.next()) {
        if (refused) return refused;
        if (record->id == biff::kBof) ++depth;
        if (record->id == biff::kEof && --depth == 0) break;
        if (depth != 1) continue;
        FieldReader field(record->data);
        switch (record->id) {
            case biff::kNumber:
            case biff::kRk:
            case biff::kLabel:
            case biff::kRString:
            case biff::kLabelSst:
            case biff::kBoolErr:
            case biff::kFormula: {
                const std::uint16_t row = field.u16();
                const std::uint16_t column = field.u16();
                const std::uint16_t xf = field.u16();
                if (record->id == biff::kNumber) {
                    put(row, column, shown(field.f64(), xf));
                } else if (record->id == biff::kRk) {
                    put(row, column, shown(biff::rkNumber(field.u32()), xf));
                } else if (record->id == biff::kLabel || record->id == biff::kRString) {
                    put(row, column, text16(field));
                } else if (record->id == biff::kLabelSst) {
                    const std::uint32_t index = field.u32();
                    if (index >= sharedEnds_.size()) {
                        sheet.problems.push_back({std::size_t{row} + 1, Kind::BadCell});
                        break;
                    }
                    const std::size_t begin = index == 0 ? 0 : sharedEnds_[index - 1];
                    put(row, column, std::string_view(shared_).substr(begin, sharedEnds_[index] - begin));
                } else if (record->id == biff::kBoolErr) {
                    const std::uint8_t value = field.u8();
                    const bool error = field.u8() != 0;
                    put(row, column, error ? biff::errorText(value) : value ? "TRUE" : "FALSE");
                } else {
                    // The value the formula had when the file was saved: a number, or a marker
                    // (last two bytes 0xFFFF) of a string, a boolean, an error or an empty text.
                    const std::string_view result =
                        record->data.substr(std::min<std::size_t>(6, record->data.size()));
                    if (result.size() >= 8 && result[6] == '\xFF' && result[7] == '\xFF') {
                        const auto value = static_cast<std::uint8_t>(result[2]);
                        if (result[0] == 0) {
                            // The string comes in the STRING record after the formula's own records.
                            RecordCursor ahead = cursor;
                            while (const auto next = ahead.next()) {
                                if (next->id == biff::kString) {
                                    std::vector<std::string_view> pieces{next->data};
                                    while (const auto more = ahead.peek()) {
                                        if (more->id != biff::kContinue) break;
                                        pieces.push_back(more->data);
                                        ahead.next();
                                    }
                                    FieldReader string(std::move(pieces));
                                    put(row, column, text16(string));
                                    break;
                                }
                                if (next->id == biff::kEof || next->id == biff::kFormula) break;
                            }
                        } else if (result[0] == 1) {
                            put(row, column, value ? "TRUE" : "FALSE");
                        } else if (result[0] == 2) {
                            put(row, column, biff::errorText(value));
                        }
                    } else {
                        put(row, column, shown(field.f64(), xf));
                    }
                }
                break;
            }
            case biff::kMulRk: {
                const std::uint16_t row = field.u16();
                const std::uint16_t first = field.u16();
                // Six bytes a cell between the first column and the last column's word.
                const std::size_t count = record->data.size() < 6 ? 0 : (record->data.size() - 6) / 6;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint16_t xf = field.u16();
                    put(row, std::size_t{first} + i, shown(biff::rkNumber(field.u32()), xf));
                }
                break;
            }
            default:
                break;
        }
    }
    if (refused) return refused;
    // A sheet cut off before its end has lost rows that no one would miss until the phone lacks them.
    if (depth != 0) return refusal(Kind::SpreadsheetDamaged);
    return builder.finish(sheet);
}

}  // namespace

SheetList listXlsSheets(std::string_view bytes) {
    SheetList list;
    XlsBook book;
    if (auto failed = book.open(bytes)) {
        list.problems.push_back(std::move(*failed));
        return list;
    }
    for (const Tab& tab : book.tabs())
        list.sheets.push_back(tab.info);
    list.opening = openingSheet(list.sheets, book.activeTab());
    return list;
}

Sheet readXlsSheet(std::string_view bytes, std::optional<std::size_t> index) {
    Sheet sheet;
    XlsBook book;
    std::optional<ReadProblem> failed = book.open(bytes);
    if (!failed) {
        std::vector<SheetInfo> sheets;
        for (const Tab& tab : book.tabs())
            sheets.push_back(tab.info);
        if (!index) index = openingSheet(sheets, book.activeTab());
        if (!index || *index >= sheets.size() || sheets[*index].kind != SheetKind::Worksheet)
            failed = refusal(Kind::SpreadsheetDamaged);
        else
            failed = book.read(book.tabs()[*index], sheet);
    }
    if (failed) abandonSheet(sheet, *failed);
    return sheet;
}

}  // namespace quenlo
