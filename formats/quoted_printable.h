#pragma once

#include <string>
#include <string_view>

// Quoted-printable, as vCard 2.1 values use it. Internal to formats/.
namespace quenlo::vcard {

// Appends a name (code page 936) as the writer writes every text value: its UTF-8 bytes in
// quoted-printable form (upper-case hex), printable ASCII written as itself, ";" and "\" written as the
// vCard escapes "\;" and "\\".
void appendVcardName(std::string& out, std::string_view name);

// Undoes quoted-printable: "=XX" in either case, soft breaks ("=" and the line end, with blanks
// that some writers leave after the "="), and blanks at the end of an encoded line, which RFC 2045
// has decoders drop (an encoder writes a meant blank there as "=20"). Returns false when an "="
// stood for nothing; it is then kept as it is, as the decoders of mail programs do.
bool decodeQuotedPrintable(std::string_view in, std::string& out);

}  // namespace quenlo::vcard
