#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact.h"
#include "formats/contact_table.h"
#include "formats/vcard_target.h"

// Whole contact files converted: CSV contact file (or any table the CSV reader takes) to VCF code
// and back.
namespace quenlo {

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
// table with further fields (readCsvContactsAndCards) gives each row's card record. Rows with
// doubtful numbers are among the problems too (see ColumnChoice::reportDoubt); they are written.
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

}  // namespace quenlo
