#include "formats/card.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int numberOf(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The marks that may stand between the parts of a date: ASCII ones and the Chinese 年, 月, 日.
bool isDateMark(std::string_view text, std::size_t& at) {
    if (text[at] == '-' || text[at] == '/' || text[at] == '.') {
        ++at;
        return true;
    }
    static const std::array<std::string, 3> kChinese = {codepage::utf8ToGbk("年"), codepage::utf8ToGbk("月"),
                                                        codepage::utf8ToGbk("日")};
    for (const std::string& mark : kChinese) {
        if (text.substr(at).starts_with(mark)) {
            at += mark.size();
            return true;
        }
    }
    return false;
}

// The runs of digits of a date, or nothing when anything but digits and date marks stands there.
std::optional<std::vector<std::string_view>> dateParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isDigit(text[at])) {
            const std::size_t start = at;
            while (at < text.size() && isDigit(text[at]))
                ++at;
            parts.push_back(text.substr(start, at - start));
        } else if (!isDateMark(text, at)) {
            return std::nullopt;
        }
    }
    return parts;
}

std::string formatDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    char buffer[40];
    // Apple's address book writes a birthday without a year in the year 1604.
    if (year < 0 || year == 1604)
        std::snprintf(buffer, sizeof buffer, "--%02d-%02d", month, day);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

// What two cards must share to be one contact: the name and the numbers, each number without the
// blanks and hyphens that phones put in differently, in sorted order.
std::string mergeKey(const Card& card) {
    std::vector<std::string> numbers;
    for (const Phone& phone : card.phones) {
        std::string bare;
        for (char c : phone.number)
            if (c != ' ' && c != '-' && c != '\t') bare += c;
        numbers.push_back(std::move(bare));
    }
    std::sort(numbers.begin(), numbers.end());
    std::string key = card.name;
    for (const std::string& number : numbers) {
        key += '\n';
        key += number;
    }
    return key;
}

}  // namespace

Contact contactOf(const Card& card) {
    Contact contact{card.name, {}};
    const auto mobile = std::find_if(card.phones.begin(), card.phones.end(),
                                     [](const Phone& p) { return p.kind == PhoneKind::Mobile; });
    if (mobile != card.phones.end())
        contact.number = mobile->number;
    else if (!card.phones.empty())
        contact.number = card.phones.front().number;
    return contact;
}

Card cardOf(const Contact& contact) {
    Card card;
    card.name = contact.name;
    if (!contact.number.empty()) card.phones.push_back({PhoneKind::Mobile, contact.number});
    return card;
}

bool isPlainCard(const Card& card) {
    return (card.phones.empty() ||
            (card.phones.size() == 1 && card.phones.front().kind == PhoneKind::Mobile)) &&
           card.emails.empty() && card.organization.empty() && card.department.empty() &&
           card.title.empty() && card.address.empty() && card.birthday.empty() && card.note.empty();
}

std::string normalBirthday(std::string_view text) {
    text = ascii::trimBlanks(text);
    if (const std::size_t time = text.find_first_of("T "); time != std::string_view::npos && time > 0)
        text = text.substr(0, time);
    if (text.starts_with("--")) {
        const auto parts = dateParts(text.substr(2));
        if (!parts) return {};
        if (parts->size() == 1 && parts->front().size() == 4)
            return formatDate(-1, numberOf(parts->front().substr(0, 2)), numberOf(parts->front().substr(2)));
        if (parts->size() == 2 && parts->at(0).size() <= 2 && parts->at(1).size() <= 2)
            return formatDate(-1, numberOf(parts->at(0)), numberOf(parts->at(1)));
        return {};
    }
    const auto parts = dateParts(text);
    if (!parts) return {};
    if (parts->size() == 1 && parts->front().size() == 8) {
        const std::string_view d = parts->front();
        return formatDate(numberOf(d.substr(0, 4)), numberOf(d.substr(4, 2)), numberOf(d.substr(6)));
    }
    if (parts->size() == 3 && parts->at(0).size() == 4 && parts->at(1).size() <= 2 &&
        parts->at(2).size() <= 2)
        return formatDate(numberOf(parts->at(0)), numberOf(parts->at(1)), numberOf(parts->at(2)));
    return {};
}

// The cards of the first file are compared with nothing: their keys are made only once a second
// file comes, so that converting one file costs nothing here.
void CardMerger::nextFile() {
    if (file_ == 0)
        for (const Card& card : cards_)
            firstFile_.try_emplace(mergeKey(card), 0);
    ++file_;
}

bool CardMerger::add(const Card& card) {
    if (file_ == 0) {
        cards_.push_back(card);
        return true;
    }
    const auto [at, isNew] = firstFile_.try_emplace(mergeKey(card), file_);
    if (!isNew && at->second != file_) {
        ++merged_;
        return false;
    }
    cards_.push_back(card);
    return true;
}

}  // namespace quenlo
