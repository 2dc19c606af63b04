/*
 * Holds what every reader shares about contacts and their problems: splitting two texts into
 * parallel name and number lists, pairing them by position, and looking up each problem kind in
 * one table for its English text, whether it concerns a single row and whether it stops reading.
 * The three lookups scan kProblemTexts and fall back to "problem" or false for a kind absent from
 * it, so a new Kind needs an entry there. numberProblem and typedNumberProblem classify a contact
 * about to be delivered, the second with the stricter check that also flags doubtful numbers.
 */
#include "formats/contact.h"

#include <algorithm>
#include <utility>

#include "formats/entries.h"
#include "formats/number_check.h"
#include "platform/ascii.h"

namespace quenlo {
namespace {

// `row` and `stopsReading` default to false, so an entry giving only a kind and a text is neither.
struct ProblemText {
    ReadProblem::Kind kind;
    std::string_view text;
    bool row = false;           // a row or record left out or without a usable number
    bool stopsReading = false;  // nothing of the file is used after it
};

// Each of the 27 kinds has one entry; lookups compare the kind, so the order here does not matter.
// Six are row problems and ten stop reading, all of those ten being whole-file failures.
constexpr ProblemText kProblemTexts[] = {
    {ReadProblem::Kind::OutsideRecord, "text outside any vCard record"},
    {ReadProblem::Kind::UnclosedRecord, "record without END:VCARD"},
    {ReadProblem::Kind::EndWithoutBegin, "END:VCARD without BEGIN:VCARD"},
    {ReadProblem::Kind::EmptyRecord, "record with neither name nor number, skipped", true},
    {ReadProblem::Kind::MissingColon, "property line without ':', ignored"},
    {ReadProblem::Kind::UnknownCharset, "unknown character set, read as UTF-8 or GBK"},
    {ReadProblem::Kind::InvalidBytes, "invalid bytes replaced"},
    {ReadProblem::Kind::BadQuotedPrintable, "'=' not followed by two hexadecimal digits, kept as it is"},
    {ReadProblem::Kind::TooFewFields, "line with fewer than two fields, skipped", true},
    {ReadProblem::Kind::UnclosedQuote, "double quote never closed"},
    {ReadProblem::Kind::TextAfterQuote, "text after a closing double quote, kept"},
    {ReadProblem::Kind::NoNumber, "contact without a number", true},
    {ReadProblem::Kind::DamagedNumber,
     "number spoilt by a spreadsheet (scientific notation or cut to 15 digits) or holding characters a "
     "phone cannot read",
     true},
    {ReadProblem::Kind::DoubtfulNumber, "number no numbering plan gives out, or with letters in it", true},
    {ReadProblem::Kind::MoreNumbers, "cell with several numbers, one taken (the first mobile one)", true},
    {ReadProblem::Kind::NoNumberColumn, "no column holds phone numbers, nothing read", false, true},
    {ReadProblem::Kind::NotUtf8, "marked as UTF-8 but written in GBK: read as GBK"},
    {ReadProblem::Kind::BadCell, "cell that cannot be read, left empty"},
    {ReadProblem::Kind::SpreadsheetDamaged, "damaged spreadsheet or no worksheet in it, nothing read", false,
     true},
    {ReadProblem::Kind::SpreadsheetEncrypted, "spreadsheet saved with a password, nothing read", false, true},
    {ReadProblem::Kind::SpreadsheetTooLarge, "spreadsheet unpacks to more than 256 MiB, refused", false,
     true},
    {ReadProblem::Kind::SheetCutOff,
     "text in the sheet's last possible row: the list was likely cut off there, nothing read", false, true},
    {ReadProblem::Kind::SpreadsheetTooOld,
     "spreadsheet in the format of Excel 2.x to 4.0, which is not read: save it as .xlsx or .xls, nothing "
     "read",
     false, true},
    {ReadProblem::Kind::CellTooLong, "cell longer than 4,096 characters, refused", false, true},
    {ReadProblem::Kind::SheetTooLarge, "sheet would give more than 256 MiB of rows, refused", false, true},
    {ReadProblem::Kind::XmlTooDeep, "spreadsheet XML nested deeper than 256 levels, refused", false, true},
    {ReadProblem::Kind::XmlDoctype, "spreadsheet XML with a document type declaration, refused", false, true},
};

}  // namespace

// Each text is split on its own, so the lists may differ in length; pairContacts or the caller
// deals with that.
ContactList contactListFromTexts(std::string_view nameText, std::string_view numberText) {
    return {splitEntries(nameText), splitEntries(numberText)};
}

// Pairs only up to the shorter list: three names and two numbers give two contacts, and the third
// name is dropped.
std::vector<Contact> pairContacts(const ContactList& list) {
    const std::size_t n = std::min(list.names.size(), list.numbers.size());
    std::vector<Contact> contacts;
    contacts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        contacts.push_back({list.names[i], list.numbers[i]});
    return contacts;
}

// False both for a kind whose entry says so and for a kind with no entry.
bool stopsReading(ReadProblem::Kind kind) {
    for (const auto& entry : kProblemTexts)
        if (entry.kind == kind) return entry.stopsReading;
    return false;
}

// "problem" is returned only for a kind that has no entry in the table.
std::string_view describe(ReadProblem::Kind kind) {
    for (const auto& entry : kProblemTexts)
        if (entry.kind == kind) return entry.text;
    return "problem";
}

// The flag decides which problems carry the row's contact so it can be handed back to the user.
bool isRowProblem(ReadProblem::Kind kind) {
    for (const auto& entry : kProblemTexts)
        if (entry.kind == kind) return entry.row;
    return false;
}

// A number of blanks only, such as "  ", counts as missing before any damage check; the number
// itself is never changed here, only classified.
std::optional<ReadProblem::Kind> numberProblem(const Contact& contact) {
    if (ascii::trimBlanks(contact.number).empty()) return ReadProblem::Kind::NoNumber;
    if (numberDamage(contact.number) != NumberFault::None) return ReadProblem::Kind::DamagedNumber;
    return std::nullopt;
}

// Fine and Repairable numbers give no problem: a number the check can tidy is delivered without a
// report.
std::optional<ReadProblem::Kind> typedNumberProblem(const Contact& contact) {
    if (ascii::trimBlanks(contact.number).empty()) return ReadProblem::Kind::NoNumber;
    switch (checkNumber(contact.number).verdict) {
        case NumberClass::Damaged:
            return ReadProblem::Kind::DamagedNumber;
        case NumberClass::Doubtful:
            return ReadProblem::Kind::DoubtfulNumber;
        case NumberClass::Fine:
        case NumberClass::Repairable:
            break;
    }
    return std::nullopt;
}

}  // namespace quenlo
