/*
 * Tells what a contact table's header cell says about its column: a name part, a number column
 * with its rank, or a Google phone label. Each cell is first brought to a comparable form by
 * headerKey. Google's numbered phone columns are then matched by pattern, and any other key is
 * looked up in a fixed word table. That table is written in UTF-8 and converted to code page 936
 * once, on first use.
 */
#include "formats/header_words.h"

#include <charconv>
#include <vector>

#include "platform/codepage.h"

namespace quenlo {
namespace {

// One table entry; rank is set only for Number entries and stays None for the others.
struct Word {
    std::string_view utf8;  // as headerKey gives it, but in UTF-8
    HeaderRole role;
    NumberRank rank = NumberRank::None;
};

// Keys must already be in headerKey form (lower case, no blanks, no colon), since the lookup
// compares exactly; a key ending in a digit could never match, because headerWord strips trailing
// digits first.
constexpr Word kWords[] = {
    {"姓名", HeaderRole::Name},
    {"名字", HeaderRole::Name},
    {"联系人", HeaderRole::Name},
    {"联系人姓名", HeaderRole::Name},
    {"客户姓名", HeaderRole::Name},
    {"客户名称", HeaderRole::Name},
    {"称呼", HeaderRole::Name},
    {"name", HeaderRole::Name},
    {"fullname", HeaderRole::Name},
    {"displayname", HeaderRole::Name},
    {"名", HeaderRole::Given},
    {"firstname", HeaderRole::Given},
    {"givenname", HeaderRole::Given},
    {"middlename", HeaderRole::Middle},
    {"additionalname", HeaderRole::Middle},
    {"姓", HeaderRole::Family},
    {"姓氏", HeaderRole::Family},
    {"lastname", HeaderRole::Family},
    {"familyname", HeaderRole::Family},
    {"surname", HeaderRole::Family},
    {"手机", HeaderRole::Number, NumberRank::Mobile},
    {"手机号", HeaderRole::Number, NumberRank::Mobile},
    {"手机号码", HeaderRole::Number, NumberRank::Mobile},
    {"移动电话", HeaderRole::Number, NumberRank::Mobile},
    {"mobile", HeaderRole::Number, NumberRank::Mobile},
    {"mobilephone", HeaderRole::Number, NumberRank::Mobile},
    {"cell", HeaderRole::Number, NumberRank::Mobile},
    {"cellphone", HeaderRole::Number, NumberRank::Mobile},
    {"联系电话", HeaderRole::Number, NumberRank::General},
    {"电话号码", HeaderRole::Number, NumberRank::General},
    {"号码", HeaderRole::Number, NumberRank::General},
    {"联系方式", HeaderRole::Number, NumberRank::General},
    {"phone", HeaderRole::Number, NumberRank::General},
    {"phonenumber", HeaderRole::Number, NumberRank::General},
    {"primaryphone", HeaderRole::Number, NumberRank::General},
    {"telephone", HeaderRole::Number, NumberRank::General},
    {"tel", HeaderRole::Number, NumberRank::General},
    {"电话", HeaderRole::Number, NumberRank::Landline},
    {"座机", HeaderRole::Number, NumberRank::Landline},
    {"固定电话", HeaderRole::Number, NumberRank::Landline},
    {"办公电话", HeaderRole::Number, NumberRank::Landline},
    {"工作电话", HeaderRole::Number, NumberRank::Landline},
    {"住宅电话", HeaderRole::Number, NumberRank::Landline},
    {"家庭电话", HeaderRole::Number, NumberRank::Landline},
    {"businessphone", HeaderRole::Number, NumberRank::Landline},
    {"homephone", HeaderRole::Number, NumberRank::Landline},
    {"workphone", HeaderRole::Number, NumberRank::Landline},
};

struct KnownWord {
    std::string key;  // code page 936
    HeaderRole role;
    NumberRank rank;
};

const std::vector<KnownWord>& knownWords() {
    // A function-local static, so the conversion runs only on the first call, and C++ makes that
    // single initialization thread-safe.
    static const std::vector<KnownWord> words = [] {
        std::vector<KnownWord> converted;
        for (const Word& w : kWords)
            converted.push_back({codepage::utf8ToGbk(w.utf8), w.role, w.rank});
        return converted;
    }();
    return words;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Google's "phone<N>-value" and "phone<N>-type" / "phone<N>-label".
HeaderWord googlePhone(std::string_view key) {
    constexpr std::string_view kPhone = "phone";
    if (!key.starts_with(kPhone)) return {};
    key.remove_prefix(kPhone.size());
    std::size_t n = 0;
    // A missing number fails from_chars, and "phone0-value" is refused by n == 0; e.g.
    // "phone2-type" gives n = 2, leaving "-type", so the result is PhoneLabel with pair 2.
    const auto result = std::from_chars(key.data(), key.data() + key.size(), n);
    if (result.ec != std::errc() || n == 0) return {};
    key.remove_prefix(static_cast<std::size_t>(result.ptr - key.data()));
    if (key == "-value") return {HeaderRole::Number, NumberRank::General, n};
    if (key == "-type" || key == "-label") return {HeaderRole::PhoneLabel, NumberRank::None, n};
    return {};
}

}  // namespace

std::string headerKey(std::string_view cell) {
    std::string key;
    key.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        // A byte of 0x80 or more is a lead byte, and its trail byte is copied untouched: it is
        // never lower-cased or dropped as a blank. A lead byte that ends the cell falls to the
        // else branch and is kept.
        if (c >= 0x80 && i + 1 < cell.size()) {
            const auto trail = static_cast<unsigned char>(cell[i + 1]);
            ++i;
            if (c == 0xA1 && trail == 0xA1) continue;  // the ideographic space
            key += static_cast<char>(c);
            key += static_cast<char>(trail);
        } else if (c != ' ' && c != '\t') {
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    // At most one leading "*" and one trailing colon are removed, ASCII or full-width; e.g.
    // "*Name:" becomes "name".
    if (key.starts_with('*')) key.erase(0, 1);
    static const std::string kWideColon = codepage::utf8ToGbk("：");
    if (key.ends_with(':')) key.pop_back();
    if (key.ends_with(kWideColon)) key.resize(key.size() - kWideColon.size());
    return key;
}

HeaderWord headerWord(std::string_view cell) {
    std::string key = headerKey(cell);
    if (key.empty()) return {};
    // Google keys are tried before trailing digits are stripped, so their pair number survives.
    if (const HeaderWord google = googlePhone(key); google.role != HeaderRole::None) return google;
    // "手机2", "Home Phone 2": further columns of the same kind.
    while (!key.empty() && isDigit(key.back()))
        key.pop_back();
    // A linear search that returns the first match with pair 0.
    for (const KnownWord& word : knownWords())
        if (word.key == key) return {word.role, word.rank, 0};
    return {};
}

}  // namespace quenlo
