#pragma once

#include <string>
#include <string_view>

// A name kept in separate columns (姓 and 名, First Name and Last Name), joined as the name's own
// script writes it. Texts are code page 936.
namespace quenlo {

// Whether the text holds a Han, Kana or Hangul character.
bool isEastAsianName(std::string_view text);

// Han, Kana and Hangul names: family then given (then middle), without blanks; others: given,
// middle, family with single spaces. Empty parts are left out.
std::string joinNameParts(std::string_view given, std::string_view middle, std::string_view family);

}  // namespace quenlo
