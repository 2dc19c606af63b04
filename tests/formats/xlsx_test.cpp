// .xlsx workbooks written part by part here: cells as Excel shows them, the sheet it opens on, and
// the bounds hostile files meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/spreadsheet.h"
#include "formats/test_text.h"
#include "sheet_files.h"

using quenlo::ReadProblem;
using quenlo::SheetKind;
using Kind = quenlo::ReadProblem::Kind;
using sheet_files::worksheetXml;
using sheet_files::xlsxWorkbook;

namespace {

using Rows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;

// Same row flattening as in the .xls tests: 1-based row number, with cells only up to each row's
// own size.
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

// Builds a workbook with a single visible worksheet tab, "Sheet1". The extra parts stay empty
// unless given.
std::string oneSheet(std::string_view rows, std::string_view shared = {}, std::string_view styles = {},
                     std::string_view workbookExtra = {}) {
    return xlsxWorkbook({{"Sheet1", "", "worksheet", worksheetXml(rows)}}, shared, styles, workbookExtra);
}

std::string sharedStrings(std::string_view items) {
    // Wraps the <si> items in an <sst> root in the main namespace; an index in a t="s" cell counts
    // these items from 0.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + std::string(sheet_files::kMainNs) +
           "\">" + std::string(items) + "</sst>";
}

// Styles 0 General, 1 the built-in date 14, 2 a custom date and time, 3 the built-in time 21, 4 a
// custom time, 5 a text format.
const std::string kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + std::string(sheet_files::kMainNs) +
    "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm:ss\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"h&quot;时&quot;mm&quot;分&quot;ss&quot;秒&quot;\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\"/><xf numFmtId=\"21\"/><xf numFmtId=\"165\"/><xf "
    "numFmtId=\"49\"/></cellXfs></styleSheet>";

TEST(Xlsx, CellsReadAsExcelShowsThem) {
    // Row 3 checks that text keeps its digits. Shared "0138" keeps its leading zero, and a number
    // under the text format 49 stays whole. A t="str" cached "44197" stays text although style 1
    // is a date. Style 99 is past the six xf entries, and its cell is shown as the plain number.
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44197</v></c><c r=\"B1\" s=\"2\"><v>44197.6320601852</v></c>"
        "<c r=\"C1\" s=\"3\"><v>0.6320601852</v></c><c r=\"D1\" s=\"4\"><v>0.5</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"b\"><v>0</v></c>"
        "<c r=\"C2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"5\" t=\"s\"><v>0</v></c><c r=\"B3\" s=\"5\"><v>13800138000</v></c>"
        "<c r=\"C3\" s=\"1\" t=\"str\"><f>TEXT(A1,\"0\")</f><v>44197</v></c><c r=\"D3\" "
        "s=\"99\"><v>12</v></c></row>";
    const auto sheet = quenlo::readSheet(oneSheet(rows, sharedStrings("<si><t>0138</t></si>"), kStyles));
    EXPECT_EQ(sheet.problems, std::vector<ReadProblem>{});
    // 0.6320601852 × 86400 = 54610 seconds, which is 15:10:10. The custom time with 时/分/秒 still
    // comes out as 12:00:00 for 0.5. The 1904 case shows 42735 + 1462 days = 44197, the same
    // 2021-01-01.
    EXPECT_EQ(rowsOf(sheet), (Rows{
                                 {1, {"2021-01-01", "2021-01-01 15:10:10", "15:10:10", "12:00:00"}},
                                 {2, {"TRUE", "FALSE", "#DIV/0!", "#N/A"}},
                                 {3, {"0138", "13800138000", "44197", "12"}},
                             }));
    // A workbook in the 1904 date system counts from 1904-01-01.
    EXPECT_EQ(rowsOf(quenlo::readSheet(oneSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42735</v></c></row>", {},
                                                kStyles, "<workbookPr date1904=\"1\"/>"))),
              (Rows{{1, {"2021-01-01"}}}));
}

// Cells out of order, as hand-made files have them: each lands in its place, a later one at the same
// place wins, and a row of cells far to the right keeps the empty ones before them.
TEST(Xlsx, CellsInAnyOrderLandInTheirPlace) {
    const std::string rows =
        "<row r=\"3\"><c r=\"B3\"><v>2</v></c><c r=\"A3\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"A2\"><v>6</v></c></row>"
        "<row r=\"4\"><c r=\"E4\"><v>9</v></c></row>";
    const auto sheet = quenlo::readSheet(oneSheet(rows));
    EXPECT_EQ(sheet.problems, std::vector<ReadProblem>{});
    // The second A2 replaces the first, and rows are given in row order however the file orders
    // them. E4 sits at column 5, so row 4 holds four empty cells before "9" and the width is 5.
    EXPECT_EQ(rowsOf(sheet), (Rows{{2, {"6"}}, {3, {"1", "2"}}, {4, {"", "", "", "", "9"}}}));
    // XFE is one column past XFD, the 16,384th. The problem carries row 8 from the cell reference.
    EXPECT_EQ(sheet.width, 5u);
    // Past column XFD there is no cell: the file is damaged.
    EXPECT_EQ(quenlo::readSheet(oneSheet("<row r=\"8\"><c r=\"XFE8\"><v>1</v></c></row>")).problems,
              (std::vector<ReadProblem>{{8, Kind::SpreadsheetDamaged}}));
}

