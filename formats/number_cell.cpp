#include "formats/number_cell.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/number_check.h"
#include "platform/ascii.h"

namespace quenlo {
namespace {

constexpr std::size_t kShortestNumber = 7;  // a local number without its area code
constexpr std::size_t kLongestNumber = 15;  // E.164

// Separators people put between numbers, code page 936: 、，；／.
constexpr std::string_view kWideSeparators[] = {"\xA1\xA2", "\xA3\xAC", "\xA3\xBB", "\xA3\xAF"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<CellNumber> oneNumber(std::string_view text) {
    text = ascii::trimBlanks(text);
    if (text.empty()) return std::nullopt;
    const std::string tidy = tidyNumber(text);
    std::string_view digits = tidy;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.size() < kShortestNumber || digits.size() > kLongestNumber ||
        !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    return CellNumber{text, tidy.size() == 11 && tidy.front() == '1', false};
}

// Splits at the separators between numbers; `blanks` also at spaces and tabs.
std::vector<std::string_view> pieces(std::string_view cell, bool blanks) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < cell.size();) {
        std::size_t width = 0;
        const char c = cell[i];
        if (c == ';' || c == '/' || c == ',' || c == ':' || c == '|' || (blanks && (c == ' ' || c == '\t')))
            width = 1;
        for (const std::string_view wide : kWideSeparators)
            if (cell.substr(i).starts_with(wide)) width = wide.size();
        if (width == 0) {
            i += static_cast<unsigned char>(c) >= 0x80 ? 2 : 1;
            continue;
        }
        if (i > start) out.push_back(cell.substr(start, i - start));
        i += width;
        start = i;
    }
    if (start < cell.size()) out.push_back(cell.substr(start));
    return out;
}

// The bytes that may start a separator: every cell of a list passes through here, and
// find_first_of would ask memchr about each of its bytes.
constexpr std::array<bool, 256> kSeparatorStarts = [] {
    std::array<bool, 256> starts{};
    for (const char c : std::string_view(";/,:| \t\xA1\xA3"))
        starts[static_cast<unsigned char>(c)] = true;
    return starts;
}();

bool mayHoldSeveral(std::string_view cell) {
    return std::any_of(cell.begin(), cell.end(),
                       [](char c) { return kSeparatorStarts[static_cast<unsigned char>(c)]; });
}

// The first mobile number among the pieces, else the first number; `all`: every piece must be one.
std::optional<CellNumber> choose(const std::vector<std::string_view>& parts, bool all) {
    std::optional<CellNumber> first, mobile;
    std::size_t numbers = 0;
    for (const std::string_view part : parts) {
        const auto number = oneNumber(part);
        if (!number) {
            if (all && !ascii::trimBlanks(part).empty()) return std::nullopt;
            continue;
        }
        ++numbers;
        if (!first) first = number;
        if (!mobile && number->mobile) mobile = number;
    }
    if (numbers < 2) return std::nullopt;
    CellNumber chosen = mobile ? *mobile : *first;
    chosen.more = true;
    return chosen;
}

}  // namespace

std::optional<CellNumber> numberInCell(std::string_view cell) {
    cell = ascii::trimBlanks(cell);
    if (mayHoldSeveral(cell)) {
        if (auto several = choose(pieces(cell, false), false)) return several;
        if (auto several = choose(pieces(cell, true), true)) return several;
    }
    return oneNumber(cell);
}

CellNumber contactNumberOf(std::string_view cell) {
    if (mayHoldSeveral(cell))
        if (const auto number = numberInCell(cell); number && number->more) return *number;
    return {cell, false, false};
}

}  // namespace quenlo
