#include "formats/number_check.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ascii.h"

namespace quenlo {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

constexpr std::int32_t kChinaCallingCode = 86;
constexpr std::size_t kMobileDigits = 11;
// E.164 numbers have at most 15 digits, and so has a spreadsheet's number cell: what it keeps of a
// longer number are its first 15 digits and zeros after them.
constexpr std::size_t kSpreadsheetDigits = 15;

struct Fault {
    NumberFault fault;
    std::string_view text;
};

constexpr Fault kFaultTexts[] = {
    {NumberFault::None, "fine"},
    {NumberFault::ScientificNotation, "number turned into scientific notation by a spreadsheet, digits lost"},
    {NumberFault::CutTo15Digits, "number cut to 15 digits and zeros by a spreadsheet, digits lost"},
    {NumberFault::NotAscii, "characters a phone cannot read in the number, left out of it"},
    {NumberFault::NotDigits, "letters or other characters in the number"},
    {NumberFault::NotValid, "not a valid phone number"},
    {NumberFault::Untidy, "number written with spaces, signs or full-width digits"},
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '.' || c == '(' || c == ')';
}

bool isDigitByte(unsigned char c) {
    return c >= 0x30 && c <= 0x39;
}

// The bytes of the character `text` starts with, a byte of 0x80 or more: two for code page 936,
// four for a GB18030 four-byte character (a digit as its second and fourth byte), one for a byte
// that starts neither, so that the digits after a stray byte stay digits.
std::size_t characterSize(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) == 0x80 || byte(0) == 0xFF || text.size() < 2) return 1;
    if (text.size() >= 4 && isDigitByte(byte(1)) && byte(2) >= 0x81 && byte(2) <= 0xFE &&
        isDigitByte(byte(3)))
        return 4;
    return byte(1) >= 0x40 && byte(1) <= 0xFE && byte(1) != 0x7F ? 2 : 1;
}

// Code page 936 keeps a full-width copy of printable ASCII in the row of lead byte 0xA3 (trail
// byte = ASCII + 0x80) and the ideographic space at 0xA1A1; input methods type digits from there.
// Other characters are copied as they are, whole, or left out with `dropOthers`: a trail byte is
// never taken for ASCII.
std::string asciiForms(std::string_view text, bool dropOthers = false) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        if (i + 1 == text.size()) {
            if (!dropOthers) out += text[i];
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            out += static_cast<char>(trail - 0x80);
            i += 2;
        } else if (lead == 0xA1 && trail == 0xA1) {
            out += ' ';
            i += 2;
        } else {
            const std::size_t size = characterSize(text.substr(i));
            if (!dropOthers) out.append(text.substr(i, size));
            i += size;
        }
    }
    return out;
}

// "1.38E+10", "1.3800138E+10", "1,38E+10", "138E9": how a spreadsheet shows a long number cell.
bool isScientific(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i > start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        if (!digits()) return false;
    }
    if (i == s.size() || (s[i] != 'E' && s[i] != 'e')) return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return digits() && i == s.size();
}

std::string withoutSeparators(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!isSeparator(c)) out += c;
    return out;
}

