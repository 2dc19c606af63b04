#include "formats/quoted_printable.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/line_cursor.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo::vcard {
namespace {

using ascii::isBlank;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of each byte as a hexadecimal digit of either case, -1 for the bytes that are none: a
// look-up, since every byte of a million names passes here.
constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        const char upper = ascii::toUpper(static_cast<char>(c));
        values[static_cast<std::size_t>(c)] =
            static_cast<signed char>(c >= '0' && c <= '9'           ? c - '0'
                                     : upper >= 'A' && upper <= 'F' ? upper - 'A' + 10
                                                                    : -1);
    }
    return values;
}();

int hexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// How a byte of a name's UTF-8 goes into the value: up to three characters, and how many. ";" would
// split the name into vCard name components and "\\" would start an escape; the vCard escapes keep
// them whole in every importer we know, where "=3B" does not.
struct EncodedByte {
    std::array<char, 4> text;
    std::size_t size;
};

constexpr EncodedByte kEncodedBlankAtEnd = {{'=', '2', '0', 0}, 3};

constexpr std::array<EncodedByte, 256> kEncodedBytes = [] {
    std::array<EncodedByte, 256> forms{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<char>(byte);
        if (byte == ';' || byte == '\\')
            forms[byte] = {{'\\', c, 0, 0}, 2};
        else if (byte >= 0x20 && byte < 0x7F && byte != '=')
            forms[byte] = {{c, 0, 0, 0}, 1};
        else
            forms[byte] = {{'=', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F], 0}, 3};
    }
    return forms;
}();

}  // namespace

void appendVcardName(std::string& out, std::string_view name) {
    // Converted into a buffer that stays, rather than a string made and dropped for each name.
    thread_local std::string utf8;
    utf8.clear();
    codepage::appendGbkAsUtf8(utf8, name);
    // Built in a local buffer and appended once: a name is short and a bulk list has a million. Each
    // byte's form is copied whole, four characters, of which only its own count.
    constexpr std::size_t kRoom = 256;
    char buffer[kRoom + 4];
    std::size_t used = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (used + 3 > kRoom) {
            out.append(buffer, used);
            used = 0;
        }
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A blank at the end of an encoded line is dropped by decoders (RFC 2045): it goes as "=20".
        const EncodedByte& form =
            byte == ' ' && i + 1 == utf8.size() ? kEncodedBlankAtEnd : kEncodedBytes[byte];
        std::memcpy(buffer + used, form.text.data(), 4);
        used += form.size;
    }
    out.append(buffer, used);
}

bool decodeQuotedPrintable(std::string_view in, std::string& out) {
    bool clean = true;
    out.resize(in.size());  // decoding never lengthens
    char* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (isBlank(c)) {
            std::size_t end = i;
            while (end < in.size() && isBlank(in[end]))
                ++end;
            if (end < in.size() && in[end] != '\r' && in[end] != '\n')
                to = std::copy(in.data() + i, in.data() + end, to);
            i = end - 1;
            continue;
        }
        if (c != '=') {
            *to++ = c;
            continue;
        }
        if (i + 2 < in.size()) {
            const int high = hexValue(in[i + 1]);
            const int low = hexValue(in[i + 2]);
            if (high >= 0 && low >= 0) {
                *to++ = static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        std::size_t j = i + 1;
        while (j < in.size() && isBlank(in[j]))
            ++j;
        if (j == in.size()) break;  // a soft break at the very end
        if (const std::size_t end = lineEndAt(in, j)) {
            i = j + end - 1;
            continue;
        }
        *to++ = c;
        clean = false;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return clean;
}

}  // namespace quenlo::vcard
