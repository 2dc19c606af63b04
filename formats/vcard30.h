#pragma once

#include <string>
#include <string_view>

#include "formats/card.h"

// The vCard 3.0 record (RFC 2426), for iPhone and iCloud. Internal to formats/.
namespace quenlo::vcard30 {

// Appends the record of one contact (name and number in code page 936), in UTF-8:
//
//   BEGIN:VCARD
//   VERSION:3.0
//   N:<name>;;;;
//   FN:<name>
//   TEL;TYPE=CELL:<number>
//   END:VCARD
//
// each line ending with CR LF. The whole name is N's family part, so no importer splits a Chinese or
// a Western name in the wrong place. "\", "," and ";" in the name are escaped and its line ends become
// "\n"; a line end in the number becomes a space and "\" is doubled there. Lines longer than 75
// octets are folded (CR LF and one space) between characters, never inside one nor inside an escape.
void appendRecord(std::string& out, std::string_view name, std::string_view number);

// Appends the record of a card with every field (see appendVcardRecord for cards), in UTF-8.
void appendCardRecord(std::string& out, const Card& card);

// Folds one content line (without its line end) at 75 octets as appendRecord does and appends it
// with its CR LF.
void appendFoldedLine(std::string& out, std::string_view line);

}  // namespace quenlo::vcard30
