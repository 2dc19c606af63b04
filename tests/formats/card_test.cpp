/*
 * Tests the card side of the vCard formats: reading vCard text into Card values, normalising
 * birthdays, laying cards out as table columns and CSV, writing a Card record for each
 * VcardTarget, and merging cards across files. Cards come from readVcfCards through readCards, or
 * are built by hand with fullCard, and are checked against exact field values or exact record
 * bytes. Round-trip tests write a record with appendVcardRecord and read it back through
 * readCards. Several tests also check that a plain card and a Contact give the same record or the
 * same parsed contact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/card.h"
#include "formats/card_csv.h"
#include "formats/card_table.h"
#include "formats/test_text.h"
#include "formats/vcard.h"
#include "platform/file_io.h"
#include "test_paths.h"

using quenlo::Card;
using quenlo::CardField;
using quenlo::Phone;
using quenlo::PhoneKind;
using quenlo::VcardTarget;

namespace quenlo {
// gtest finds this PrintTo by argument-dependent lookup in Card's namespace and uses it when a
// Card comparison fails; name and text fields go through codepage::gbkToUtf8 before printing.
inline void PrintTo(const Card& c, std::ostream* os) {
    *os << "{\"" << codepage::gbkToUtf8(c.name) << "\"";
    for (const Phone& p : c.phones)
        *os << " tel" << static_cast<int>(p.kind) << ":" << p.number;
    for (const std::string& e : c.emails)
        *os << " email:" << e;
    // Each of the six text fields is printed after " |" even when empty, so a mismatch shows which
    // position differs.
    for (const std::string* f : {&c.organization, &c.department, &c.title, &c.address, &c.birthday, &c.note})
        *os << " |" << codepage::gbkToUtf8(*f);
    *os << "}";
}
}  // namespace quenlo

namespace {

// readVcfCards always takes a problem list, so one is gathered here every time and copied out only
// when the caller passes a pointer.
std::vector<Card> readCards(const std::string& text, std::vector<quenlo::ReadProblem>* problems = nullptr) {
    std::vector<Card> cards;
    std::vector<quenlo::ReadProblem> met;
    quenlo::readVcfCards(
        text, [&](const Card& c) { cards.push_back(c); }, met);
    if (problems) *problems = met;
    return cards;
}

// value() throws if the fixture under QUENLO_TEST_DATA_DIR/cards cannot be read, so a missing file
// fails the test instead of giving empty text.
std::string fixture(const std::string& name) {
    return quenlo::file_io::readFile(std::string(QUENLO_TEST_DATA_DIR) + "/cards/" + name).value();
}

struct KindCase {
    std::string line;
    PhoneKind kind;
};

// Covers 2.1 bare parameters, repeated and comma-separated TYPE= values, a quoted list, and a
// group prefix. FAX beats WORK or HOME, CELL is picked out of IPHONE/CELL/VOICE, and VOICE, PAGER,
// pref or no parameter give Other. With VALUE=uri, "tel:1" still yields the number "1".
TEST(CardReader, NumberKindsFromTheParameters) {
    const KindCase cases[] = {
        {"TEL;CELL:1", PhoneKind::Mobile},
        {"TEL;HOME:1", PhoneKind::Home},
        {"TEL;WORK:1", PhoneKind::Work},
        {"TEL;VOICE:1", PhoneKind::Other},
        {"TEL:1", PhoneKind::Other},
        {"TEL;PAGER:1", PhoneKind::Other},
        {"TEL;WORK;FAX:1", PhoneKind::Fax},
        {"TEL;HOME;FAX:1", PhoneKind::Fax},
        {"TEL;TYPE=CELL:1", PhoneKind::Mobile},
        {"TEL;type=IPHONE;type=CELL;type=VOICE:1", PhoneKind::Mobile},
        {"TEL;TYPE=HOME,VOICE:1", PhoneKind::Home},
        {"TEL;TYPE=\"work,voice\";VALUE=uri:tel:1", PhoneKind::Work},
        {"TEL;type=WORK;type=FAX:1", PhoneKind::Fax},
        {"item1.TEL;type=pref:1", PhoneKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each TEL line is wrapped in a minimal 3.0 card with a name, so exactly one card with one
        // phone is expected.
        const auto cards = readCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\n" + c.line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(cards.size(), 1u);
        ASSERT_EQ(cards[0].phones.size(), 1u);
        EXPECT_EQ(cards[0].phones[0].kind, c.kind);
        EXPECT_EQ(cards[0].phones[0].number, "1");
    }
}

// The first card is compared field by field against the whole Card; the later ones check single
// details: a note keeping "=" and ";", a leading zero kept in a number, and a card with nothing
// beyond name and number counting as plain.
TEST(CardReader, AndroidExportKeepsEveryField) {
    std::vector<quenlo::ReadProblem> problems;
    const auto cards = readCards(fixture("android21.vcf"), &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(cards.size(), 4u);
    Card wang;
    wang.name = gbk("王五");
    wang.phones = {{PhoneKind::Mobile, "+86 139 1234 5678"},
                   {PhoneKind::Mobile, "13800138000"},
                   {PhoneKind::Home, "010-62345678"},
                   {PhoneKind::Work, "010-88886666"},
                   {PhoneKind::Fax, "010-88886667"}};
    wang.emails = {"wangwu@example.com", "wang.wu@corp.example.cn"};
    wang.organization = gbk("北京星辰科技有限公司");
    wang.department = gbk("销售部");
    wang.title = gbk("销售经理");
    wang.address = gbk("北京市海淀区中关村大街1号");
    wang.note = gbk("老同学\n周末联系");
    wang.birthday = "1985-03-12";
    EXPECT_EQ(cards[0], wang);
    EXPECT_EQ(cards[1].name, "Lei Li");
    EXPECT_EQ(cards[1].phones, (std::vector<Phone>{{PhoneKind::Mobile, "+1 415 555 0100"},
                                                   {PhoneKind::Other, "0755-23456789"}}));
    EXPECT_EQ(cards[1].organization, "Acme Inc.");
    EXPECT_EQ(cards[1].birthday, "1990-11-02");
    EXPECT_EQ(cards[2].note, "a=b; c");
    EXPECT_EQ(cards[2].phones[0].number, "013912345678");
    EXPECT_TRUE(quenlo::isPlainCard(cards[3]));
}

// The address parts of this export come back joined by spaces, and a birthday without a year keeps
// the "--MM-DD" form.
TEST(CardReader, IphoneExportKeepsEveryField) {
    const auto cards = readCards(fixture("iphone30.vcf"));
    ASSERT_EQ(cards.size(), 3u);
    Card zhao;
    zhao.name = gbk("赵六");
    zhao.phones = {{PhoneKind::Mobile, "+86 138 0013 8000"}, {PhoneKind::Mobile, "139-1111-2222"},
                   {PhoneKind::Home, "021-55556666"},        {PhoneKind::Work, "021-66667777"},
                   {PhoneKind::Other, "021-77778888"},       {PhoneKind::Fax, "021-66667778"}};
    zhao.emails = {"zhaoliu@example.com"};
    zhao.organization = gbk("上海云帆网络");
    zhao.department = gbk("研发中心");
    zhao.title = gbk("高级工程师");
    zhao.address = gbk("淮海中路100号 上海 上海 200000 中国");
    zhao.note = gbk("喜欢咖啡, 不喝茶\n电话前先发短信");
    zhao.birthday = "1988-07-21";
    EXPECT_EQ(cards[0], zhao);
    EXPECT_EQ(cards[1].emails, (std::vector<std::string>{"emily.chen@example.org", "emily@example.net"}));
    EXPECT_EQ(cards[1].birthday, "--05-06");
    EXPECT_EQ(cards[2].name, gbk("小明"));
}

// For both exports the card reader and the contact reader must agree on the count and order of
// entries, with contactOf reducing each card to the contact parseVcfCode gives at the same index.
TEST(CardReader, TheContactOfACardIsWhatTheContactReaderGives) {
    for (const char* file : {"android21.vcf", "iphone30.vcf"}) {
        SCOPED_TRACE(file);
        const std::string text = fixture(file);
        const auto contacts = quenlo::parseVcfCode(text).contacts;
        const auto cards = readCards(text);
        ASSERT_EQ(cards.size(), contacts.size());
        for (std::size_t i = 0; i < cards.size(); ++i)
            EXPECT_EQ(quenlo::contactOf(cards[i]), contacts[i]);
    }
}

// Separators "-", "/", "." or none are accepted, single digits are padded ("1985/3/2" gives
// "1985-03-02") and any time part is dropped. A 1604 year comes out in the year-less form, while
// an all-zero date, month 13, words or trailing characters give an empty birthday.
TEST(Birthday, FormsPhonesAndSheetsWrite) {
    const std::pair<std::string, std::string> cases[] = {
        {"1985-03-12", "1985-03-12"},
        {"19850312", "1985-03-12"},
        {"1985/3/2", "1985-03-02"},
        {"1985.03.12", "1985-03-12"},
        {"1985-03-12T00:00:00Z", "1985-03-12"},
        {"1985-03-12 08:00", "1985-03-12"},
        {"--0312", "--03-12"},
        {"--03-12", "--03-12"},
        {"1604-05-06", "--05-06"},
        {"00000000", ""},
        {"", ""},
        {"1985-13-01", ""},
        {"soon", ""},
        {"1985-03-12x", ""},
        {gbk("1985年3月12日"), "1985-03-12"},
    };
    for (const auto& [text, birthday] : cases)
        EXPECT_EQ(quenlo::normalBirthday(text), birthday) << text;
}

// Fills every field. The ";" in the organization exercises escaping, the newline in the note
// exercises line encoding, and the second Mobile phone after a Home phone makes a second mobile
// column.
Card fullCard() {
    Card card;
    card.name = gbk("王五");
    card.phones = {{PhoneKind::Mobile, "+8613912345678"},
                   {PhoneKind::Home, "010-1"},
                   {PhoneKind::Mobile, "013800138000"},
                   {PhoneKind::Fax, "2"}};
    card.emails = {"a@b.cn"};
    card.organization = gbk("星辰;科技");
    card.department = gbk("销售部");
    card.title = "CEO";
    card.address = gbk("北京");
    card.birthday = "1985-03-12";
    card.note = gbk("第一行\n第二行");
    return card;
}

// Only filled kinds get a column, and a kind repeated on one card gets numbered columns up to the
// most any card has: "other" has two Work phones, hence a second work column. The cell for the
// first mobile column is "4", the first Mobile on "other", and cells a card lacks are empty.
TEST(CardTable, OnlyTheColumnsSomeCardFills) {
    Card plain;
    plain.name = "a";
    plain.phones = {{PhoneKind::Mobile, "1"}};
    Card other;
    other.name = "b";
    other.phones = {{PhoneKind::Work, "2"}, {PhoneKind::Work, "3"}, {PhoneKind::Mobile, "4"}};
    other.emails = {"x@y", "z@w"};
    other.note = "n";
    const std::vector<Card> cards = {plain, other};
    std::vector<std::string> headers;
    for (const auto& column : quenlo::cardColumns(cards))
        headers.push_back(quenlo::columnHeader(column));
    EXPECT_EQ(headers,
              (std::vector<std::string>{"姓名", "手机", "工作电话", "工作电话2", "邮箱", "邮箱2", "备注"}));
    const auto columns = quenlo::cardColumns(cards);
    EXPECT_EQ(quenlo::cardCell(other, columns[1]), "4");
    EXPECT_EQ(quenlo::cardCell(other, columns[3]), "3");
    EXPECT_EQ(quenlo::cardCell(plain, columns[3]), "");
    EXPECT_EQ(quenlo::cardCell(plain, columns[6]), "");

    std::vector<std::string> all;
    const std::vector<Card> one = {fullCard()};
    for (const auto& column : quenlo::cardColumns(one))
        all.push_back(quenlo::columnHeader(column));
    // Columns follow kind order, not phone order: both mobile columns come before the home one
    // although fullCard lists Home between the two Mobiles.
    EXPECT_EQ(all, (std::vector<std::string>{"姓名", "手机", "手机2", "住宅电话", "传真", "邮箱", "公司",
                                             "部门", "职务", "地址", "生日", "备注"}));
    // With no cards only the name column is left.
    EXPECT_EQ(quenlo::cardColumns(std::vector<Card>{}).size(), 1u);
}

// The header is the union of filled columns. Output starts with the UTF-8 byte-order mark, quotes
// every field, doubles inner quotes, keeps a newline inside its quotes and ends rows with CRLF.
TEST(CardCsv, EveryFieldQuotedInUtf8WithAMark) {
    Card quoted;
    quoted.name = gbk("say \"hi\"");
    quoted.phones = {{PhoneKind::Mobile, "+8613912345678"}};
    quoted.note = gbk("一\n二");
    Card mail;
    mail.name = "m";
    mail.emails = {"m@x.cn"};
    const std::vector<Card> cards = {quoted, mail};
    EXPECT_EQ(quenlo::formatCardCsvFile(cards),
              "\xEF\xBB\xBF\"姓名\",\"手机\",\"邮箱\",\"备注\"\r\n"
              "\"say \"\"hi\"\"\",\"+8613912345678\",\"\",\"一\n二\"\r\n"
              "\"m\",\"\",\"m@x.cn\",\"\"\r\n");
}

// Each field of a card as each target writes it.
struct CardRecordCase {
    VcardTarget target;
    std::string record;  // UTF-8 for 3.0; 2.1 records are ASCII
};

// The 2.1 record marks non-ASCII fields with CHARSET and QUOTED-PRINTABLE, leaves the ASCII TITLE
// bare, writes no FN and uses bare TEL parameters. The 3.0 record uses TYPE=, adds FN and escapes
// the note's newline as "\n". Both put the department after the organization in ORG, escape the
// organization's ";" and put the address in the third ADR part.
TEST(CardRecord, EveryFieldPerTarget) {
    const CardRecordCase cases[] = {
        {VcardTarget::Vcard21,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B=E4=BA=94\r\n"
         "TEL;CELL:+8613912345678\r\nTEL;HOME:010-1\r\nTEL;CELL:013800138000\r\nTEL;FAX:2\r\n"
         "EMAIL;INTERNET:a@b.cn\r\n"
         "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=98=9F=E8=BE=B0\\;=E7=A7=91=E6=8A=80;"
         "=E9=94=80=E5=94=AE=E9=83=A8\r\n"
         "TITLE:CEO\r\nADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=E5=8C=97=E4=BA=AC;;;;\r\n"
         "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=AC=AC=E4=B8=80=E8=A1=8C=0A=E7=AC=AC=E4=BA=8C=E8="
         "A1=8C\r\n"
         "BDAY:1985-03-12\r\nEND:VCARD\r\n"},
        {VcardTarget::Vcard30,
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:王五;;;;\r\nFN:王五\r\n"
         "TEL;TYPE=CELL:+8613912345678\r\nTEL;TYPE=HOME:010-1\r\nTEL;TYPE=CELL:013800138000\r\nTEL;TYPE=FAX:"
         "2\r\n"
         "EMAIL;TYPE=INTERNET:a@b.cn\r\nORG:星辰\\;科技;销售部\r\nTITLE:CEO\r\nADR:;;北京;;;;\r\n"
         "NOTE:第一行\\n第二行\r\nBDAY:1985-03-12\r\nEND:VCARD\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(quenlo::vcardTargetName(c.target)));
        std::string out;
        quenlo::appendVcardRecord(out, fullCard(), c.target);
        // Output of targets that do not write UTF-8 goes through gbkToUtf8, so both cases compare
        // against one UTF-8 literal.
        EXPECT_EQ(quenlo::writesUtf8(c.target) ? out : quenlo::codepage::gbkToUtf8(out), c.record);
    }
}

// In 2.1, ";" and "\" are backslash-escaped and "=" becomes "=3D", which also marks the title
// quoted-printable. Plain Vcard21 writes a zero BDAY placeholder for an empty birthday, the
// WithoutBirthday target writes none, and 3.0 escapes "," as well and writes no BDAY.
TEST(CardRecord, BirthdayAndTextEscapesPerTarget) {
    Card card;
    card.name = "a";
    card.phones = {{PhoneKind::Home, "1"}};
    card.title = "x;y\\z=w";
    std::string nobday;
    quenlo::appendVcardRecord(nobday, card, VcardTarget::Vcard21WithoutBirthday);
    EXPECT_EQ(nobday,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a\r\nTEL;HOME:1\r\n"
              "TITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:x\\;y\\\\z=3Dw\r\nEND:VCARD\r\n");
    std::string placeholder;
    card.title = "t";
    quenlo::appendVcardRecord(placeholder, card, VcardTarget::Vcard21);
    EXPECT_NE(placeholder.find("TITLE:t\r\nBDAY:00000000\r\nEND:VCARD"), std::string::npos) << placeholder;
    std::string v30;
    card.title = "x;y,z";
    quenlo::appendVcardRecord(v30, card, VcardTarget::Vcard30);
    EXPECT_NE(v30.find("TITLE:x\\;y\\,z\r\n"), std::string::npos) << v30;
    EXPECT_EQ(v30.find("BDAY"), std::string::npos);
}

// Holds for every target, including a contact with an empty number.
TEST(CardRecord, APlainCardIsTheContactsRecordByteForByte) {
    const quenlo::Contact contacts[] = {{gbk("中"), "13800000000"}, {"Li Lei", "+86 138"}, {gbk("张三"), ""}};
    for (const auto& contact : contacts) {
        for (const auto& target : quenlo::vcardTargetNames()) {
            std::string out;
            quenlo::appendVcardRecord(out, quenlo::cardOf(contact), target.target);
            EXPECT_EQ(out, quenlo::formatVcardRecord(contact, target.target)) << target.name;
        }
    }
}

// Every target must keep every field of fullCard through a write and a read.
TEST(CardRecord, WrittenCardsReadBackWhole) {
    for (const auto& target : quenlo::vcardTargetNames()) {
        SCOPED_TRACE(std::string(target.name));
        std::string out;
        quenlo::appendVcardRecord(out, fullCard(), target.target);
        const auto cards = readCards(quenlo::writesUtf8(target.target) ? out : out);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0], fullCard());
    }
}

// After nextFile, a card with the same name and the same numbers is left out even when separators,
// kinds and order differ ("138-0000 0001" against "13800000001"). Repeats within one file and a
// card with another name are kept, so three cards remain and one is counted as merged.
TEST(CardMerger, LeavesOutCardsAnEarlierFileHeld) {
    quenlo::CardMerger merger;
    Card a;
    a.name = "a";
    a.phones = {{PhoneKind::Mobile, "138-0000 0001"}, {PhoneKind::Home, "2"}};
    Card sameNumbersOtherwise = a;
    sameNumbersOtherwise.phones = {{PhoneKind::Work, "2"}, {PhoneKind::Mobile, "13800000001"}};
    Card other = a;
    other.name = "b";
    EXPECT_TRUE(merger.add(a));
    EXPECT_TRUE(merger.add(a));  // a repeat inside one file is the user's own
    merger.nextFile();
    EXPECT_FALSE(merger.add(sameNumbersOtherwise));
    EXPECT_TRUE(merger.add(other));
    EXPECT_EQ(merger.merged(), 1u);
    EXPECT_EQ(merger.cards().size(), 3u);
}

}  // namespace
