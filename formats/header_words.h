#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The words a header cell may say about its column, in Chinese and English, as the staff sheets,
// phone and mail program exports and CRMs that users bring write them.
namespace quenlo {

enum class HeaderRole { None, Name, Given, Middle, Family, Number, PhoneLabel };

// Which number column wins when a header names several: a mobile one over a general one over a
// landline or office one.
enum class NumberRank { None, Landline, General, Mobile };

struct HeaderWord {
    HeaderRole role = HeaderRole::None;
    NumberRank rank = NumberRank::None;
    // N of Google's "Phone N - Value" and "Phone N - Type" (or "- Label"); 0 for other words.
    std::size_t pair = 0;
};

// The form in which header cells are compared: ASCII letters in lower case, without blanks
// (full-width ones too), a leading "*" or a trailing colon.
std::string headerKey(std::string_view cell);

// What the header cell (code page 936) says; role None for words that are not about names or numbers.
HeaderWord headerWord(std::string_view cell);

}  // namespace quenlo