bool isCutBySpreadsheet(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    return digits.size() > kSpreadsheetDigits && std::all_of(digits.begin(), digits.end(), isDigit) &&
           digits.find_first_not_of('0', kSpreadsheetDigits) == std::string_view::npos;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

NumberFault damageOf(std::string_view ascii) {
    if (!isAscii(ascii)) return NumberFault::NotAscii;
    if (isScientific(ascii)) return NumberFault::ScientificNotation;
    if (isCutBySpreadsheet(withoutSeparators(ascii))) return NumberFault::CutTo15Digits;
    return NumberFault::None;
}

bool isMobileShape(std::string_view digits) {
    return digits.size() == kMobileDigits && digits.front() == '1' &&
           std::all_of(digits.begin(), digits.end(), isDigit);
}

// Drops "+86", "0086" or "86" when an 11-digit mobile follows: the phone adds the country itself,
// and the same number written two ways would count as two contacts.
std::string withoutChinaPrefix(std::string digits) {
    for (std::string_view prefix : {"+86", "0086", "86"})
        if (digits.starts_with(prefix) && isMobileShape(std::string_view(digits).substr(prefix.size())))
            return digits.substr(prefix.size());
    return digits;
}

bool isDialable(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Digits without "+" or a leading 0 (the national and international prefixes) are the national
// number itself; the library's parser spends two thirds of the time finding that out.
bool isValidNationalNumber(std::uint64_t national) {
    PhoneNumber number;
    number.set_country_code(kChinaCallingCode);
    number.set_national_number(national);
    return PhoneNumberUtil::GetInstance()->IsValidNumber(number);
}

std::uint64_t valueOf(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// Whether the mobile numbers of a block, the 11-digit numbers that begin with the same few digits,
// are all valid, all not, or some of each. The plans give mobile numbers out in blocks named by
// their first three to five digits, so a list of a million numbers meets a few hundred blocks, and
// the library (tens of microseconds a number) is asked about each block once rather than about
// each number. What a block is comes from the library itself: the first number of the block, the
// last, and every number that differs from those in one digit must agree; a block where they do
// not is split into its ten longer blocks, down to kLongestBlock, and numbers in a block still
// mixed there are asked about one by one.
class MobileBlocks {
  public:
    // `digits`: 11 ASCII digits, the first "1".
    bool isValid(std::string_view digits) {
        std::size_t index = 0;
        for (std::size_t length = 1; length < kLongestBlock; ++length) {
            index = index * 10 + static_cast<std::size_t>(digits[length] - '0');
            std::atomic<std::uint8_t>& block = blocks_[length - 1][index];
            auto state = static_cast<State>(block.load(std::memory_order_relaxed));
            if (state == State::Unknown) {
                state = stateOf(digits.substr(0, length + 1));
                block.store(static_cast<std::uint8_t>(state), std::memory_order_relaxed);
            }
            if (state != State::Mixed) return state == State::Valid;
        }
        return isValidNationalNumber(valueOf(digits));
    }

  private:
    enum class State : std::uint8_t { Unknown, Valid, Invalid, Mixed };
    static constexpr std::size_t kLongestBlock = 6;  // digits naming the block, the first "1" included

    static State stateOf(std::string_view prefix) {
        std::optional<bool> all;
        bool mixed = false;
        auto probe = [&](const std::string& number) {
            const bool valid = isValidNationalNumber(valueOf(number));
            if (all && *all != valid) mixed = true;
            all = valid;
        };
        for (const char base : {'0', '9'}) {
            std::string number(prefix);
            number.resize(kMobileDigits, base);
            probe(number);
            for (std::size_t at = prefix.size(); at < kMobileDigits && !mixed; ++at) {
                for (char digit = '0'; digit <= '9' && !mixed; ++digit) {
                    if (digit == base) continue;
                    std::string changed = number;
                    changed[at] = digit;
                    probe(changed);
                }
            }
            if (mixed) return State::Mixed;
        }
        return *all ? State::Valid : State::Invalid;
    }

    // Per length of the block's name, the blocks by the digits after the first "1".
    std::array<std::atomic<std::uint8_t>, 10> blocks1_{};
    std::array<std::atomic<std::uint8_t>, 100> blocks2_{};
    std::array<std::atomic<std::uint8_t>, 1'000> blocks3_{};
    std::array<std::atomic<std::uint8_t>, 10'000> blocks4_{};
    std::array<std::atomic<std::uint8_t>, 100'000> blocks5_{};
    std::array<std::atomic<std::uint8_t>*, kLongestBlock - 1> blocks_{
        blocks1_.data(), blocks2_.data(), blocks3_.data(), blocks4_.data(), blocks5_.data()};
};

MobileBlocks& mobileBlocks() {
    static MobileBlocks blocks;
    return blocks;
}

// `digits` is dialable: digits with an optional leading "+".
bool isValidNumber(const std::string& digits) {
    if (isMobileShape(digits)) return mobileBlocks().isValid(digits);
    if (digits.front() != '+' && digits.front() != '0') {
        if (digits.size() > 17) return false;  // beyond any national number, and a 64-bit value
        return isValidNationalNumber(valueOf(digits));
    }
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    return util.Parse(digits, "CN", &number) == PhoneNumberUtil::NO_PARSING_ERROR &&
           util.IsValidNumber(number);
}

}  // namespace

void loadNumberPlans() {
    PhoneNumberUtil::GetInstance();
}

NumberFault numberDamage(std::string_view number) {
    // Digits alone, as nearly every number of a long list is written, can only be damaged by
    // being longer than a spreadsheet keeps.
    if (number.size() <= kSpreadsheetDigits && std::all_of(number.begin(), number.end(), isDigit))
        return NumberFault::None;
    return damageOf(ascii::trimBlanks(asciiForms(number)));
}

void appendTelValue(std::string& out, std::string_view number) {
    // Nearly every number is plain ASCII already, and a long list writes a million of them.
    if (isAscii(number))
        out += number;
    else
        out += asciiForms(number, true);
}

std::string tidyNumber(std::string_view number) {
    return withoutChinaPrefix(withoutSeparators(asciiForms(number)));
}

NumberCheck checkNumber(std::string_view number) {
    const std::string_view written = ascii::trimBlanks(number);
    if (written.empty()) return {};
    // Nearly every entry of a long list is a mobile number written plainly: it has nothing to tidy
    // and no damage, and its block answers for it.
    if (isMobileShape(written)) {
        if (mobileBlocks().isValid(written)) return {};
        return {NumberClass::Doubtful, NumberFault::NotValid, {}};
    }
    const std::string ascii = asciiForms(written);
    if (const NumberFault damage = damageOf(ascii::trimBlanks(ascii)); damage != NumberFault::None)
        return {NumberClass::Damaged, damage, {}};
    std::string tidy = withoutChinaPrefix(withoutSeparators(ascii));
    if (!isDialable(tidy)) return {NumberClass::Doubtful, NumberFault::NotDigits, {}};
    if (!isValidNumber(tidy)) return {NumberClass::Doubtful, NumberFault::NotValid, {}};
    if (tidy == written) return {};
    return {NumberClass::Repairable, NumberFault::Untidy, std::move(tidy)};
}

std::string_view describe(NumberFault fault) {
    for (const auto& entry : kFaultTexts)
        if (entry.fault == fault) return entry.text;
    return "problem";
}

}  // namespace quenlo
