/*
 * Tests the default 2.1 writer: its exact record bytes, the quoted-printable coding of names, and
 * the ASCII form it gives numbers. Tests parseVcfCode on the record shapes phones and address
 * books export, and which name and number it chooses for each card. Also checks the problems it
 * reports, each with its line number. The last test reads the cumulative counter
 * quenlo::testing::unfoldingWork to bound the cost of joining folded lines. Names in the tables
 * are UTF-8 and are converted with gbk before they reach the writer or are compared with what the
 * reader returns.
 */
#include "formats/vcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/test_text.h"

using quenlo::Contact;
using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;

namespace {

// The default record for one hanzi, compared in full.
TEST(VcardRecord, ZhongRecordIsByteExact) {
    const std::string record = quenlo::formatVcardRecord({gbk("中"), "13800000000"});
    EXPECT_EQ(record,
              "BEGIN:VCARD\r\n"
              "VERSION:2.1\r\n"
              "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=B8=AD\r\n"
              "TEL;CELL:13800000000\r\n"
              "BDAY:00000000\r\n"
              "END:VCARD\r\n");
    // The length breaks down as 68 bytes of header before the name (13 + 13 + 42), 9 for
    // "=E4=B8=AD", 11 for the line end and "TEL;CELL:", 11 for the number, and 28 for the BDAY and
    // END lines with their line ends. That makes 127 bytes in all.
    EXPECT_EQ(record.size(), 68u + 9 + 11 + 11 + 28);
}

// A description, a UTF-8 name, and the N value it should encode to.
struct NameCase {
    const char* what;
    std::string name;  // UTF-8 here, code page 936 when encoded
    std::string value;
};

// Encoded names keep printable ASCII. Every byte above ASCII becomes upper-case =XX of its UTF-8
// form, so "𠮷" gives four escapes. '=' becomes =3D, a trailing space or tab is escaped but an
// inner one is not, and control bytes are escaped. ';' and '\' take vCard backslash escapes
// instead of hex. The empty name encodes to empty.
const NameCase kNameCases[] = {
    {"one hanzi, upper-case hex", "中", "=E4=B8=AD"},
    {"three hanzi", "张小明", "=E5=BC=A0=E5=B0=8F=E6=98=8E"},
    {"printable ascii stays", "Li Lei 2", "Li Lei 2"},
    {"digit appended", "李四1", "=E6=9D=8E=E5=9B=9B1"},
    {"full stop and relation", "王五.同事", "=E7=8E=8B=E4=BA=94.=E5=90=8C=E4=BA=8B"},
    {"equals sign escaped", "a=b", "a=3Db"},
    {"trailing space escaped, inner kept", "a b ", "a b=20"},
    {"trailing tab escaped", "ab\t", "ab=09"},
    {"control byte escaped", "a\x01z", "a=01z"},
    {"semicolon and backslash take vCard escapes", "a;b\\c", "a\\;b\\\\c"},
    {"character only in GB18030", "𠮷", "=F0=A0=AE=B7"},
    {"two-byte GB18030 character", "䶮", "=E4=B6=AE"},
    {"empty", "", ""},
};

// Each name is encoded, and the expected value is decoded back to the original bytes, so the two
// functions must agree in both directions.
TEST(VcardRecord, EncodesAndDecodesNames) {
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quenlo::encodeVcardName(gbk(c.name)), c.value);
        // decodeVcardName counts invalid input through this pointer. None of these values may add
        // to it.
        std::size_t invalid = 0;
        EXPECT_EQ(quenlo::decodeVcardName(c.value, &invalid), gbk(c.name));
        EXPECT_EQ(invalid, 0u);
    }
}

