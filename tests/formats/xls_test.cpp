// .xls workbooks written record by record here: each record kind the reader takes, BIFF5 beside
// BIFF8, and the files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/spreadsheet.h"
#include "formats/test_text.h"
#include "sheet_files.h"

using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;
using sheet_files::BiffStream;
using sheet_files::f64;
using sheet_files::u16;
using sheet_files::u32;
using sheet_files::u8;

namespace {

// Version word written into every BOF here; the tests expect BIFF5 files to be read in their code
// page and to come without shared strings.
constexpr unsigned kBiff8 = 0x0600;
constexpr unsigned kBiff5 = 0x0500;

// The rows of a sheet as (row number, cell texts) for comparison.
using Rows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;

// Turns each stored row into its 1-based row number and the text of each cell up to the row's own
// size, so one row can be shorter than the sheet's width.
Rows rowsOf(const quenlo::Sheet& sheet) {
    Rows rows;
    for (const auto& row : sheet.rows) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < row.size(); ++c)
            cells.emplace_back(row.cell(c));
        rows.push_back({row.number, cells});
    }
    return rows;
}

// Wraps a built stream in a compound file. BIFF8 workbooks keep their records in a stream named
// "Workbook"; the BIFF5 test passes "Book".
std::string xls(const BiffStream& stream, const char* name = "Workbook") {
    return sheet_files::compoundFile({{name, stream.bytes}});
}

// Takes raw record bytes rather than a BiffStream, so cut-off or foreign streams can be packed as
// they are.
std::string xls(const std::string& records) {
    return sheet_files::compoundFile({{"Workbook", records}});
}

// Globals of one worksheet tab, with the XF records 0 (General), 1 (built-in date 14), 2 (a custom
// date and time), 3 (built-in time 21); the sheet's records come from `cells`.
std::string oneSheetBiff8(const std::string& sst, const std::vector<std::pair<unsigned, std::string>>& cells,
                          const std::string& globalsExtra = {}) {
    // Builds the globals first: BOF, any extra records, the custom format, four XF records, the
    // tab, then the shared strings, and the globals end with EOF before the sheet's own BOF
    // begins.
    BiffStream s;
    s.bof(kBiff8, 0x0005);
    s.bytes += globalsExtra;
    // Gives format 164 its code. XF 2 points at 164, so the reader must look the code up here to
    // treat that cell as a date and time.
    s.record(0x041E, u16(164) + sheet_files::biff8String16(u"yyyy/m/d h:mm:ss"));
    for (const unsigned format : {0u, 14u, 164u, 21u})
        s.record(0x00E0, u16(0) + u16(format) + std::string(16, '\0'));
    // Visible worksheet tab (state 0, type 0); the name is stored with an 8-bit length.
    s.tabAt(sheet_files::biff8String8(u"联系人"), 0, 0);
    // The SST goes after the tab and before EOF. The reader has to find it anywhere in the
    // globals, not only right after the BOF.
    s.bytes += sst;
    s.eof();
    // startTab(0) starts the substream that tab 0 stands for, so the cells written after it belong
    // to that tab.
    s.startTab(0).bof(kBiff8, 0x0010);
    for (const auto& [id, data] : cells)
        s.record(id, data);
    s.eof();
    return xls(s);
}

