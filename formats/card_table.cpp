/*
 * Lays out the all-fields table of cards. The word list names each column's field and, for
 * numbers, its kind, and its order is the order of the columns. cardColumns counts over all the
 * cards how many columns each field needs, columnHeader turns a column back into its word, and
 * cardCell reads the matching text out of one card.
 */
#include "formats/card_table.h"

#include <algorithm>
#include <array>

namespace quenlo {
namespace {

// Entries that are not phones carry Mobile only as a filler kind; columnHeader compares kinds only
// for Phone columns.
constexpr CardFieldWord kWords[] = {
    {CardField::Name, PhoneKind::Mobile, "姓名"},       {CardField::Phone, PhoneKind::Mobile, "手机"},
    {CardField::Phone, PhoneKind::Home, "住宅电话"},    {CardField::Phone, PhoneKind::Work, "工作电话"},
    {CardField::Phone, PhoneKind::Other, "其他电话"},   {CardField::Phone, PhoneKind::Fax, "传真"},
    {CardField::Email, PhoneKind::Mobile, "邮箱"},      {CardField::Organization, PhoneKind::Mobile, "公司"},
    {CardField::Department, PhoneKind::Mobile, "部门"}, {CardField::Title, PhoneKind::Mobile, "职务"},
    {CardField::Address, PhoneKind::Mobile, "地址"},    {CardField::Birthday, PhoneKind::Mobile, "生日"},
    {CardField::Note, PhoneKind::Mobile, "备注"},
};

// One for each PhoneKind, so kindIndex maps each kind, in enum order, to an index below this.
constexpr std::size_t kPhoneKinds = 5;

std::size_t kindIndex(PhoneKind kind) {
    return static_cast<std::size_t>(kind);
}

// Points at the card's own text for fields that hold one string. Phone and Email hold lists and
// give null, so cardCell and cardColumns reach this only with single-text fields.
const std::string* singleField(const Card& card, CardField field) {
    switch (field) {
        case CardField::Name:
            return &card.name;
        case CardField::Organization:
            return &card.organization;
        case CardField::Department:
            return &card.department;
        case CardField::Title:
            return &card.title;
        case CardField::Address:
            return &card.address;
        case CardField::Birthday:
            return &card.birthday;
        case CardField::Note:
            return &card.note;
        case CardField::Phone:
        case CardField::Email:
            break;
    }
    return nullptr;
}

}  // namespace

std::vector<CardColumn> cardColumns(std::span<const Card> cards) {
    std::array<std::size_t, kPhoneKinds> phones{};
    std::size_t emails = 0;
    // Indexed by the CardField value; the enum has nine fields, and only the six single texts
    // after the name are set here.
    bool filled[9] = {};
    for (const Card& card : cards) {
        std::array<std::size_t, kPhoneKinds> own{};
        for (const Phone& phone : card.phones)
            ++own[kindIndex(phone.kind)];
        for (std::size_t k = 0; k < kPhoneKinds; ++k)
            phones[k] = std::max(phones[k], own[k]);
        emails = std::max(emails, card.emails.size());
        for (const auto field : {CardField::Organization, CardField::Department, CardField::Title,
                                 CardField::Address, CardField::Birthday, CardField::Note})
            filled[static_cast<int>(field)] |= !singleField(card, field)->empty();
    }
    std::vector<CardColumn> columns;
    for (const CardFieldWord& word : kWords) {
        std::size_t count = 0;
        if (word.field == CardField::Name)
            count = 1;
        else if (word.field == CardField::Phone)
            count = phones[kindIndex(word.kind)];
        else if (word.field == CardField::Email)
            count = emails;
        else
            count = filled[static_cast<int>(word.field)] ? 1 : 0;
        for (std::size_t nth = 0; nth < count; ++nth)
            columns.push_back({word.field, word.kind, nth});
    }
    return columns;
}

std::string columnHeader(const CardColumn& column) {
    for (const CardFieldWord& word : kWords) {
        if (word.field != column.field || (column.field == CardField::Phone && word.kind != column.kind))
            continue;
        std::string header(word.word);
        // nth counts from 0, so the second column of a kind, nth 1, gets the word followed by 2.
        if (column.nth > 0) header += std::to_string(column.nth + 1);
        return header;
    }
    return {};
}

std::string_view cardCell(const Card& card, const CardColumn& column) {
    if (column.field == CardField::Phone) {
        std::size_t seen = 0;
        for (const Phone& phone : card.phones)
            if (phone.kind == column.kind && seen++ == column.nth) return phone.number;
        return {};
    }
    if (column.field == CardField::Email)
        return column.nth < card.emails.size() ? std::string_view(card.emails[column.nth])
                                               : std::string_view();
    return *singleField(card, column.field);
}

std::span<const CardFieldWord> cardFieldWords() {
    return kWords;
}

}  // namespace quenlo