TEST(Xlsx, TheSheetTakenIsTheOneExcelOpensOn) {
    // A worksheet tab holds an inline string of its own name in A1, so the rows read tell which
    // tab was opened. A chartsheet part is an empty <chartsheet>.
    const auto tab = [](const char* name, const char* state = "", const char* type = "worksheet") {
        const std::string xml = std::string(type) == "worksheet"
                                    ? worksheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                                   std::string(name) + "</t></is></c></row>")
                                    : "<chartsheet xmlns=\"" + std::string(sheet_files::kMainNs) + "\"/>";
        return sheet_files::XlsxTab{name, state, type, xml};
    };
    const auto view = [](int active) {
        return "<bookViews><workbookView activeTab=\"" + std::to_string(active) + "\"/></bookViews>";
    };
    const struct {
        const char* what;
        std::vector<sheet_files::XlsxTab> tabs;
        std::string extra;
        std::size_t opening;
    } cases[] = {
        {"first tab", {tab("a"), tab("b")}, "", 0},
        {"active tab", {tab("a"), tab("b"), tab("c")}, view(1), 1},
        {"hidden first tab", {tab("a", "hidden"), tab("b")}, "", 1},
        {"very hidden active tab", {tab("a"), tab("b", "veryHidden")}, view(1), 0},
        {"chart first", {tab("chart", "", "chartsheet"), tab("b")}, "", 1},
        {"active chart", {tab("a"), tab("chart", "", "chartsheet")}, view(1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = xlsxWorkbook(c.tabs, {}, {}, c.extra);
        const quenlo::SheetList list = quenlo::listSheets(bytes);
        EXPECT_EQ(list.problems, std::vector<ReadProblem>{});
        ASSERT_EQ(list.sheets.size(), c.tabs.size());
        for (std::size_t i = 0; i < c.tabs.size(); ++i) {
            const bool chart = c.tabs[i].type == "chartsheet";
            // A tab counts as visible only when its state attribute is empty. Both "hidden" and
            // "veryHidden" list as not visible.
            EXPECT_EQ(list.sheets[i], (quenlo::SheetInfo{c.tabs[i].name, c.tabs[i].state.empty(),
                                                         chart ? SheetKind::Chart : SheetKind::Worksheet}));
            // Any worksheet can be read by index whatever its state; a chartsheet is refused as
            // damaged.
            const quenlo::Sheet chosen = quenlo::readSheet(bytes, i);
            if (chart)
                EXPECT_EQ(chosen.problems, (std::vector<ReadProblem>{{0, Kind::SpreadsheetDamaged}}));
            else
                EXPECT_EQ(rowsOf(chosen), (Rows{{1, {c.tabs[i].name}}}));
        }
        // A very hidden tab or a chart named by activeTab is not opened; the first visible
        // worksheet is opened instead, index 0 in both cases.
        EXPECT_EQ(list.opening, std::optional<std::size_t>(c.opening));
        EXPECT_EQ(rowsOf(quenlo::readSheet(bytes)), (Rows{{1, {c.tabs[c.opening].name}}}));
    }
    // A workbook of charts and hidden tabs only has no sheet to open.
    const std::string none = xlsxWorkbook({tab("a", "hidden"), tab("chart", "", "chartsheet")});
    // With no visible worksheet the opening is empty, and reading without an index refuses the
    // file as damaged.
    EXPECT_EQ(quenlo::listSheets(none).opening, std::nullopt);
    EXPECT_EQ(quenlo::readSheet(none).problems, (std::vector<ReadProblem>{{0, Kind::SpreadsheetDamaged}}));
}

// Each refusal of a hostile or oversized file; the times are measured by bench/formats_bench.cpp.
TEST(Xlsx, HostileFilesAreRefusedWithTheirReason) {
    const auto nested = [](std::size_t depth, bool closed) {
        std::string xml;
        for (std::size_t i = 0; i < depth; ++i)
            xml += "<a>";
        for (std::size_t i = 0; closed && i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    // Inside <worksheet><sheetData>: two levels fewer than the part's depth.
    const std::string atLimit = nested(quenlo::kMaxXmlDepth - 2, true);
    const std::string pastLimit = nested(quenlo::kMaxXmlDepth - 1, true);
    // Left unclosed: the depth limit has to stop the read before the parser reaches the end of the
    // part.
    const std::string deep = nested(100'000, false);  // left open: refused before the end is reached
    const std::string doctype = "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>";
    // The declaration straddles the seam between two pieces of the unpacked part (64 KiB each).
    std::string straddling = "<?xml version=\"1.0\"?>";
    // "<?xml version=\"1.0\"?>" is 21 bytes. Then come "<!--", 65,501 spaces and "-->", ending at
    // 65,529. The DOCTYPE therefore starts 7 bytes before 65,536, and "<!DOCTY" ends one piece
    // while "PE" opens the next.
    straddling += "<!--" + std::string(65536 - straddling.size() - 4 - 7 - 3, ' ') + "-->";
    straddling += doctype + "<worksheet/>";
    // Office writes its parts in UTF-8, but the parser also takes UTF-16.
    std::string utf16Doctype = "\xFF\xFE";
    // The FF FE byte-order mark, then each ASCII byte followed by a zero byte, is UTF-16
    // little-endian. The DOCTYPE check must look at characters, not raw bytes.
    for (const char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doctype + "<worksheet/>") {
        utf16Doctype += c;
        utf16Doctype += '\0';
    }
    const std::string longCell(4097, 'x');
    // 4,097 characters of three UTF-8 bytes each: the cell limit is counted in characters, not
    // bytes.
    const std::string longWide = [] {
        std::string s;
        for (int i = 0; i < 4097; ++i)
            s += "字";
        return s;
    }();
    // One shared string of 1 MB taken by 12,000 cells.
    std::string amplified;
    // Each row takes the same 1 MB shared string. The first such cell is already too long, so the
    // expected problem is at row 1.
    for (int r = 1; r <= 12'000; ++r)
        amplified += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
    // A shared string of 4,000 characters taken by 100,000 cells: 400 MB of rows.
    std::string repeated;
    // Rows without r are numbered in order. Each cell is within the cell limit, but 100,000 ×
    // 4,000 characters passes the sheet's total size.
    for (int r = 1; r <= 100'000; ++r)
        repeated += "<row><c t=\"s\"><v>0</v></c></row>";
    const struct {
        const char* what;
        std::string bytes;
        ReadProblem problem;
    } cases[] = {
        {"nested one level too deep", oneSheet(pastLimit), {0, Kind::XmlTooDeep}},
        {"nested 100,000 deep in the sheet", oneSheet(deep), {0, Kind::XmlTooDeep}},
        {"nested too deep in the workbook",
         xlsxWorkbook({{"a", "", "worksheet", worksheetXml("")}}, {}, {}, nested(300, false)),
         {0, Kind::XmlTooDeep}},
        {"DOCTYPE in the sheet",
         xlsxWorkbook({{"a", "", "worksheet", "<?xml version=\"1.0\"?>" + doctype + "<worksheet/>"}}),
         {0, Kind::XmlDoctype}},
        {"DOCTYPE across two pieces",
         xlsxWorkbook({{"a", "", "worksheet", straddling}}),
         {0, Kind::XmlDoctype}},
        {"DOCTYPE in a part written in UTF-16",
         xlsxWorkbook({{"a", "", "worksheet", utf16Doctype}}),
         {0, Kind::XmlDoctype}},
        {"DOCTYPE in shared strings", oneSheet("", doctype + "<sst/>"), {0, Kind::XmlDoctype}},
        {"inline cell of 4,097 characters",
         oneSheet("<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>" + longCell + "</t></is></c></row>"),
         {7, Kind::CellTooLong}},
        {"shared cell of 4,097 Chinese characters",
         oneSheet("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>",
                  sharedStrings("<si><t>" + longWide + "</t></si>")),
         {3, Kind::CellTooLong}},
        {"1 MB shared string in 12,000 cells",
         oneSheet(amplified, sharedStrings("<si><t>" + std::string(1'000'000, 'x') + "</t></si>")),
         {1, Kind::CellTooLong}},
        {"4,000 characters in 100,000 cells",
         oneSheet(repeated, sharedStrings("<si><t>" + std::string(4'000, 'x') + "</t></si>")),
         {0, Kind::SheetTooLarge}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quenlo::Sheet sheet = quenlo::readSheet(c.bytes);
        // Only the kind is always compared. The line is checked when the case gives one, and cases
        // with 0 leave the line open.
        ASSERT_EQ(sheet.problems.size(), 1u);
        EXPECT_EQ(sheet.problems[0].kind, c.problem.kind);
        if (c.problem.line != 0) {
            EXPECT_EQ(sheet.problems[0].line, c.problem.line);
        }
        EXPECT_TRUE(sheet.rows.empty());
    }
    // The depth exactly at the limit still reads without a problem, so the limit is not off by
    // one.
    EXPECT_EQ(quenlo::readSheet(oneSheet(atLimit)).problems, std::vector<ReadProblem>{});
}

}  // namespace