// Input the encoder never writes but must still decode. This covers lower-case hex, a soft break
// "=\r\n" even in the middle of a multibyte character, blanks between '=' and the line end,
// escaped printable ASCII, and a '=' not followed by two hex digits, which is kept as it stands.
TEST(VcardRecord, DecodesWhatOtherWritersProduce) {
    const NameCase cases[] = {
        {"lower-case hex", "中", "=e4=b8=ad"},
        {"soft break inside a character", "中", "=E4=B8=\r\n=AD"},
        {"blank after soft break", "中文", "=E4=B8=AD= \r\n=E6=96=87"},
        {"printable ascii escaped too", "AB", "=41=42"},
        {"stray equals kept", "a=zb", "a=zb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quenlo::decodeVcardName(c.value), gbk(c.name));
    }
}

// Each CR and each LF in a number becomes one space, so "139\r\n0000\n0000" is written as "139
// 0000 0000" and stays on the TEL line.
TEST(VcardRecord, NumberIsCopiedButNeverAddsALine) {
    const Contact contacts[] = {
        {"a", "+86 138-0000-0000"},
        {"b", "139\r\n0000\n0000"},
    };
    EXPECT_EQ(quenlo::formatVcfCode(contacts),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a\r\n"
              "TEL;CELL:+86 138-0000-0000\r\nBDAY:00000000\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:b\r\n"
              "TEL;CELL:139  0000 0000\r\nBDAY:00000000\r\nEND:VCARD\r\n");
}

// Phones read a TEL value as ASCII: full-width digits and signs are written as ASCII, and other
// characters are left out (the readers report such a number as damaged), in every target.
TEST(VcardRecord, NumbersAreWrittenInAscii) {
    // A number in UTF-8 and the TEL value expected for it.
    struct Case {
        std::string number;  // UTF-8 here
        std::string value;
    };
    // Full-width digits, plus, minus and the ideographic space map to ASCII. Characters with no
    // ASCII form are dropped: "转" vanishes from an extension, a lone hanzi leaves an empty value,
    // and a four-byte character is removed before the digits.
    const Case cases[] = {
        {"１３８００１３８０００", "13800138000"},
        {"＋８６　１３８－００１３－８０００", "+86 138-0013-8000"},
        {"13800138000转123", "13800138000123"},
        {"小", ""},
        {"𠮷13800138000", "13800138000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Contact contact{"a", gbk(c.number)};
        EXPECT_EQ(quenlo::formatVcardRecord(contact),
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a\r\nTEL;CELL:" +
                      c.value + "\r\nBDAY:00000000\r\nEND:VCARD\r\n");
        EXPECT_EQ(quenlo::formatVcardRecord(contact, quenlo::VcardTarget::Vcard30),
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:a;;;;\r\nFN:a\r\nTEL;TYPE=CELL:" + c.value +
                      "\r\nEND:VCARD\r\n");
        // Every number of a card with more fields too.
        quenlo::Card card;
        // A Card, unlike a Contact, carries typed phones. A Home phone checks that the mapping
        // covers more than the one mobile number.
        card.name = "a";
        card.phones = {{quenlo::PhoneKind::Home, gbk(c.number)}};
        for (const auto& named : quenlo::vcardTargetNames()) {
            SCOPED_TRACE(named.name);
            std::string record;
            quenlo::appendVcardRecord(record, card, named.target);
            // Looking for "\r\nTEL;" skips the BEGIN line and finds the first TEL property
            // whatever its parameters.
            const std::size_t tel = record.find("\r\nTEL;");
            ASSERT_NE(tel, std::string::npos) << record;
            // The value begins after the first colon following TEL, because parameters come before
            // the colon. It runs to the next CR LF.
            const std::size_t value = record.find(':', tel) + 1;
            EXPECT_EQ(record.substr(value, record.find("\r\n", value) - value), c.value);
        }
    }
}

// An empty list writes nothing, and reading empty text yields no contacts.
TEST(VcardRecord, EmptyListGivesEmptyText) {
    EXPECT_EQ(quenlo::formatVcfCode({}), "");
    EXPECT_EQ(quenlo::parseVcfCode("").contacts.size(), 0u);
}

// Round trip through the default writer. The list covers a name with a digit, a full stop, a
// four-byte character, ';' and '\', ASCII with '=' and a trailing space, an empty name and an
// empty number.
TEST(VcardRecord, ReadsBackWhatItWrites) {
    const std::vector<Contact> contacts = {
        {gbk("张三"), "13800000001"},
        {gbk("张三1"), "13800000002"},
        {gbk("王五.同学"), "+86 150-0000-0003"},
        {gbk("𠮷田"), "15000000004"},
        {gbk("欧阳娜娜;备注\\x"), "15000000005"},
        {"Ann = Lee ", "(010) 0000"},
        {"", "15000000006"},
        {gbk("无号码"), ""},
    };
    // Every contact reads back unchanged, even the one without a number.
    const auto result = quenlo::parseVcfCode(quenlo::formatVcfCode(contacts));
    EXPECT_EQ(result.contacts, contacts);
    // Six lines a record: the eighth begins on line 43.
    EXPECT_EQ(result.problems, (std::vector<ReadProblem>{{43, Kind::NoNumber, contacts[7]}}));
}

// A description, the text to read, and the contacts a phone would show.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<Contact> contacts;  // names in UTF-8 here
};

// Shapes of records that phones and address books export.
const ReadCase kReadCases[] = {
    {"3.0 with N components and FN",
     "BEGIN:VCARD\nVERSION:3.0\nN:张;三;;;\nFN:张三\nTEL;TYPE=CELL:13800000000\nEND:VCARD\n",
     {{"张三", "13800000000"}}},
    {"FN when N is empty", "BEGIN:VCARD\r\nN:;;;;\r\nFN:李四\r\nTEL:2\r\nEND:VCARD\r\n", {{"李四", "2"}}},
    {"FN when N is missing", "BEGIN:VCARD\r\nFN:Bob\r\nTEL:3\r\nEND:VCARD\r\n", {{"Bob", "3"}}},
    {"first mobile number wins",
     "BEGIN:VCARD\nFN:a\nTEL;TYPE=HOME:1\nTEL;TYPE=\"voice,cell\":2\nTEL;CELL:3\nEND:VCARD\n",
     {{"a", "2"}}},
    {"else the first number",
     "BEGIN:VCARD\nFN:a\nTEL;TYPE=WORK:4\nTEL;TYPE=HOME:5\nEND:VCARD\n",
     {{"a", "4"}}},
    {"grouped property", "BEGIN:VCARD\nFN:a\nitem1.TEL;type=cell:6\nEND:VCARD\n", {{"a", "6"}}},
    {"4.0 tel uri",
     "BEGIN:VCARD\nVERSION:4.0\nFN:a\nTEL;VALUE=uri;TYPE=cell:tel:+86-138\nEND:VCARD\n",
     {{"a", "+86-138"}}},
    {"folded 3.0 line", "BEGIN:VCARD\nFN:张\n 三\nTEL:1\n\t2\nEND:VCARD\n", {{"张三", "12"}}},
    {"case of keywords", "begin:vcard\nfn:a\ntel;type=CELL:7\nend:vcard\n", {{"a", "7"}}},
    {"backslash escapes", "BEGIN:VCARD\nFN:a\\,b\\;c\\\\d\nTEL:8\nEND:VCARD\n", {{"a,b;c\\d", "8"}}},
    {"bare QUOTED-PRINTABLE, lower-case hex and soft break",
     "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;QUOTED-PRINTABLE:;=e5=bc=\n=a0=e4=\n=b8=89;;;\nTEL;CELL:"
     "9\nEND:VCARD\n",
     {{"张三", "9"}}},
    {"blanks after a soft break are no part of the name",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=\r\n      "
     "\r\nTEL:1\r\nEND:VCARD\r\n",
     {{"张", "1"}}},
    {"blanks ending an encoded line dropped, encoded ones kept",
     "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE:a b=20 \t\nTEL:1\nEND:VCARD\n",
     {{"a b ", "1"}}},
    {"GBK charset, raw bytes",
     "BEGIN:VCARD\nN;CHARSET=GBK:\xD5\xC5\xC8\xFD\nTEL:10\nEND:VCARD\n",
     {{"张三", "10"}}},
    {"Big5 charset", "BEGIN:VCARD\nN;CHARSET=Big5:\xA4\xA4\nTEL:11\nEND:VCARD\n", {{"中", "11"}}},
    {"no charset, valid UTF-8", "BEGIN:VCARD\nFN:中\nTEL:12\nEND:VCARD\n", {{"中", "12"}}},
    {"no charset, not UTF-8 so GBK", "BEGIN:VCARD\nFN:\xD6\xD0\nTEL:13\nEND:VCARD\n", {{"中", "13"}}},
    {"quoted parameter holding colon",
     "BEGIN:VCARD\nFN;X-NOTE=\"a:b\";CHARSET=UTF-8:中\nTEL:14\nEND:VCARD\n",
     {{"中", "14"}}},
    {"3.0 base64 photo skipped",
     "BEGIN:VCARD\nFN:a\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\n SkZJRg==\nTEL:15\nEND:VCARD\n",
     {{"a", "15"}}},
    {"2.1 base64 block without indent",
     "BEGIN:VCARD\nFN:a\nPHOTO;ENCODING=BASE64;JPEG:/9j/4AAQ\nSkZJRgABAQ\nAAAB==\n\nTEL;CELL:16\nEND:VCARD\n",
     {{"a", "16"}}},
    {"blank lines and two records",
     "\r\nBEGIN:VCARD\r\nFN:a\r\nTEL:1\r\nEND:VCARD\r\n\r\nBEGIN:VCARD\r\nFN:b\r\n"
     "TEL:2\r\nEND:VCARD",
     {{"a", "1"}, {"b", "2"}}},
};

// The name and number a phone shows for each card, read without any problem.
void expectReadsCleanly(const ReadCase& c) {
    SCOPED_TRACE(c.what);
    // Converts the expected names to code page 936 so that they compare with the reader's output.
    std::vector<Contact> expected;
    for (const auto& e : c.contacts)
        expected.push_back({gbk(e.name), e.number});
    const auto result = quenlo::parseVcfCode(c.text);
    EXPECT_EQ(result.contacts, expected);
    // A clean read reports no problem at all.
    EXPECT_EQ(result.problems, std::vector<ReadProblem>{});
}

// Each case is checked on its own under its own trace.
TEST(VcardReader, ReadsRealWorldShapes) {
    for (const auto& c : kReadCases)
        expectReadsCleanly(c);
}

// The name a phone shows: FN; else N by the script of its parts; else ORG. The number: the first
// non-empty mobile number, else the first non-empty number.
const ReadCase kPhoneNameCases[] = {
    {"FN before N",
     "BEGIN:VCARD\nVERSION:3.0\nN:Angstadt;Michael;;Mr.;Jr.\nFN:Mr. Michael Angstadt Jr.\nTEL:1\nEND:VCARD\n",
     {{"Mr. Michael Angstadt Jr.", "1"}}},
    {"blank FN gives way to N", "BEGIN:VCARD\nFN: \nN:Doe;Jane;;;\nTEL:2\nEND:VCARD\n", {{"Jane Doe", "2"}}},
    {"Han family and given glued", "BEGIN:VCARD\nN:张;三;;;\nTEL:3\nEND:VCARD\n", {{"张三", "3"}}},
    {"Kana given name glued", "BEGIN:VCARD\nN:安藤;ロイド;;;\nTEL:4\nEND:VCARD\n", {{"安藤ロイド", "4"}}},
    {"Hangul glued", "BEGIN:VCARD\nN:김;민수;;;\nTEL:5\nEND:VCARD\n", {{"김민수", "5"}}},
    {"Latin: prefix given additional family suffix",
     "BEGIN:VCARD\nN:Doe;John;Q.;Dr.;\nTEL:6\nEND:VCARD\n",
     {{"Dr. John Q. Doe", "6"}}},
    {"Cyrillic", "BEGIN:VCARD\nN:Иванов;Иван;;;\nTEL:7\nEND:VCARD\n", {{"Иван Иванов", "7"}}},
    {"accented Latin", "BEGIN:VCARD\nN:García;Ángel;;;\nTEL:8\nEND:VCARD\n", {{"Ángel García", "8"}}},
    {"company card: ORG's first component",
     "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nORG:Acme\\, Inc.;Sales\nTEL:9\nEND:VCARD\n",
     {{"Acme, Inc.", "9"}}},
    {"no name at all", "BEGIN:VCARD\nTEL:10\nEND:VCARD\n", {{"", "10"}}},
    {"empty TEL is no number",
     "BEGIN:VCARD\nFN:a\nTEL;HOME:010-12345678\nTEL;CELL:\nEND:VCARD\n",
     {{"a", "010-12345678"}}},
    {"empty mobile number before a full one",
     "BEGIN:VCARD\nFN:a\nTEL;CELL: \nTEL;HOME:11\nTEL;CELL:12\nEND:VCARD\n",
     {{"a", "12"}}},
    {"UTF-8 byte-order mark before the first card",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\nTEL:13\r\nEND:VCARD\r\n",
     {{"a", "13"}}},
    {"CR CR LF line ends, folding too",
     "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Bob\r\r\n  Smith\r\r\nTEL;TYPE=CELL:14\r\r\nEND:VCARD\r\r\n"
     "BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E5=BC=A0=\r\r\n=E4=B8="
     "89\r\r\n"
     "TEL;CELL:15\r\r\nEND:VCARD\r\r\n",
     {{"Bob Smith", "14"}, {"张三", "15"}}},
    {"escaped line end in a name and a number",
     "BEGIN:VCARD\nVERSION:3.0\nFN:a\\nb\nTEL:16\\n17\nEND:VCARD\n",
     {{"a b", "16 17"}}},
    {"quoted-printable CR LF in a name",
     "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab=0Dc\nTEL:18\nEND:VCARD\n",
     {{"a b c", "18"}}},
    {"agent's card does not end the outer card",
     "BEGIN:VCARD\nVERSION:2.1\nN:Outer\nTEL;HOME:19\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\nN:Agent\n"
     "TEL;CELL:99\nEND:VCARD\nTEL;CELL:20\nEND:VCARD\n",
     {{"Outer", "20"}}},
    {"agent's card starting on the AGENT line",
     "BEGIN:VCARD\nFN:Outer\nAGENT:BEGIN:VCARD\nFN:Agent\nEND:VCARD\nTEL:21\nEND:VCARD\n",
     {{"Outer", "21"}}},
};

// Beyond the choice rules, these cases expect several other behaviors. A byte-order mark and CR CR
// LF line ends are accepted. Escaped line ends and quoted-printable CR, LF or CR LF each read as
// one space. A nested agent card, whether on its own lines or starting after "AGENT:", neither
// ends the outer card nor adds a contact.
TEST(VcardReader, GivesTheNameAndNumberAPhoneShows) {
    for (const auto& c : kPhoneNameCases)
        expectReadsCleanly(c);
}

// On reading back, the written CR LF and the trailing LF each become one space.
TEST(VcardReader, LineEndInAWrittenNameReadsBackAsASpace) {
    const Contact written[] = {{gbk("多行\r\n名字\n"), "1"}};
    const auto result = quenlo::parseVcfCode(quenlo::formatVcfCode(written));
    EXPECT_EQ(result.contacts, (std::vector<Contact>{{gbk("多行 名字 "), "1"}}));
}

// A description, the text, the count of contacts delivered, and the problems expected in order.
struct ProblemCase {
    const char* what;
    std::string text;
    std::size_t contacts;
    std::vector<ReadProblem> problems;
};

TEST(VcardReader, ReportsProblemsWithTheirLines) {
    const ProblemCase cases[] = {
        {"no record at all",
         "hello\nworld\n\nagain\n",
         0,
         {{1, Kind::OutsideRecord}, {4, Kind::OutsideRecord}}},
        {"record cut off keeps what it has", "BEGIN:VCARD\nFN:a\nTEL:1", 1, {{1, Kind::UnclosedRecord}}},
        {"second BEGIN closes the first",
         "BEGIN:VCARD\nFN:a\nTEL:1\nBEGIN:VCARD\nFN:b\nTEL:2\nEND:VCARD\n",
         2,
         {{1, Kind::UnclosedRecord}}},
        {"END without BEGIN", "END:VCARD\n", 0, {{1, Kind::EndWithoutBegin}}},
        {"empty record", "BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n", 0, {{1, Kind::EmptyRecord}}},
        {"line without colon",
         "BEGIN:VCARD\nFN:a\nnonsense\nTEL:1\nEND:VCARD\n",
         1,
         {{3, Kind::MissingColon}}},
        {"unknown charset",
         "BEGIN:VCARD\nFN;CHARSET=X-NONE:\xE4\xB8\xAD\nTEL:1\nEND:VCARD\n",
         1,
         {{2, Kind::UnknownCharset}}},
        {"broken quoted-printable",
         "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:a=G1\nTEL:1\nEND:VCARD\n",
         1,
         {{2, Kind::BadQuotedPrintable}}},
        {"invalid UTF-8 declared",
         "BEGIN:VCARD\nFN;CHARSET=UTF-8:a\xFF\nTEL:1\nEND:VCARD\n",
         1,
         {{2, Kind::InvalidBytes}}},
        {"name without number delivered",
         "BEGIN:VCARD\nFN:a\nEMAIL:a@example.com\nEND:VCARD\n",
         1,
         {{1, Kind::NoNumber, {"a", ""}}}},
        {"number spoilt by a spreadsheet delivered",
         "\nBEGIN:VCARD\nFN:a\nTEL:1.38E+10\nEND:VCARD\n",
         1,
         {{2, Kind::DamagedNumber, {"a", "1.38E+10"}}}},
        {"soft break never swallows END",
         "BEGIN:VCARD\nFN;QUOTED-PRINTABLE:a=\nEND:VCARD\nBEGIN:VCARD\nFN:b\nEND:VCARD\n",
         2,
         {{1, Kind::NoNumber, {"a", ""}}, {4, Kind::NoNumber, {"b", ""}}}},
    };
    // Only the count of contacts is compared here, because the problems are compared in full.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = quenlo::parseVcfCode(c.text);
        EXPECT_EQ(result.contacts.size(), c.contacts);
        EXPECT_EQ(result.problems, c.problems);
    }
}

