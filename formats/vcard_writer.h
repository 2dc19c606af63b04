#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/card.h"
#include "formats/contact.h"
#include "formats/vcard_target.h"

// Writing vCard records, one per contact, as the tool writes them by default:
//
//   BEGIN:VCARD
//   VERSION:2.1
//   N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:<name as quoted-printable UTF-8>
//   TEL;CELL:<number>
//   BDAY:00000000
//   END:VCARD
//
// every line ending with CR LF. The target Vcard21WithoutBirthday leaves out the BDAY line; the
// target Vcard30 writes the vCard 3.0 record of formats/vcard30.h, in UTF-8.
namespace quenlo {

// The name value of a record: the name's UTF-8 bytes in quoted-printable form (upper-case hex),
// printable ASCII written as itself, ";" and "\" written as the vCard escapes "\;" and "\\".
std::string encodeVcardName(std::string_view name);

// One record, from "BEGIN:VCARD" to the CR LF after "END:VCARD". The number is written as
// appendTelValue gives it (ASCII only), and a CR or LF in it becomes a space, so that no value can add a
// line to the record.
std::string formatVcardRecord(const Contact& contact, VcardTarget target = VcardTarget::Vcard21);

// The records of all contacts in order, each ending with CR LF; empty for no contacts.
std::string formatVcfCode(std::span<const Contact> contacts, VcardTarget target = VcardTarget::Vcard21);

// Appends one record to `out`, as formatVcardRecord writes it.
void appendVcardRecord(std::string& out, const Contact& contact, VcardTarget target = VcardTarget::Vcard21);
void appendVcardRecord(std::string& out, std::string_view name, std::string_view number,
                       VcardTarget target = VcardTarget::Vcard21);

// Appends the record of a card with every field it holds. A card with only a name and one mobile
// number gets exactly the record of that contact. Otherwise each number has its own TEL line with its
// kind (2.1: CELL, HOME, WORK, VOICE, FAX; 3.0: TYPE=...), then EMAIL;INTERNET, ORG (organisation;
// department), TITLE, ADR (the address as its street), NOTE and BDAY; the 2.1 record writes
// non-ASCII text as quoted-printable UTF-8 with CHARSET, as the name, the 3.0 record escapes as RFC
// 2426 does. BDAY holds the card's birthday; without one the vcard21 target keeps "BDAY:00000000".
void appendVcardRecord(std::string& out, const Card& card, VcardTarget target = VcardTarget::Vcard21);

// An estimate of the room one record takes, for reserving: enough for names of Chinese characters
// and plain ASCII.
std::size_t vcardRecordSizeHint(const Contact& contact);

}  // namespace quenlo
