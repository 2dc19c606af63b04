#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlo {

// One name and one mobile number, both code page 936 text as the user typed them.
struct Contact {
    std::string name;
    std::string number;

    bool operator==(const Contact&) const = default;
};

// The names and the numbers as two parallel lists: the n-th name and the n-th number form the n-th
// contact. The lists come from the two boxes (or two files), so their lengths may differ until the
// caller has checked them.
struct ContactList {
    std::vector<std::string> names;
    std::vector<std::string> numbers;
};

// Splits the name text and the number text into entries (see splitEntries).
ContactList contactListFromTexts(std::string_view nameText, std::string_view numberText);

// Pairs names and numbers by position. Only meaningful when both lists are equally long; extra
// entries of the longer list are left out.
std::vector<Contact> pairContacts(const ContactList& list);

// Something a reader met that the user may want to hear about: the line (1-based) where it was
// found and what was wrong; line 0 stands for the file as a whole. Reading goes on after a problem.
struct ReadProblem {
    enum class Kind {
        OutsideRecord,       // text between records that is not part of any record
        UnclosedRecord,      // BEGIN:VCARD without its END:VCARD (the record is still read)
        EndWithoutBegin,     // END:VCARD without a BEGIN:VCARD before it
        EmptyRecord,         // a record with neither name nor number
        MissingColon,        // a property line without ":"
        UnknownCharset,      // CHARSET= names a character set that cannot be converted
        InvalidBytes,        // bytes that are not valid in their character set, replaced by U+FFFD
        BadQuotedPrintable,  // "=" not followed by two hexadecimal digits
        TooFewFields,        // a CSV line with fewer than two fields
        UnclosedQuote,       // a CSV field whose opening double quote is never closed
        TextAfterQuote,      // a CSV field with text after its closing double quote
        NoNumber,            // a contact with a name and no number (still delivered)
        DamagedNumber,       // digits a spreadsheet destroyed, or characters no phone reads (still delivered)
        DoubtfulNumber,      // no numbering plan gives it out, or letters in it (still delivered)
        MoreNumbers,         // a number cell holding several numbers: one was taken (still delivered)
        NoNumberColumn,      // a table none of whose columns holds a digit: nothing read
        NotUtf8,             // a file marked as UTF-8 that is code page 936, read as such
        BadCell,             // a spreadsheet cell that cannot be read, left empty
        // A spreadsheet that cannot be read at all. These stop reading: nothing of the file is used.
        SpreadsheetDamaged,    // not a readable .xlsx or .xls, or without a worksheet
        SpreadsheetEncrypted,  // saved with a password
        SpreadsheetTooLarge,   // unpacks to more than kMaxUnpackedBytes
        SheetCutOff,           // text in the sheet's last possible row: rows beyond it were lost
        SpreadsheetTooOld,     // an Excel 2.x to 4.0 file (BIFF2 to BIFF4)
        CellTooLong,           // a cell longer than kMaxCellCharacters
        SheetTooLarge,         // rows that would take more than kMaxSheetBytes
        XmlTooDeep,            // an .xlsx part nested deeper than kMaxXmlDepth
        XmlDoctype,            // an .xlsx part with a document type declaration
    };
    std::size_t line = 0;
    Kind kind = Kind::OutsideRecord;
    // What was read of the row or record the problem is about, for the row problems (see
    // isRowProblem), so that it can be handed back to the user; empty otherwise.
    Contact row;

    ReadProblem() = default;
    ReadProblem(std::size_t lineNumber, Kind problem, Contact rowRead = {})
        : line(lineNumber), kind(problem), row(std::move(rowRead)) {}
    bool operator==(const ReadProblem&) const = default;
};

// A short English description of a problem kind, for messages and logs.
std::string_view describe(ReadProblem::Kind kind);

// Whether the problem is about one row or record that was left out (TooFewFields, EmptyRecord) or
// delivered without a usable number (NoNumber, DamagedNumber), with a number worth a look
// (DoubtfulNumber) or with one of several (MoreNumbers): the ones a user must hear about, since the
// phone would lack that contact or number.
bool isRowProblem(ReadProblem::Kind kind);

// The row problem a contact that is about to be delivered has, if any: NoNumber or DamagedNumber.
std::optional<ReadProblem::Kind> numberProblem(const Contact& contact);
// The same, and DoubtfulNumber, by the check the numbers box marks its lines with (see
// checkNumber): for lists that people typed, where a wrong digit is worth a look. A phone's own
// export also holds the short numbers of services, which no plan lists.
std::optional<ReadProblem::Kind> typedNumberProblem(const Contact& contact);
// True for a problem after which the reader delivers nothing of the file.
bool stopsReading(ReadProblem::Kind kind);

// What a reader delivers: the contacts in the order of the file, and the problems it met.
struct ReadResult {
    std::vector<Contact> contacts;
    std::vector<ReadProblem> problems;
};

// Receives contacts one by one as a reader meets them. The contact is valid only during the call.
using ContactSink = std::function<void(const Contact&)>;

}  // namespace quenlo
