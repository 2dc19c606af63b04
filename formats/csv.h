#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card.h"
#include "formats/contact.h"
#include "formats/contact_table.h"
#include "formats/vcard_target.h"

// CSV contact files: a header line "Name, Phone Number", then one "name,number" line per contact,
// every line ending with CR LF, in code page 936.
namespace quenlo {

inline constexpr std::string_view kCsvHeaderLine = "Name, Phone Number\r\n";

// The sample file's content, byte for byte (code page 936).
extern const std::string_view kSampleCsvText;

// The sample file's name, as a native (UTF-8) file name.
inline constexpr std::string_view kSampleCsvFileName = "csv\xE6\xA0\xBC\xE5\xBC\x8F.csv";  // csv格式.csv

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

// The rows with text at the top of a contact file (of a workbook's `sheet`, else the one it opens
// on), all their cells up to kColumnsLookedAt, in code page 936: what a preview shows and
// findColumns decides on. A spreadsheet that cannot be read gives none and its problem.
std::vector<TableRow> contactFileTop(std::string_view bytes, std::optional<std::size_t> sheet,
                                     std::vector<ReadProblem>& problems);

// The text of a file in code page 936: UTF-16 (by byte-order mark) and UTF-8 (by byte-order mark,
// or valid UTF-8 holding non-ASCII bytes) are converted, anything else is taken as code page 936 already. A
// file with the mark whose lines are mostly not UTF-8, yet read cleanly as code page 936, is taken as code
// page 936 (NotUtf8 at line 0): an export saved with the wrong mark. Every line that came out of the
// conversion with a replacement character is an InvalidBytes problem.
std::string textFileToGbk(std::string_view bytes, std::vector<ReadProblem>* problems = nullptr);

// The outcome of a conversion. It fails when the source holds no contact at all; `text` is then
// empty, so that nothing is written.
struct Conversion {
    std::string text;
    std::size_t contacts = 0;
    std::vector<ReadProblem> problems;
    // The columns the contacts came from (CSV to VCF code).
    ColumnAnswer columns;

    bool succeeded() const { return contacts > 0; }
};

// CSV contact file to VCF code: parseCsvFile, then formatVcfCode (for `target`, else vCard 2.1). A
// table with further fields (readCsvContactsAndCards) gives each row's card record.
Conversion convertCsvToVcf(std::string_view csv);
Conversion convertCsvToVcf(std::string_view csv, VcardTarget target);
// The same from the columns chosen; nothing is converted when the request names an unknown column.
Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice);

// VCF code to CSV contact file: parseVcfCode, then formatCsvFile.
Conversion convertVcfToCsv(std::string_view vcf);

// Told how many contacts are converted so far, after each one; false stops the conversion, which
// then holds no contact and no text, as a failed one.
using ConversionProgress = std::function<bool(std::size_t contacts)>;
Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice,
                           const ConversionProgress& keepGoing);
Conversion convertVcfToCsv(std::string_view vcf, const ConversionProgress& keepGoing);

// Where writeSampleCsvFile puts the sample file: the file name in `folder`, one separator between.
std::filesystem::path sampleCsvFilePath(const std::filesystem::path& folder);

// Writes kSampleCsvText into the sample file in `folder`, replacing a file of that name, whole or not
// at all. Returns false when the file cannot be written, with the reason in `error` (see file_io).
bool writeSampleCsvFile(const std::filesystem::path& folder, int* error = nullptr);

}  // namespace quenlo
