#include "formats/file_conversion.h"

#include <algorithm>

#include "formats/csv.h"
#include "formats/large_buffer.h"
#include "formats/vcard.h"

namespace quenlo {

Conversion convertCsvToVcf(std::string_view csv) {
    return convertCsvToVcf(csv, VcardTarget::Vcard21);
}

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target) {
    return convertCsvToVcf(csv, target, ColumnChoice{});
}

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice) {
    Conversion conversion;
    ColumnChoice reported = choice;
    reported.reportDoubt = true;
    // Most lines of a contact file become one record of our layout; untouched room costs nothing.
    const auto lines = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
    reserveLarge(conversion.text, lines * vcardRecordSizeHint({}) + csv.size() * 5);
    conversion.columns = readCsvContactsAndCards(
        csv, reported,
        [&](const Contact& c) {
            appendVcardRecord(conversion.text, c, target);
            ++conversion.contacts;
        },
        [&](const Card& c) {
            appendVcardRecord(conversion.text, c, target);
            ++conversion.contacts;
        },
        conversion.problems);
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

Conversion convertVcfToCsv(std::string_view vcf) {
    Conversion conversion;
    reserveLarge(conversion.text, vcf.size() / 4);
    conversion.text += kCsvHeaderLine;
    readVcfCode(
        vcf,
        [&](const Contact& c) {
            appendCsvLine(conversion.text, c);
            ++conversion.contacts;
        },
        conversion.problems);
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

}  // namespace quenlo
