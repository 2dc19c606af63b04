#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/contact.h"

// A phone's contact with every field the tool carries between a phone and a spreadsheet, as the
// all-fields conversions read and write it. The default conversions keep to Contact, a name and one
// mobile number; a card whose only fields are those is written exactly as that contact would be.
namespace quenlo {

// The kinds of number a sheet has a column for, in the order of its columns.
enum class PhoneKind {
    Mobile,  // 手机
    Home,    // 住宅电话
    Work,    // 工作电话
    Other,   // 其他电话: a voice number of no other kind
    Fax,     // 传真, home or work
};

struct Phone {
    PhoneKind kind = PhoneKind::Mobile;
    std::string number;

    bool operator==(const Phone&) const = default;
};

// Every text is code page 936. A field the card lacks is empty. The birthday is "YYYY-MM-DD", or
// "--MM-DD" for a day without a year; the note may hold line ends.
struct Card {
    std::string name;
    std::vector<Phone> phones;  // in the order of the source
    std::vector<std::string> emails;
    std::string organization;
    std::string department;
    std::string title;
    std::string address;
    std::string birthday;
    std::string note;

    bool operator==(const Card&) const = default;
};

// Receives cards one by one as a reader meets them. The card is valid only during the call.
using CardSink = std::function<void(const Card&)>;

// The contact the default conversions make of a card: its name and its first mobile number, else
// its first number of any kind.
Contact contactOf(const Card& card);

// A card with a name and one mobile number only: what a Contact holds.
Card cardOf(const Contact& contact);

// True when the card holds nothing a Contact cannot: at most one number, and that one mobile.
bool isPlainCard(const Card& card);

// A birthday as the cards keep it ("YYYY-MM-DD", "--MM-DD"), from the forms phones and spreadsheets
// write: "1985-03-12", "19850312", "1985/3/12", "1985.03.12", "1985年3月12日" (code page 936),
// "--0312", "--03-12", with a time after a "T" or a blank ignored. Empty for a text that is no date,
// and for the placeholder "00000000".
std::string normalBirthday(std::string_view text);

// Collects the cards of several files in order, leaving out a card that an earlier file already
// held: the same name and the same numbers (their order and kinds aside, blanks and hyphens
// ignored). Repeats inside one file are the user's own and are kept.
class CardMerger {
  public:
    // Cards from now on come from the next file.
    void nextFile();
    // True when the card was kept.
    bool add(const Card& card);

    std::vector<Card>& cards() { return cards_; }
    std::size_t merged() const { return merged_; }

  private:
    std::vector<Card> cards_;
    // The key of every card kept, with the file it first came from.
    std::unordered_map<std::string, std::size_t> firstFile_;
    std::size_t file_ = 0;
    std::size_t merged_ = 0;
};

}  // namespace quenlo
