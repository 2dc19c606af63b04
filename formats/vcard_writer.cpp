/*
 * Writes vCard records into strings. A contact's 2.1 record is three fixed pieces with the escaped
 * name and the number between them, while a 3.0 record comes wholly from vcard30. A card with only
 * a name and one mobile number goes through the contact path, so its record matches that contact's
 * byte for byte; any other card is written field by field. formatVcfCode adds up the size hints of
 * all contacts, reserves once, then appends each record in order.
 */
#include "formats/vcard_writer.h"

#include <algorithm>

#include "formats/large_buffer.h"
#include "formats/number_check.h"
#include "formats/quoted_printable.h"
#include "formats/vcard30.h"

namespace quenlo {
namespace {

using vcard::appendVcardName;

constexpr std::string_view kOpeningPiece =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
constexpr std::string_view kMiddlePiece = "\r\nTEL;CELL:";
constexpr std::string_view kClosingPiece = "\r\nBDAY:00000000\r\nEND:VCARD\r\n";
// Android's importer turns the constant birthday into a birthday event dated 00000000.
constexpr std::string_view kClosingPieceWithoutBirthday = "\r\nEND:VCARD\r\n";

// vcardRecordSizeHint adds these lengths, so changing a piece's text means changing these counts
// too.
static_assert(kOpeningPiece.size() == 68 && kMiddlePiece.size() == 11 && kClosingPiece.size() == 28);

void appendNumber(std::string& out, std::string_view number) {
    const std::size_t start = out.size();
    appendTelValue(out, number);
    // Only the bytes just appended are scanned, from the old end of out, so earlier records stay
    // untouched.
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

}  // namespace

std::string encodeVcardName(std::string_view name) {
    std::string out;
    out.reserve(name.size() * 5);
    appendVcardName(out, name);
    return out;
}

void appendVcardRecord(std::string& out, std::string_view name, std::string_view number, VcardTarget target) {
    // The fixed pieces below belong to the two 2.1 targets only.
    if (target == VcardTarget::Vcard30) {
        vcard30::appendRecord(out, name, number);
        return;
    }
    out += kOpeningPiece;
    appendVcardName(out, name);
    out += kMiddlePiece;
    appendNumber(out, number);
    // Vcard21 ends with the constant BDAY line; Vcard21WithoutBirthday closes straight after the
    // number.
    out += target == VcardTarget::Vcard21 ? kClosingPiece : kClosingPieceWithoutBirthday;
}

void appendVcardRecord(std::string& out, const Contact& contact, VcardTarget target) {
    appendVcardRecord(out, contact.name, contact.number, target);
}

namespace {

// The kind words of a number in a 2.1 record, as Android writes them.
constexpr std::string_view kPhoneKindWords21[] = {"CELL", "HOME", "WORK", "VOICE", "FAX"};

// Values written as themselves when they are printable ASCII; anything else (Chinese text, a line
// end, "=") goes as quoted-printable UTF-8 with its charset, as the name does.
bool needsQuotedPrintable(std::string_view value) {
    return std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F || c == '=';
    });
}

// A text property of a 2.1 record: "NAME:value" or "NAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:value";
// the parts of a structured value are joined by unescaped semicolons.
void appendText21(std::string& out, std::string_view property,
                  std::initializer_list<std::string_view> parts) {
    // One part that needs encoding puts the whole property in quoted-printable, since the
    // parameters cover the entire value.
    const bool encoded = std::any_of(parts.begin(), parts.end(), needsQuotedPrintable);
    out += "\r\n";
    out += property;
    out += encoded ? ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" : ":";
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) out += ';';
        first = false;
        appendVcardName(out, part);
    }
}

void appendCard21(std::string& out, const Card& card, VcardTarget target) {
    out += kOpeningPiece;
    appendVcardName(out, card.name);
    for (const Phone& phone : card.phones) {
        out += "\r\nTEL;";
        // The kind's numeric value indexes kPhoneKindWords21, so kind 0 writes CELL and kind 4
        // writes FAX.
        out += kPhoneKindWords21[static_cast<std::size_t>(phone.kind)];
        out += ':';
        appendNumber(out, phone.number);
    }
    for (const std::string& email : card.emails) {
        if (needsQuotedPrintable(email))
            appendText21(out, "EMAIL;INTERNET", {email});
        else
            (out += "\r\nEMAIL;INTERNET:") += email;
    }
    // A department alone still writes two parts, the first empty: "ORG:;Sales".
    if (!card.organization.empty() || !card.department.empty()) {
        if (card.department.empty())
            appendText21(out, "ORG", {card.organization});
        else
            appendText21(out, "ORG", {card.organization, card.department});
    }
    if (!card.title.empty()) appendText21(out, "TITLE", {card.title});
    // The whole address as the street, where every phone shows it.
    if (!card.address.empty()) appendText21(out, "ADR", {"", "", card.address, "", "", "", ""});
    if (!card.note.empty()) appendText21(out, "NOTE", {card.note});
    // A birthday of the card's own is written in both 2.1 targets; without one, only Vcard21 adds
    // the constant line.
    if (!card.birthday.empty())
        (out += "\r\nBDAY:") += card.birthday;
    else if (target == VcardTarget::Vcard21)
        out += "\r\nBDAY:00000000";
    out += "\r\nEND:VCARD\r\n";
}

}  // namespace

void appendVcardRecord(std::string& out, const Card& card, VcardTarget target) {
    if (isPlainCard(card))
        appendVcardRecord(out, contactOf(card), target);
    else if (target == VcardTarget::Vcard30)
        vcard30::appendCardRecord(out, card);
    else
        appendCard21(out, card, target);
}

std::size_t vcardRecordSizeHint(const Contact& contact) {
    // Five bytes per name byte and the longer closing piece; a 6-byte name with an 11-digit number
    // gives 68+30+11+11+28 = 148.
    return kOpeningPiece.size() + contact.name.size() * 5 + kMiddlePiece.size() + contact.number.size() +
           kClosingPiece.size();
}

std::string formatVcardRecord(const Contact& contact, VcardTarget target) {
    std::string out;
    out.reserve(vcardRecordSizeHint(contact));
    appendVcardRecord(out, contact, target);
    return out;
}

std::string formatVcfCode(std::span<const Contact> contacts, VcardTarget target) {
    std::size_t size = 0;
    for (const auto& c : contacts)
        size += vcardRecordSizeHint(c);
    std::string out;
    reserveLarge(out, size);
    for (const auto& c : contacts)
        appendVcardRecord(out, c, target);
    return out;
}

}  // namespace quenlo
