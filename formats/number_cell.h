#pragma once

#include <optional>
#include <string_view>

// A cell of a number column may hold several numbers: Google joins them with " ::: ", people with
// ";", "/", "、", "," or blanks. The phone gets one number per contact.
namespace quenlo {

struct CellNumber {
    std::string_view text;  // the number as written in the cell, blanks around it trimmed
    bool mobile = false;    // an 11-digit mobile number once tidied
    bool more = false;      // the cell held further numbers, left out
};

// The phone number a cell holds, once its form is tidied (blanks, hyphens, brackets, +86,
// full-width digits); of several numbers the first mobile one, else the first. Nothing when the
// cell holds no phone number.
std::optional<CellNumber> numberInCell(std::string_view cell);

// What a contact's number is made of a cell: numberInCell's choice when the cell holds several
// numbers, else the cell as it is (whatever it holds: it is checked later like any number).
CellNumber contactNumberOf(std::string_view cell);

}  // namespace quenlo
