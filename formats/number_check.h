#pragma once

#include <string>
#include <string_view>

// The one checker for number entries, used wherever numbers come in (the boxes, CSV, vCard, the
// batch converter). Texts are code page 936, one entry each, as the user or the file gave them.
//
//   damaged     the digits are gone and nothing can bring them back: a spreadsheet turned the
//               number into scientific notation (1.38E+10) or cut it to 15 digits and zeros; or
//               characters no phone reads in a number (Chinese characters, other symbols) are in
//               it, which the written record leaves out
//   doubtful    not a valid number by the numbering plans (numbers without "+" are read as
//               Chinese), or letters and other characters in it
//   repairable  a valid number once its form is tidied: full-width digits and signs, spaces,
//               hyphens, dots and brackets inside, "+86", "0086" or "86" before an 11-digit mobile
//   fine        a valid number as it stands, or an empty entry
namespace quenlo {

enum class NumberClass { Fine, Repairable, Doubtful, Damaged };

enum class NumberFault {
    None,
    ScientificNotation,  // damaged: "1.38E+10", "1,38E+10"
    CutTo15Digits,       // damaged: 16 or more digits, all zeros from the 16th on
    NotAscii,            // damaged: characters with no ASCII form, as "转" in "13800138000转123"
    NotDigits,           // doubtful: letters or other characters besides digits and the signs above
    NotValid,            // doubtful: digits that no numbering plan gives out
    Untidy,              // repairable: valid once tidied
};

struct NumberCheck {
    NumberClass verdict = NumberClass::Fine;
    NumberFault fault = NumberFault::None;
    std::string tidy;  // the repaired number when repairable, else empty

    bool operator==(const NumberCheck&) const = default;
};

// Classifies one entry; blanks around it do not count.
NumberCheck checkNumber(std::string_view number);

// Loads the numbering plans the first look into them needs (some 17 ms), so that a thread can do it
// while the caller reads its input. Safe from any thread; the plans are loaded once.
void loadNumberPlans();

// The damage alone (ScientificNotation, CutTo15Digits, NotAscii or None): a few comparisons per byte, with no
// look into the numbering plans, so every row of a long conversion can afford it.
NumberFault numberDamage(std::string_view number);

// The repair step alone: full-width forms made ASCII, separators dropped, the country code before
// an 11-digit mobile dropped. Whether the result is valid is checkNumber's business.
std::string tidyNumber(std::string_view number);

// Appends the number as a record's TEL value carries it: ASCII alone, since phones read no other
// bytes there. Full-width digits and signs become ASCII; characters without an ASCII form
// (NotAscii) are left out. Other text is appended as it is.
void appendTelValue(std::string& out, std::string_view number);

// A short English description of a fault, for messages and logs.
std::string_view describe(NumberFault fault);

}  // namespace quenlo
