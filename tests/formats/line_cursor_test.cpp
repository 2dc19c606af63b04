/*
 * Tests the line cursor, and the free line-end and field-end searches, against listed cases and
 * plain std::string searches. The walk helper drives a LineCursor the way a reader would:
 * nextNumber, then peek, then next, then lineEnd for the end just passed. It checks that peek and
 * next agree and that number after next is the predicted one. LineRules change where lines part:
 * crCrLfIsOneEnd joins CR CR LF into one end, and emptyLastLine counts a line after the last end,
 * even in empty text. The byte search cases check lineBreakFrom and fieldEndFrom against
 * find_first_of from every start.
 */
#include "formats/line_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using quenlo::LineCursor;
using quenlo::LineRules;

// Every line with its number and the line end after it, as "number:line|end", ends spelled out.
std::vector<std::string> walk(std::string_view text, LineRules rules) {
    // Once atEnd holds, next must give an empty line, so a caller that reads past the end gets
    // empty text.
    std::vector<std::string> seen;
    LineCursor lines(text, rules);
    while (!lines.atEnd()) {
        const std::size_t number = lines.nextNumber();
        const std::string_view peeked = lines.peek();
        const std::string_view line = lines.next();
        EXPECT_EQ(peeked, line);
        EXPECT_EQ(lines.number(), number);
        std::string end;
        for (const char c : lines.lineEnd())
            end += c == '\r' ? "CR" : "LF";
        seen.push_back(std::to_string(number) + ":" + std::string(line) + "|" + end);
    }
    EXPECT_EQ(lines.next(), "");
    return seen;
}

struct CursorCase {
    const char* what;
    std::string text;
    LineRules rules;
    std::vector<std::string> lines;
};

TEST(LineCursor, SplitsAtCrLfLfAndLoneCr) {
    const LineRules plain;
    // Only the named field is set; the others keep their defaults, as in plain.
    const LineRules vcard{.crCrLfIsOneEnd = true};
    const LineRules box{.emptyLastLine = true};
    const CursorCase cases[] = {
        {"empty text", "", plain, {}},
        {"one line, no end", "a", plain, {"1:a|"}},
        {"CR LF", "a\r\nb\r\n", plain, {"1:a|CRLF", "2:b|CRLF"}},
        {"LF and lone CR", "a\nb\rc", plain, {"1:a|LF", "2:b|CR", "3:c|"}},
        {"LF CR is two ends", "a\n\rb", plain, {"1:a|LF", "2:|CR", "3:b|"}},
        {"blank lines kept", "\r\n\r\na", plain, {"1:|CRLF", "2:|CRLF", "3:a|"}},
        {"CR at the very end", "a\r", plain, {"1:a|CR"}},
        {"CR CR LF is two ends", "a\r\r\nb", plain, {"1:a|CR", "2:|CRLF", "3:b|"}},
        {"CR CR LF as one end", "a\r\r\nb\r\r\n", vcard, {"1:a|CRCRLF", "2:b|CRCRLF"}},
        {"CR CR without LF stays two", "a\r\rb", vcard, {"1:a|CR", "2:|CR", "3:b|"}},
        {"empty box has one line", "", box, {"1:|"}},
        {"box line after the last end", "a\r\n", box, {"1:a|CRLF", "2:|"}},
        {"box without a last end", "a\nb", box, {"1:a|LF", "2:b|"}},
        {"code page 936 bytes pass",
         "\xD5\xC5\xC8\xFD\r\n\xC0\xEE",
         plain,
         {"1:\xD5\xC5\xC8\xFD|CRLF", "2:\xC0\xEE|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walk(c.text, c.rules), c.lines);
    }
}

TEST(LineCursor, LineEndsCountedAsTheCursorSplits) {
    struct Case {
        std::string text;
        std::size_t at;
        std::size_t endLength;
        std::size_t ends;
    };
    const Case cases[] = {
        {"", 0, 0, 0},   {"a\r\nb", 1, 2, 1}, {"a\rb", 1, 1, 1}, {"a\nb", 1, 1, 1},  {"ab", 1, 0, 0},
        {"\r", 0, 1, 1}, {"\r\r\n", 0, 1, 2}, {"\n\r", 0, 1, 2}, {"a\r\n", 3, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // lineEndAt gives the length of the line end that starts at at, or 0 if there is none. For
        // CR CR LF at 0 it gives 1, because that CR is followed by another CR. At the text size it
        // gives 0.
        EXPECT_EQ(quenlo::lineEndAt(c.text, c.at), c.endLength);
        EXPECT_EQ(quenlo::countLineEnds(c.text), c.ends);
        std::size_t lines = 0;
        for (LineCursor cursor(c.text); !cursor.atEnd(); cursor.next())
            ++lines;
        // The cursor's lines equal the line ends plus one when text follows the last end. "a CR LF
        // b" has one end with b after it, so two lines; CR CR LF has two ends and two lines.
        const bool textAfterLastEnd = !c.text.empty() && c.text.back() != '\r' && c.text.back() != '\n';
        EXPECT_EQ(lines, c.ends + (textAfterLastEnd ? 1 : 0));
    }
}

}  // namespace

namespace {

// The eight-bytes-at-a-time search finds what a byte-by-byte one finds, from every start, with the
// byte looked for in each place of a word, among bytes with the high bit set.
TEST(LineBytes, BreaksFoundAsByteByByte) {
    const std::vector<std::string> texts = {
        "",
        "abc",
        "abcdefgh,ijk",
        "abcdefghijklmno\r",
        "\xD5\xC5\xC8\xFD\xC0\xEE\xCB\xC4\xCD\xF5\xCE\xE5\t13800138000\r\n\xFF\xFE\x80\x81,\n",
        std::string(17, '\xFF') + "\n" + std::string(9, '\x80') + "," + std::string(8, 'x'),
    };
    for (const std::string& text : texts) {
        // from runs up to the size itself, where both searches must give the size. min turns
        // find_first_of's npos into the size, which is what the searches return when nothing is
        // found.
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const std::size_t breakAt = text.find_first_of("\r\n", from);
            EXPECT_EQ(quenlo::lineBreakFrom(text, from), std::min(breakAt, text.size()))
                << text << " " << from;
            for (const char separator : {',', '\t'}) {
                const std::size_t end = text.find_first_of(std::string("\r\n") + separator, from);
                EXPECT_EQ(quenlo::fieldEndFrom(text, from, separator), std::min(end, text.size()))
                    << text << " " << from;
            }
        }
    }
}

}  // namespace
