/*
 * Tests the plain-list side: splitting text into trimmed, non-blank entries at CR, LF or CR LF; a
 * cursor that reports the line of each entry; joining entries; reducing phone numbers to a
 * comparison key; keeping first occurrences; and pairing names with numbers by position. A second
 * group reads the same list files through FileInPieces and EntryPieces, in pieces as small as one
 * byte, and checks them line for line against the cursor over the whole text.
 */
#include "formats/entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/contact.h"
#include "formats/test_text.h"
#include "formats/text_file.h"
#include "platform/file_io.h"
#include "scratch_folder.h"

namespace {

struct SplitCase {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
};

TEST(Entries, SplitAtAnyLineEndTrimmedWithoutBlanks) {
    const SplitCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF and lone CR", "a\nb\rc", {"a", "b", "c"}},
        {"blanks trimmed, blank lines dropped", "  a \t\r\n\r\n \t \r\n\tb", {"a", "b"}},
        {"inner spaces kept", "130 0000 0001", {"130 0000 0001"}},
        {"code page 936 text", gbk("张三\r\n李四"), {gbk("张三"), gbk("李四")}},
        {"empty", "", {}},
        {"only line ends", "\r\n\n\r", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // countEntries must agree with the size of splitEntries for every case.
        EXPECT_EQ(quenlo::splitEntries(c.text), c.entries);
        EXPECT_EQ(quenlo::countEntries(c.text), c.entries.size());
    }
}

TEST(Entries, CursorTellsTheLineOfEachEntry) {
    const std::string text = "\r\n  a\r\n\n\rb \r\r\n\t\r\nc";
    quenlo::EntryCursor entries(text);
    std::vector<std::pair<std::string, std::size_t>> seen;
    for (std::string_view entry; entries.next(entry);)
        seen.emplace_back(entry, entries.line());
    const std::vector<std::pair<std::string, std::size_t>> expected = {{"a", 2}, {"b", 5}, {"c", 8}};
    EXPECT_EQ(seen, expected);
}

TEST(Entries, JoinWithCrLfBetween) {
    // CR LF goes only between entries, never after the last one, and an empty list joins to empty
    // text.
    EXPECT_EQ(quenlo::joinEntries({"a", "b", "c"}), "a\r\nb\r\nc");
    EXPECT_EQ(quenlo::joinEntries({}), "");
}

TEST(Entries, SameNumberInItsCommonSpellings) {
    // Spaces, dashes and parentheses are dropped, and a +86 or 0086 prefix is removed. A bare 86
    // stays, and the plus sign of any other country code is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"130 0000-0001", "13000000001"},
        {"(130) 0000 0001", "13000000001"},
        {"+86 130 0000 0001", "13000000001"},
        {"0086-13000000001", "13000000001"},
        {"86130", "86130"},  // a bare 86 is part of the number
        {"+1 555", "+1555"},
    };
    for (const auto& [number, key] : cases)
        EXPECT_EQ(quenlo::numberKey(number), key) << number;
}

TEST(Entries, FirstOccurrencesKeepOrder) {
    // "+86 1" has the same key as "1", and "0086 2" the same as "2", so only indexes 0, 2 and 4
    // survive.
    EXPECT_EQ(quenlo::firstOccurrences({"1", "+86 1", "2", "0086 2", "3", "1"}),
              (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(quenlo::firstOccurrences({}), std::vector<std::size_t>{});
}

TEST(Entries, ContactListPairsByPosition) {
    // Names and numbers are split like entries, and pairing stops at the shorter list, so "c" has
    // no number and is left out.
    const quenlo::ContactList list = quenlo::contactListFromTexts("a\r\n\r\nb\r\nc", " 1\n2 \n");
    EXPECT_EQ(list.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.numbers, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(quenlo::pairContacts(list), (std::vector<quenlo::Contact>{{"a", "1"}, {"b", "2"}}));
}

}  // namespace

namespace {

// Each entry with its line, as "line:entry".
template <typename Entries>
std::vector<std::string> walk(Entries& entries) {
    // Works for EntryCursor and EntryPieces alike, since both offer next() and line().
    std::vector<std::string> seen;
    for (std::string_view entry; entries.next(entry);)
        seen.push_back(std::to_string(entries.line()) + ":" + std::string(entry));
    return seen;
}

// A list file read through pieces as small as one byte gives the entries and lines of its whole
// text, cut between CR and LF or not, and knows whether the text is taken as it stands.
TEST(EntryPieces, ReadAsTheWholeFileReads) {
    const std::string longLine(300, 'x');
    const std::vector<std::string> texts = {
        "",
        "a\r\nb\r\n",
        "a\nb\rc\r\rd\r\n\r\ne",
        "  a \t\r\n\r\n \t \r\n\tb",
        gbk("张三\r\n李四\r\n") + longLine + "\r\n" + longLine,
        "13800138000\n13900139000",
        "\xE5\xBC\xA0\xE4\xB8\x89\r\n\xE6\x9D\x8E\xE5\x9B\x9B\r\n",  // UTF-8
        "\xEF\xBB\xBF" + gbk("张三\r\n"),                            // a byte-order mark
        std::string(200, '1') + "\r\n\xE5\xBC\xA0",                  // UTF-8 after ASCII
    };
    ScratchFolder scratch("entry-pieces");
    std::size_t n = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE("text " + std::to_string(n++));
        ASSERT_TRUE(quenlo::file_io::writeFileAtomically(scratch / "list.txt", text));
        quenlo::EntryCursor cursor(text);
        const std::vector<std::string> whole = walk(cursor);
        std::string converted;
        // A result that points at the input's own bytes is taken here to mean that the text needed
        // no conversion.
        const bool asItStands = quenlo::textFileAsGbk(text, converted).data() == text.data();
        // Pieces of one to seven bytes split CR from LF and cut the 300-byte line many times; a
        // step of 1 << 20 reads each file in one piece.
        for (const std::size_t step : {1, 2, 3, 7, 64, 1 << 20}) {
            SCOPED_TRACE("step " + std::to_string(step));
            quenlo::file_io::FileInPieces file(scratch / "list.txt", step);
            quenlo::EntryPieces pieces(file);
            EXPECT_EQ(walk(pieces), whole);
            EXPECT_TRUE(file.ok());
            EXPECT_EQ(pieces.codePageText(), asItStands);
        }
    }
}

}  // namespace
