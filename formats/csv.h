#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card.h"
#include "formats/contact.h"
#include "formats/contact_table.h"
#include "platform/file_io.h"

// CSV contact files: a header line "Name, Phone Number", then one "name,number" line per contact,
// every line ending with CR LF, in code page 936.
namespace quenlo {

inline constexpr std::string_view kCsvHeaderLine = "Name, Phone Number\r\n";

// The header line, then one line per contact. A field is put in double quotes only when it must be:
// when it holds a comma, a double quote, CR or LF, or begins or ends with a blank.
std::string formatCsvFile(std::span<const Contact> contacts);

// Reads a CSV contact file: RFC 4180 quoting, CR LF or LF, blank lines skipped, blanks around fields
// trimmed outside quotes; the name is the first field and the number the second. The first line is
// taken as a header only when its second field holds no digit, so a file without a header keeps its
// first contact. UTF-8 files (with a byte-order mark, or valid UTF-8 with non-ASCII bytes) are
// converted; anything else is read as code page 936.
ReadResult parseCsvFile(std::string_view text);

// Appends one contact line, as formatCsvFile writes it.
void appendCsvLine(std::string& out, const Contact& contact);

// Appends one field, in double quotes only when it must be, as formatCsvFile writes fields.
void appendCsvField(std::string& out, std::string_view field);

// Reads the contacts as parseCsvFile does and hands each to `each` as soon as it is read.
void readCsvFile(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems);

// Reads as readCsvFile does, except that a table whose header names fields besides the name and the
// one number (see findExtraColumns: the all-fields sheet and CSV file) hands every row to `cards`
// with those fields.
void readCsvContactsAndCards(std::string_view text, const ContactSink& each, const CardSink& cards,
                             std::vector<ReadProblem>& problems);

// Reads the contacts of a contact file (CSV, tab-separated or UTF-16 text, .xlsx, .xls) from the
// columns chosen (see readContactTable), and returns the columns used.
ColumnAnswer readCsvFile(std::string_view text, const ColumnChoice& choice, const ContactSink& each,
                         std::vector<ReadProblem>& problems);
ColumnAnswer readCsvContactsAndCards(std::string_view text, const ColumnChoice& choice,
                                     const ContactSink& each, const CardSink& cards,
                                     std::vector<ReadProblem>& problems);

// Whether a contact file whose first bytes are `front` (all of it when `whole`) is text in code page
// 936, read as it is: no workbook, no UTF-16 or UTF-8 text. False when its first bytes cannot tell.
bool isCodePageText(std::string_view front, bool whole);

// Reads such a file through `file`, a piece at a time, as readCsvContactsAndCards reads its whole
// text: the same contacts, cards, problems and columns. A read that fails ends it early, with
// file.ok() false.
ColumnAnswer readCsvContactsAndCards(file_io::FileInPieces& file, const ColumnChoice& choice,
                                     const ContactSink& each, const CardSink& cards,
                                     std::vector<ReadProblem>& problems);

// The rows with text at the top of a contact file (of a workbook's `sheet`, else the one it opens
// on), all their cells up to kColumnsLookedAt, in code page 936: what a preview shows and
// findColumns decides on. A spreadsheet that cannot be read gives none and its problem.
std::vector<TableRow> contactFileTop(std::string_view bytes, std::optional<std::size_t> sheet,
                                     std::vector<ReadProblem>& problems);

}  // namespace quenlo
