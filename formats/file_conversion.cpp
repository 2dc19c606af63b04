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
    return convertCsvToVcf(csv, target, choice, {});
}

namespace {

// Thrown out of the readers by a conversion's own sink when it is told to stop: the readers hand
// contacts on from their loops, never from inside a library's callbacks, so it leaves them cleanly.
struct ConversionStopped {};

// Counts a contact, and stops the conversion when `keepGoing` says so.
void countContact(Conversion& conversion, const ConversionProgress& keepGoing) {
    ++conversion.contacts;
    if (keepGoing && !keepGoing(conversion.contacts)) throw ConversionStopped{};
}

// Nothing of a stopped conversion is kept: no contact, no text.
Conversion stopped(Conversion conversion) {
    conversion.contacts = 0;
    conversion.text = std::string();
    return conversion;
}

}  // namespace

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice,
                           const ConversionProgress& keepGoing) {
    Conversion conversion;
    ColumnChoice reported = choice;
    reported.reportDoubt = true;
    // Most lines of a contact file become one record of our layout; untouched room costs nothing.
    const auto lines = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
    reserveLarge(conversion.text, lines * vcardRecordSizeHint({}) + csv.size() * 5);
    try {
        conversion.columns = readCsvContactsAndCards(
            csv, reported,
            [&](const Contact& c) {
                appendVcardRecord(conversion.text, c, target);
                countContact(conversion, keepGoing);
            },
            [&](const Card& c) {
                appendVcardRecord(conversion.text, c, target);
                countContact(conversion, keepGoing);
            },
            conversion.problems);
    } catch (const ConversionStopped&) {
        return stopped(std::move(conversion));
    }
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

Conversion convertVcfToCsv(std::string_view vcf) {
    return convertVcfToCsv(vcf, {});
}

Conversion convertVcfToCsv(std::string_view vcf, const ConversionProgress& keepGoing) {
    Conversion conversion;
    reserveLarge(conversion.text, vcf.size() / 4);
    conversion.text += kCsvHeaderLine;
    try {
        readVcfCode(
            vcf,
            [&](const Contact& c) {
                appendCsvLine(conversion.text, c);
                countContact(conversion, keepGoing);
            },
            conversion.problems);
    } catch (const ConversionStopped&) {
        return stopped(std::move(conversion));
    }
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

}  // namespace quenlo