// Every physical line is looked at a bounded number of times, however long the logical line it
// continues: the work per input byte stays the same for short and long runs of continuations.
TEST(VcardReader, UnfoldingWorkGrowsLinearly) {
    // A property's first line, and a continuation line repeated many times after it.
    struct Shape {
        const char* what;
        std::string head;
        std::string continuation;
    };
    // Each shape keeps a long logical line growing by folding, by quoted-printable soft breaks, or
    // by both, including soft breaks seen before any colon.
    const Shape shapes[] = {
        {"folded lines of blanks", "N:a\r\n", std::string(101, ' ') + "\r\n"},
        {"folded lines ending in a soft break", "N:a=\r\n", " =\r\n"},
        {"soft breaks without a colon yet", "N;ENCODING=QUOTED-PRINTABLE=\r\n", " a=\r\n"},
        {"quoted-printable soft breaks", "N;ENCODING=QUOTED-PRINTABLE:=\r\n", "=41=\r\n"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // The bound scales with the text, so the same factor of 4 must hold for 1000 and 16000
        // continuations. Work that grew with the square of the run length would break it at the
        // larger size.
        for (std::size_t lines : {1000u, 16000u}) {
            std::string text = "BEGIN:VCARD\r\n" + shape.head;
            for (std::size_t i = 0; i < lines; ++i)
                text += shape.continuation;
            text += "TEL:1\r\nEND:VCARD\r\n";
            // The counter accumulates across reads, so only the difference over this one parse is
            // measured.
            const std::size_t before = quenlo::testing::unfoldingWork();
            EXPECT_EQ(quenlo::parseVcfCode(text).contacts.size(), 1u);
            EXPECT_LE(quenlo::testing::unfoldingWork() - before, 4 * text.size()) << lines << " lines";
        }
    }
}

}  // namespace