TEST(Xls, EveryCellRecordReadsAsExcelShowsIt) {
    // Shared strings: "姓名", then "Zhang San 张三" split by a CONTINUE record in the middle of its
    // characters (one byte a character before, two after), then one with rich-text runs and
    // phonetic data around its characters.
    std::string sstHead = u32(3) + u32(3) + sheet_files::biff8String16(u"姓名");
    // A 12-character string with flag 0 (one byte a character) carries only "Zhang Sa", 8
    // characters, in the SST record. The CONTINUE record that follows opens with its own flag
    // byte, 1, and the last 4 wide characters "n 张三" come after it: 8 + 4 = 12.
    const std::string split = u16(12) + u8(0) + "Zhang Sa";
    const std::string rest = u8(1) + sheet_files::biff8Chars(u"n 张三");
    // Length 3 and flags 0x0C come before a run count of 1 and a phonetic size of 4. After "Ann"
    // the reader must skip one 4-byte run and then the 4 bytes "PHON" to reach the next string.
    // Otherwise A3 would pick up stray bytes.
    const std::string rich = u16(3) + u8(0x0C) + u16(1) + u32(4) + "Ann" + u32(0x00010002) + "PHON";
    BiffStream sst;
    sst.record(0x00FC, sstHead + split).record(0x003C, rest + rich);
    // Row and column are 0-based, so P(0, 0) is A1. xf picks one of the four XF records from
    // oneSheetBiff8.
    const auto P = [](unsigned row, unsigned column, unsigned xf = 0) {
        return BiffStream::place(row, column, xf);
    };
    // A formula result whose last two bytes are 0xFF is not a number. Here the leading 0 byte
    // makes it text that arrives in the following 0x0207 record, so B7 reads "公式" and A7 stays
    // empty.
    const std::string stringFormula =
        P(6, 1) + f64(0).replace(6, 2, "\xFF\xFF").replace(0, 1, "\0", 1) + u16(0) + u32(0) + u16(0);
    // Same 0xFF ending, but with a leading byte of 1 and a value byte of 1 in the third place,
    // which the test expects as TRUE. errorResult puts 2 and an error code there instead.
    std::string booleanResult = std::string("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8);
    std::string errorResult = std::string("\x02\x00\x2A\x00\x00\x00\xFF\xFF", 8);
    // RK values keep their flags in the low two bits. Bit 1 marks an integer and bit 0 divides by
    // 100, so 1234 << 2 | 3 reads 12.34 and 7 << 2 | 2 reads 7. The MULRK record gives row 3,
    // first column 0, two (xf, RK) pairs, then last column 1.
    const std::string bytes = oneSheetBiff8(
        sst.bytes, {
                       {0x00FD, P(0, 0) + u32(0)},                                 // A1 "姓名"
                       {0x0204, P(0, 1) + sheet_files::biff8String16(u"手机号")},  // B1 LABEL
                       {0x00FD, P(1, 0) + u32(1)},                                 // A2 across CONTINUE
                       {0x0203, P(1, 1) + f64(13800138000.0)},                     // B2 NUMBER
                       {0x00FD, P(2, 0) + u32(2)},                                 // A3 rich, phonetic
                       {0x027E, P(2, 1) + u32(13800138 << 2 | 2)},                 // B3 RK integer
                       {0x00BD, u16(3) + u16(0) + u16(0) + u32(1234 << 2 | 3) + u16(0) + u32(7 << 2 | 2) +
                                    u16(1)},                                      // A4:B4 MULRK 12.34, 7
                       {0x0205, P(4, 0) + u8(1) + u8(0)},                         // A5 TRUE
                       {0x0205, P(4, 1) + u8(0x07) + u8(1)},                      // B5 #DIV/0!
                       {0x0006, P(5, 0) + f64(15.0) + u16(0) + u32(0) + u16(0)},  // A6 =cached 15
                       {0x0006, stringFormula},                                   // B7 string result
                       {0x0207, sheet_files::biff8String16(u"公式")},
                       {0x0006, P(7, 0) + booleanResult + u16(0) + u32(0) + u16(0)},  // A8 TRUE
                       {0x0006, P(7, 1) + errorResult + u16(0) + u32(0) + u16(0)},    // B8 #N/A
                       {0x0203, P(8, 0, 1) + f64(44197.0)},                           // A9 date
                       {0x0203, P(8, 1, 2) + f64(44197.0 + 15 / 24.0 + 10 / 1440.0 + 10 / 86400.0)},
                       {0x027E, P(9, 0, 3) + u32(0x3FE40000)},  // A10 RK 0.625 as time
                   });
    // With no sheet index the reader takes the tab it would open on, here the only one.
    const quenlo::Sheet sheet = quenlo::readSheet(bytes);
    EXPECT_EQ(sheet.problems, std::vector<ReadProblem>{});
    // 44197 serial days is 2021-01-01. 15/24 + 10/1440 + 10/86400 of a day is 15:10:10, shown in
    // ISO form whatever the custom code says. RK 0x3FE40000 holds the high bits of the double
    // 0.625, and 0.625 × 24 = 15 hours.
    EXPECT_EQ(rowsOf(sheet), (Rows{
                                 {1, {"姓名", "手机号"}},
                                 {2, {"Zhang San 张三", "13800138000"}},
                                 {3, {"Ann", "13800138"}},
                                 {4, {"12.34", "7"}},
                                 {5, {"TRUE", "#DIV/0!"}},
                                 {6, {"15"}},
                                 {7, {"", "公式"}},
                                 {8, {"TRUE", "#N/A"}},
                                 {9, {"2021-01-01", "2021-01-01 15:10:10"}},
                                 {10, {"15:00:00"}},
                             }));
    // Width is the widest row, 2, though row 6 and row 10 hold one cell each.
    EXPECT_EQ(sheet.width, 2u);
}

// Excel 5.0 and 95: the Book stream, byte strings in the workbook's code page, no shared strings.
TEST(Xls, Biff5WorkbookReadsInItsCodePage) {
    // BIFF5 cell text has a 16-bit byte count followed by the GBK bytes themselves. There is no
    // flag byte and no shared-string table.
    const auto byteString16 = [](const std::string& utf8) {
        const std::string bytes = gbk(utf8);
        return u16(static_cast<unsigned>(bytes.size())) + bytes;
    };
    BiffStream s;
    // Code page 936 tells the reader which encoding the byte strings use. The tab name gets an
    // 8-bit count instead: 6 bytes for three GBK characters.
    s.bof(kBiff5, 0x0005).record(0x0042, u16(936));
    s.tabAt(u8(6) + gbk("联系人"), 0, 0);
    s.eof();
    s.startTab(0).bof(kBiff5, 0x0010);
    s.record(0x0204, BiffStream::place(0, 0) + byteString16("姓名"));
    s.record(0x0204, BiffStream::place(0, 1) + byteString16("手机号"));
    s.record(0x0204, BiffStream::place(1, 0) + byteString16("张三"));
    s.record(0x0203, BiffStream::place(1, 1) + f64(13800138000.0));
    // A3 is a formula with a text result; its text, "李四", comes in the next record as a GBK byte
    // string.
    s.record(0x0006,
             BiffStream::place(2, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + u16(0) + u32(0) + u16(0));
    s.record(0x0207, byteString16("李四"));
    s.record(0x0203, BiffStream::place(2, 1) + f64(13900000002.0));
    s.eof();
    const std::string bytes = xls(s, "Book");

    // listSheets and parseCsvFile take the same compound-file bytes as readSheet.
    const quenlo::SheetList list = quenlo::listSheets(bytes);
    EXPECT_EQ(list.sheets, (std::vector<quenlo::SheetInfo>{{"联系人", true, quenlo::SheetKind::Worksheet}}));
    EXPECT_EQ(list.opening, std::optional<std::size_t>(0));
    // Row 1 is the header ("姓名", "手机号"), so only rows 2 and 3 become contacts. The 11-digit number
    // cells come back as full digit strings.
    const auto result = quenlo::parseCsvFile(bytes);
    EXPECT_EQ(result.contacts,
              (std::vector<quenlo::Contact>{{gbk("张三"), "13800138000"}, {gbk("李四"), "13900000002"}}));
    EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
}

TEST(Xls, FilesItCannotReadAreRefusedWithTheirReason) {
    // A bare BIFF4 stream with no compound container, as the first case's name says.
    const std::string biff4Stream =
        u16(0x0409) + u16(6) + u16(0) + u16(0x0010) + u16(0) + u16(0x000A) + u16(0);
    BiffStream password;
    // The record that marks the workbook as saved with a password, with a 52-byte body. Sheets and
    // cells never follow it.
    password.bof(kBiff8, 0x0005).record(0x002F, u16(1) + std::string(52, '\x11')).eof();
    const std::string soundStream = [] {
        BiffStream s;
        s.bof(kBiff8, 0x0005).tabAt(sheet_files::biff8String8(u"a"), 0, 0).eof();
        s.startTab(0).bof(kBiff8, 0x0010);
        // Enough records that the stream leaves the container's small blocks.
        for (unsigned i = 0; i < 800; ++i)
            s.record(0x0203, BiffStream::place(i, 0) + f64(i));
        s.eof();
        return s.bytes;
    }();
    const std::string sound = xls(soundStream);
    // One character past the 4,096 allowed; longWide checks the same bound on a wide shared
    // string.
    std::string longText(4097, 'x');
    std::u16string longWide(4097, u'字');
    const struct {
        const char* what;
        std::string bytes;
        ReadProblem problem;
    } cases[] = {
        {"Excel 4.0 worksheet", biff4Stream, {0, Kind::SpreadsheetTooOld}},
        {"Excel 3.0 worksheet",
         u16(0x0209) + u16(6) + u16(0) + u16(0x0010) + u16(0),
         {0, Kind::SpreadsheetTooOld}},
        {"Excel 2.1 worksheet", u16(0x0009) + u16(4) + u16(2) + u16(0x0010), {0, Kind::SpreadsheetTooOld}},
        {"Excel 4.0 records in a compound file", xls(biff4Stream), {0, Kind::SpreadsheetTooOld}},
        {"saved with a password", xls(password), {0, Kind::SpreadsheetEncrypted}},
        {"compound file cut off in its sectors",
         sound.substr(0, sound.size() - 700),
         {0, Kind::SpreadsheetDamaged}},
        {"workbook stream cut off in a record",
         xls(soundStream.substr(0, soundStream.size() - 3)),
         {0, Kind::SpreadsheetDamaged}},
        {"compound file without a workbook stream",
         sheet_files::compoundFile({{"Other", "x"}}),
         {0, Kind::SpreadsheetDamaged}},
        {"cell of 4,097 characters",
         oneSheetBiff8("", {{0x0204, BiffStream::place(4, 0) + u16(4097) + u8(0) + longText}}),
         {5, Kind::CellTooLong}},
        {"shared string of 4,097 characters taken by a cell",
         oneSheetBiff8(
             BiffStream().record(0x00FC, u32(1) + u32(1) + sheet_files::biff8String16(longWide)).bytes,
             {{0x00FD, BiffStream::place(2, 1) + u32(0)}}),
         {3, Kind::CellTooLong}},
        {"text in row 65,536",
         oneSheetBiff8("", {{0x0203, BiffStream::place(65535, 0) + f64(1)}}),
         {quenlo::kXlsLastRow, Kind::SheetCutOff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quenlo::Sheet sheet = quenlo::readSheet(c.bytes);
        EXPECT_EQ(sheet.problems, std::vector<ReadProblem>{c.problem});
        EXPECT_TRUE(sheet.rows.empty());
        const auto result = quenlo::parseCsvFile(c.bytes);
        EXPECT_EQ(result.contacts, std::vector<quenlo::Contact>{});
        EXPECT_EQ(result.problems, std::vector<ReadProblem>{c.problem});
    }
}

// The tab Excel opens on: the active one when it is a visible worksheet, else the first visible
// worksheet; charts, macro sheets and hidden tabs are listed but not opened.
TEST(Xls, TheSheetTakenIsTheOneExcelOpensOn) {
    using quenlo::SheetKind;
    struct TabSpec {
        const char16_t* name;
        // Stored in the tab record. Only 0 counts as visible in listSheets.
        unsigned state;  // 0 visible, 1 hidden, 2 very hidden
        unsigned type;   // 0 worksheet, 1 macro sheet, 2 chart
    };
    const auto workbook = [](const std::vector<TabSpec>& tabs, unsigned activeTab) {
        BiffStream s;
        s.bof(kBiff8, 0x0005);
        // The active tab index sits at byte 10 of this 18-byte record.
        s.record(0x003D, std::string(10, '\0') + u16(activeTab) + std::string(6, '\0'));
        for (const auto& tab : tabs)
            s.tabAt(sheet_files::biff8String8(tab.name), tab.state, tab.type);
        s.eof();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            // The substream's BOF type follows the tab's type: 0x0020 chart, 0x0040 macro sheet,
            // 0x0010 worksheet.
            s.startTab(i).bof(kBiff8, tabs[i].type == 2 ? 0x0020 : tabs[i].type == 1 ? 0x0040 : 0x0010);
            // Each substream writes its own tab name into A1, so the rows read show which tab was
            // taken.
            s.record(0x0204, BiffStream::place(0, 0) + sheet_files::biff8String16(tabs[i].name));
            s.eof();
        }
        return xls(s);
    };
    const struct {
        const char* what;
        std::vector<TabSpec> tabs;
        unsigned active;
        std::size_t opening;
    } cases[] = {
        {"first tab", {{u"a", 0, 0}, {u"b", 0, 0}}, 0, 0},
        {"active tab", {{u"a", 0, 0}, {u"b", 0, 0}, {u"c", 0, 0}}, 2, 2},
        {"hidden first tab", {{u"a", 1, 0}, {u"b", 0, 0}}, 0, 1},
        {"very hidden first tab", {{u"a", 2, 0}, {u"b", 0, 0}}, 0, 1},
        {"chart first", {{u"chart", 0, 2}, {u"b", 0, 0}}, 0, 1},
        {"active tab a macro sheet", {{u"a", 0, 0}, {u"macro", 0, 1}}, 1, 0},
        {"active tab out of range", {{u"a", 1, 0}, {u"b", 0, 0}}, 9, 1},
    };
    // When the active index is out of range or names a macro sheet, the choice falls back to the
    // first visible worksheet. With tab a hidden, active 9 gives tab 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = workbook(c.tabs, c.active);
        const quenlo::SheetList list = quenlo::listSheets(bytes);
        ASSERT_EQ(list.sheets.size(), c.tabs.size());
        EXPECT_EQ(list.opening, std::optional<std::size_t>(c.opening));
        for (std::size_t i = 0; i < c.tabs.size(); ++i) {
            EXPECT_EQ(list.sheets[i].visible, c.tabs[i].state == 0);
            EXPECT_EQ(list.sheets[i].kind, c.tabs[i].type == 2   ? SheetKind::Chart
                                           : c.tabs[i].type == 1 ? SheetKind::Macro
                                                                 : SheetKind::Worksheet);
        }
        const std::string expectedName = list.sheets[c.opening].name;
        EXPECT_EQ(rowsOf(quenlo::readSheet(bytes)), (Rows{{1, {expectedName}}}));
        // Any worksheet can be chosen, hidden ones too; a chart gives nothing.
        for (std::size_t i = 0; i < c.tabs.size(); ++i) {
            // Reading by index ignores visibility, so hidden worksheets read normally. Chart and
            // macro tabs are refused as damaged rather than read empty.
            const quenlo::Sheet chosen = quenlo::readSheet(bytes, i);
            if (c.tabs[i].type == 0)
                EXPECT_EQ(rowsOf(chosen), (Rows{{1, {list.sheets[i].name}}}));
            else
                EXPECT_EQ(chosen.problems, (std::vector<ReadProblem>{{0, Kind::SpreadsheetDamaged}}));
        }
    }
}

}  // namespace
