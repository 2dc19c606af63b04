#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table_rows.h"

// Which columns of a table hold the names and the mobile numbers, whatever layout the user brings:
// a spreadsheet of staff, a phone's or a mail program's export, a CRM's. Columns are counted from 0
// (column A); texts are code page 936.
//
//   by header    the first rows are searched for a header of known words (姓名, 手机, Name,
//                Mobile Phone, First Name + Last Name, Google's "Phone 1 - Value" ...); a mobile
//                column beats a landline or office one
//   two columns  a table of two columns whose second holds numbers is read as it always was
//   by content   the column most of whose cells are phone numbers, and the text column nearest
//                before it (else after it) that looks like names; a 1, 2, 3 ... column is a row
//                number and never taken
namespace quenlo {

// At most this many rows with text are looked at; what follows them never changes the answer.
inline constexpr std::size_t kRowsLookedAt = 200;
// Columns beyond this many are never looked at by the detector (a user may still name them).
inline constexpr std::size_t kColumnsLookedAt = 256;

enum class NamePart { Whole, Given, Middle, Family };

struct NameColumn {
    std::size_t column = 0;
    NamePart part = NamePart::Whole;

    bool operator==(const NameColumn&) const = default;
};

// Google's exports pair a "Phone N - Type" (or "- Label") column with "Phone N - Value".
struct LabelledNumber {
    std::size_t label = 0;
    std::size_t value = 0;

    bool operator==(const LabelledNumber&) const = default;
};

enum class FoundBy { Header, TwoColumns, Content, Request };

struct Columns {
    // The name, or its parts in the order they were found; none when no column holds names.
    std::vector<NameColumn> name;
    // None when no column holds a digit: such a table gives no contacts.
    std::optional<std::size_t> number;
    // Per row, the first pair whose label says mobile gives the number instead of `number`.
    std::vector<LabelledNumber> labelled;
    // Rows with text at the top that are no contacts: the header, and titles above it.
    std::size_t headerRows = 0;
    // The line (a worksheet's row number) the contacts start at: the line of the first row with text
    // below the header rows.
    std::size_t firstLine = 0;
    // The widest row looked at.
    std::size_t width = 0;
    FoundBy foundBy = FoundBy::TwoColumns;
    // False when the detector had to guess.
    bool sure = true;

    // The columns a reader must keep of each row.
    std::size_t columnsUsed() const;
    // True when a table read this way needs no look from the user first: found by its header, or
    // two columns the second of which is clearly numbers.
    bool clear() const { return sure && (foundBy == FoundBy::Header || foundBy == FoundBy::TwoColumns); }
    bool operator==(const Columns&) const = default;
};

// What the user said about the columns (the batch converter's options). A column is a letter
// ("C"), a 1-based index ("3") or the text of its header cell; a header text comes first.
struct ColumnRequest {
    std::vector<std::string> name;  // one, or the parts of a split name in reading order
    std::optional<std::string> number;
    std::optional<bool> header;  // whether the first row with text is a header

    bool empty() const { return name.empty() && !number && !header; }
};

// The answer for the rows at the top of a table (rows with text only, at most kRowsLookedAt of
// them). Columns the request names are taken as named; `unknown` then holds a request text that
// names no column, and the rest of the answer is not to be used.
struct ColumnAnswer {
    Columns columns;
    std::optional<std::string> unknown;
    // The texts of the header row's cells, when there is a header.
    std::vector<std::string> header;
};
ColumnAnswer findColumns(std::span<const TableRow> top, const ColumnRequest& request = {});

// The line the contacts of a table start at when the first `headerRows` of its top rows are no
// contacts.
std::size_t firstContactLine(std::span<const TableRow> top, std::size_t headerRows);

// The rows with text at the top of a table, at most kRowsLookedAt, then rewound.
std::vector<TableRow> rowsAtTop(RowSource& source);

// "A", "B", ... "Z", "AA" ...
std::string columnLetter(std::size_t column);

// The column's letter and, when the header has text there, that text in brackets: "C (姓名)".
std::string columnTitle(std::size_t column, const std::vector<std::string>& header);

// Whether a cell holds one phone number once its form is tidied (blanks, hyphens, brackets,
// +86, full-width digits).
bool isPhoneNumberCell(std::string_view cell);

}  // namespace quenlo
