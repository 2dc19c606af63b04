#include "formats/name_parts.h"

#include "platform/codepage.h"

namespace quenlo {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kEastAsian[] = {
    {0x1100, 0x11FF},    // Hangul jamo
    {0x3040, 0x30FF},    // Hiragana, Katakana
    {0x3130, 0x318F},    // Hangul compatibility jamo
    {0x31F0, 0x31FF},    // Katakana extensions
    {0x3400, 0x4DBF},    // Han extension A
    {0x4E00, 0x9FFF},    // Han
    {0xAC00, 0xD7AF},    // Hangul syllables
    {0xF900, 0xFAFF},    // Han compatibility
    {0xFF66, 0xFF9F},    // half-width Katakana
    {0x20000, 0x3FFFF},  // Han extensions B on
};

bool isEastAsian(char32_t c) {
    for (const Range& r : kEastAsian)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

void appendPart(std::string& out, std::string_view part, std::string_view between) {
    if (part.empty()) return;
    if (!out.empty()) out += between;
    out += part;
}

}  // namespace

bool isEastAsianName(std::string_view text) {
    if (codepage::isAscii(text)) return false;
    // Kana sit in code page 936; Hangul only in its four-byte extension: UTF-16 tells them all apart.
    const std::u16string wide = codepage::gbkToUtf16(text);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        if (isEastAsian(c)) return true;
    }
    return false;
}

std::string joinNameParts(std::string_view given, std::string_view middle, std::string_view family) {
    std::string name;
    if (isEastAsianName(family) || isEastAsianName(given) || isEastAsianName(middle)) {
        appendPart(name, family, "");
        appendPart(name, given, "");
        appendPart(name, middle, "");
    } else {
        appendPart(name, given, " ");
        appendPart(name, middle, " ");
        appendPart(name, family, " ");
    }
    return name;
}

}  // namespace quenlo
