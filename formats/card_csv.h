#pragma once

#include <span>
#include <string>

#include "formats/card.h"

namespace quenlo {

// The all-fields CSV file: the table of formats/card_table.h in UTF-8 behind a byte-order mark, so
// that Excel on Windows and Mac reads the Chinese right, every field in double quotes (a quote
// inside doubled), every line ending with CR LF. Numbers and dates are written exactly as the cards
// hold them; a note's line ends stay inside its quotes.
std::string formatCardCsvFile(std::span<const Card> cards);

}  // namespace quenlo
