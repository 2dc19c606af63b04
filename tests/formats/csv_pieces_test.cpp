// A code page 936 CSV file read piece by piece, through a buffer smaller than its rows, reads as it
// does whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/test_text.h"
#include "platform/file_io.h"
#include "scratch_folder.h"

using quenlo::Card;
using quenlo::ColumnAnswer;
using quenlo::Contact;
using quenlo::ReadProblem;

namespace {

struct Read {
    std::vector<Contact> contacts;
    std::vector<Card> cards;
    std::vector<ReadProblem> problems;
    ColumnAnswer answer;
};

Read readWhole(const std::string& text) {
    Read r;
    r.answer = quenlo::readCsvContactsAndCards(
        text, quenlo::ColumnChoice{{}, {}, {}, true}, [&](const Contact& c) { r.contacts.push_back(c); },
        [&](const Card& c) { r.cards.push_back(c); }, r.problems);
    return r;
}

Read readInPieces(const std::filesystem::path& path, std::size_t step) {
    Read r;
    quenlo::file_io::FileInPieces file(path, step);
    EXPECT_TRUE(file.ok());
    r.answer = quenlo::readCsvContactsAndCards(
        file, quenlo::ColumnChoice{{}, {}, {}, true}, [&](const Contact& c) { r.contacts.push_back(c); },
        [&](const Card& c) { r.cards.push_back(c); }, r.problems);
    EXPECT_TRUE(file.ok());
    return r;
}

// More rows than the columns are found from, so that the reader goes back to the file's front.
std::string manyRows(const std::string& header, std::size_t rows) {
    std::string text = header;
    for (std::size_t i = 0; i < rows; ++i)
        text += gbk("张") + std::to_string(i) + ",1380013" + std::to_string(8000 + i) + "\r\n";
    return text;
}

// Files with the boundaries a cut could get wrong: quoted fields over several lines, line ends
// split between pieces, a first line longer than a piece, rows that are no contacts.
std::vector<std::string> texts() {
    return {
        gbk("姓名,手机\r\n张三,13800138000\r\n李四,13900139000\r\n"),
        gbk("张三,\"138\r\n00138000\"\r\n\"李\"\"四\",13900139000\r\n\"王五\",139001\"39000\"x\r\n"),
        gbk("姓名,手机\r\n\"未闭合,13800138000\r\n李四,13900139000\r\n"),
        gbk("\r\n  \r\n姓名\t手机\t备注\r张三\t13800138000\t朋友\r李四\t13900139000\t\r"),
        gbk("姓名,手机\n张三\n\n,\n李四,13900139000,多余\n王五,1390013900a"),
        std::string(300, ' ') + gbk("姓名,手机,邮箱,公司\r\n张三,13800138000,a@b.c,某公司\r\n"),
        gbk("姓名,手机\r\n\x81\x30张三,13800138000\r\n\x95\x5C,13900139000\r\n"),
        manyRows(gbk("编号,姓名,手机\r\n"), 0) + manyRows("", 250),
        manyRows(gbk("姓名,手机\r\n"), 450),
    };
}

TEST(CsvPieces, ReadAsTheWholeFileReads) {
    ScratchFolder scratch("csv-pieces");
    std::size_t n = 0;
    for (const std::string& text : texts()) {
        SCOPED_TRACE("text " + std::to_string(n++));
        const auto path = scratch / "in.csv";
        ASSERT_TRUE(quenlo::file_io::writeFileAtomically(path, text));
        ASSERT_TRUE(quenlo::isCodePageText(text, true));
        const Read whole = readWhole(text);
        ASSERT_FALSE(whole.contacts.empty() && whole.cards.empty() && whole.problems.empty());
        for (const std::size_t step : {1, 2, 3, 7, 64, 1000, 1 << 20}) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Read pieces = readInPieces(path, step);
            EXPECT_EQ(pieces.contacts, whole.contacts);
            EXPECT_EQ(pieces.cards, whole.cards);
            EXPECT_EQ(pieces.problems, whole.problems);
            EXPECT_EQ(pieces.answer.header, whole.answer.header);
            EXPECT_EQ(pieces.answer.columns.number, whole.answer.columns.number);
            EXPECT_EQ(pieces.answer.columns.firstLine, whole.answer.columns.firstLine);
        }
    }
}

// Only text that is surely code page 936 from its first bytes is read in pieces; the rest is read
// whole, where its encoding is decided on all of it.
TEST(CsvPieces, OnlyCodePageTextIsReadInPieces) {
    const std::string ascii(100, 'a');
    struct Case {
        std::string front;
        bool whole;
        bool pieces;
    };
    const Case cases[] = {
        {gbk("张三,13800138000\r\n"), false, true},
        {gbk("张三,13800138000\r\n李"), false, true},
        {ascii + "\r\n" + gbk("张三"), false, false},  // UTF-8 may still come: the bytes cut off do not count
        {ascii + "\r\n", false, false},                // so far as UTF-8 as code page 936
        {ascii + "\r\n", true, true},
        {"\xE5\xBC\xA0\xE4\xB8\x89,1\r\n", false, false},    // UTF-8
        {"\xEF\xBB\xBF" + gbk("张三,1\r\n"), false, false},  // a UTF-8 mark, even on code page 936 text
        {std::string{'\xFF', '\xFE', 'a', '\0', ',', '\0', '1', '\0'}, true, false},  // UTF-16
        {"PK\x03\x04" + gbk("张三\r\n"), false, false},                               // a workbook
    };
    for (const Case& c : cases)
        EXPECT_EQ(quenlo::isCodePageText(c.front, c.whole), c.pieces) << quenlo::codepage::gbkToUtf8(c.front);
}

}  // namespace
