/*
 * Checks the records written for each VcardTarget byte for byte, the script names that select a
 * target, 3.0 line folding, and that every target reads back to the contacts it was given. Names
 * are written in UTF-8 in this source and passed through gbk before formatting, so the writer sees
 * code page 936. The folding tests check that lines stay within 75 octets and that a fold never
 * splits a UTF-8 character or a backslash escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/test_text.h"
#include "formats/vcard.h"
#include "formats/vcard30.h"

using quenlo::Contact;
using quenlo::VcardTarget;

namespace {

// Twenty repeats of a two-hanzi string give 40 characters, which are 120 UTF-8 bytes. That is
// longer than one 75-octet line, so both N and FN must fold in 3.0.
std::string fortyCharacterName() {
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "张伟";
    return name;
}

// A name and number, the target to write them for, and the exact record expected.
struct RecordCase {
    VcardTarget target;
    std::string name;  // UTF-8 here, code page 936 when written
    std::string number;
    std::string record;  // the bytes written: UTF-8 for 3.0, code page 936 (ASCII here) for 2.1
};

const RecordCase kRecordCases[] = {
    {VcardTarget::Vcard21, "中", "13800000000",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=B8=AD\r\n"
     "TEL;CELL:13800000000\r\nBDAY:00000000\r\nEND:VCARD\r\n"},
    {VcardTarget::Vcard21WithoutBirthday, "中", "13800000000",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=B8=AD\r\n"
     "TEL;CELL:13800000000\r\nEND:VCARD\r\n"},
    {VcardTarget::Vcard21WithoutBirthday, "a;b", "+86 138",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a\\;b\r\n"
     "TEL;CELL:+86 138\r\nEND:VCARD\r\n"},
    {VcardTarget::Vcard30, "中", "13800000000",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:中;;;;\r\nFN:中\r\nTEL;TYPE=CELL:13800000000\r\nEND:VCARD\r\n"},
    {VcardTarget::Vcard30, "John Smith", "+86 138-0000",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:John Smith;;;;\r\nFN:John Smith\r\nTEL;TYPE=CELL:+86 138-0000\r\n"
     "END:VCARD\r\n"},
    {VcardTarget::Vcard30, "a;b,c\\d", "1",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:a\\;b\\,c\\\\d;;;;\r\nFN:a\\;b\\,c\\\\d\r\nTEL;TYPE=CELL:1\r\n"
     "END:VCARD\r\n"},
    {VcardTarget::Vcard30, "多行\r\n名\n字", "139\r\n0\\1",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:多行\\n名\\n字;;;;\r\nFN:多行\\n名\\n字\r\nTEL;TYPE=CELL:139  "
     "0\\\\1\r\n"
     "END:VCARD\r\n"},
    {VcardTarget::Vcard30, "𠮷䶮", "1",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:𠮷䶮;;;;\r\nFN:𠮷䶮\r\nTEL;TYPE=CELL:1\r\nEND:VCARD\r\n"},
    {VcardTarget::Vcard30, "", "1",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nTEL;TYPE=CELL:1\r\nEND:VCARD\r\n"},
};

// The trace shows the target name and the UTF-8 name, so a failing row can be found in the table.
TEST(VcardTarget, RecordsAreByteExact) {
    for (const auto& c : kRecordCases) {
        SCOPED_TRACE(std::string(quenlo::vcardTargetName(c.target)) + " " + c.name);
        EXPECT_EQ(quenlo::formatVcardRecord({gbk(c.name), gbk(c.number)}, c.target), c.record);
    }
}

// With no target given, formatVcardRecord writes the Vcard21 record. Vcard21 is also the first
// entry of vcardTargetNames.
TEST(VcardTarget, DefaultIsTheOriginalRecord) {
    const Contact contact{gbk("张三"), "13800000000"};
    EXPECT_EQ(quenlo::formatVcardRecord(contact), quenlo::formatVcardRecord(contact, VcardTarget::Vcard21));
    EXPECT_EQ(quenlo::vcardTargetNames().front().target, VcardTarget::Vcard21);
}

// Only the exact lower-case names resolve: "VCARD30" gives no target, so the lookup is
// case-sensitive. A resolved name must map back to itself through vcardTargetName.
TEST(VcardTarget, NamesAreTheOnesScriptsUse) {
    const struct {
        const char* name;
        std::optional<VcardTarget> target;
    } cases[] = {
        {"vcard21", VcardTarget::Vcard21}, {"vcard21-nobday", VcardTarget::Vcard21WithoutBirthday},
        {"vcard30", VcardTarget::Vcard30}, {"VCARD30", std::nullopt},
        {"vcard40", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quenlo::vcardTargetNamed(c.name), c.target);
        // The reverse check runs only for names that resolve to a target.
        if (c.target) {
            EXPECT_EQ(quenlo::vcardTargetName(*c.target), c.name);
        }
    }
}

// A logical line and the bytes appendFoldedLine should append for it, CR LF included.
struct FoldCase {
    const char* what;
    std::string line;
    std::string folded;
};

// The first physical line holds up to 75 octets, and each continuation holds a space plus up to
// 74, so 150 octets fold as 75, 74 and 1. A unit that would cross the limit moves whole to the
// next line: 74 'a' plus three-byte 中 is 77 octets, so the fold comes after the 74th byte. The
// last case fits 73 'a' plus an escaped backslash in exactly 75 octets.
const FoldCase kFoldCases[] = {
    {"75 octets stay on one line", std::string(75, 'a'), std::string(75, 'a') + "\r\n"},
    {"76 octets fold after 75", std::string(76, 'a'), std::string(75, 'a') + "\r\n a\r\n"},
    {"continuation lines hold 74 after their space", std::string(75 + 74 + 1, 'a'),
     std::string(75, 'a') + "\r\n " + std::string(74, 'a') + "\r\n a\r\n"},
    {"a character is never split", std::string(74, 'a') + "中", std::string(74, 'a') + "\r\n 中\r\n"},
    {"a four-byte character is never split", std::string(73, 'a') + "𠮷",
     std::string(73, 'a') + "\r\n 𠮷\r\n"},
    {"an escape is never split", std::string(74, 'a') + "\\,b", std::string(74, 'a') + "\r\n \\,b\r\n"},
    {"an escaped backslash before the fold is whole", std::string(73, 'a') + "\\\\b",
     std::string(73, 'a') + "\\\\\r\n b\r\n"},
};

// appendFoldedLine appends to out, so out starts empty for each case.
TEST(VcardTarget, FoldsAt75OctetsBetweenCharacters) {
    for (const auto& c : kFoldCases) {
        SCOPED_TRACE(c.what);
        std::string out;
        quenlo::vcard30::appendFoldedLine(out, c.line);
        EXPECT_EQ(out, c.folded);
    }
}

// Every physical line of a long 3.0 record is at most 75 octets and valid UTF-8 on its own.
TEST(VcardTarget, LongNamesFoldIntoWholeCharacters) {
    // The second name is 40 ASCII bytes followed by ten four-byte characters, 80 bytes in all. It
    // tests folding next to characters that take four bytes in UTF-8.
    for (const std::string& name : {fortyCharacterName(), std::string(40, 'x') + "𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷"}) {
        const std::string record = quenlo::formatVcardRecord({gbk(name), "1"}, VcardTarget::Vcard30);
        std::size_t start = 0;
        std::size_t folds = 0;
        // Walks the record one CR LF-ended physical line at a time. ASSERT_NE ends the test if a
        // line lacks its CR LF, which would otherwise leave start unchanged and the loop endless.
        while (start < record.size()) {
            const std::size_t end = record.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            const std::string line = record.substr(start, end - start);
            EXPECT_LE(line.size(), 75u) << line;
            EXPECT_TRUE(quenlo::codepage::isValidUtf8(line)) << line;
            // A line that begins with a space is a continuation, so it counts as one fold.
            folds += line.starts_with(' ');
            start = end + 2;
        }
        // At least two folds are expected, because N and FN each carry the long name.
        EXPECT_GE(folds, 2u);  // both N and FN
    }
}

// Writes the same list with each listed target and parses it back. The list covers an extension-A
// and a four-byte character, the three escaped punctuation marks, a name that must fold, and
// numbers with +, spaces, dashes and parentheses. Every contact must match, with no problems.
TEST(VcardTarget, EveryTargetReadsBackExactly) {
    const std::vector<Contact> contacts = {
        {gbk("䶮"), "13800000001"},
        {gbk("𠮷"), "13800000002"},
        {"a;b", "13800000003"},
        {"a,b", "13800000004"},
        {"a\\b", "13800000005"},
        {gbk(fortyCharacterName()), "13800000006"},
        {gbk("张三"), "+86 138-0000-0007"},
        {"Li Lei", "(010) 0000"},
    };
    for (const auto& named : quenlo::vcardTargetNames()) {
        SCOPED_TRACE(named.name);
        const std::string code = quenlo::formatVcfCode(contacts, named.target);
        const auto result = quenlo::parseVcfCode(code);
        EXPECT_EQ(result.contacts, contacts);
        EXPECT_EQ(result.problems.size(), 0u);
    }
}

}  // namespace
