// A vCard file cut into pieces through a buffer smaller than its records, each piece read on its own
// and the pieces put in order, reads as it does whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"
#include "platform/file_io.h"
#include "test_paths.h"

using quenlo::Contact;
using quenlo::ReadProblem;
using quenlo::VcfPiece;

namespace {

struct Read {
    std::vector<Contact> contacts;
    std::vector<ReadProblem> problems;
};

Read readWhole(const std::string& text) {
    Read r;
    quenlo::readVcfCode(
        text, [&](const Contact& c) { r.contacts.push_back(c); }, r.problems);
    return r;
}

// As the converter reads a long file on several threads: `step` more bytes at a time after what was
// not used, cut where a later record begins, every piece read on its own (the last first, to show
// that none waits for another), then put in order.
Read readSideBySide(const std::string& text, std::size_t step) {
    std::vector<std::unique_ptr<VcfPiece>> pieces;
    std::string pending;
    for (std::size_t at = 0; at < text.size(); at += step) {
        pending += text.substr(at, step);
        const bool last = at + step >= text.size();
        const std::size_t used = last ? pending.size() : VcfPiece::wholeRecordsIn(pending);
        if (used == 0) continue;
        pieces.push_back(std::make_unique<VcfPiece>());
        pieces.back()->text() = pending.substr(0, used);
        pending.erase(0, used);
    }
    for (std::size_t i = pieces.size(); i-- > 0;)
        pieces[i]->read(i == 0);
    Read r;
    quenlo::VcfPiecesInOrder inOrder([&](const Contact& c) { r.contacts.push_back(c); }, r.problems);
    for (const auto& piece : pieces)
        inOrder.add(*piece);
    inOrder.finish();
    return r;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Files of every kind the reader meets, with the boundaries a cut could get wrong.
std::vector<std::string> texts() {
    const std::string mark(kByteOrderMark);
    std::vector<std::string> list = {
        "",
        mark + "BEGIN:VCARD\r\nN:A\r\nTEL:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n",
        // A byte-order mark is only one at the start of the file.
        mark + "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n" + mark + "BEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n",
        // A soft break before a BEGIN line does not swallow it; before a BEGIN look-alike it does.
        "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=E4=B8=\r\nBEGIN:VCARD\r\nN:B\r\nTEL:2\r\nEND:VCARD\r\n",
        std::string("BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=E4=B8=\r\nBEGIN:VCARDS\r\nEND:VCARD\r\n") +
            "BEGIN:VCARD\r\nN:C\r\nEND:VCARD\r\n",
        // A folded line that looks like a BEGIN line, lower case, lone CR and LF, CR CR LF.
        "BEGIN:VCARD\r\nNOTE:x\r\n BEGIN:VCARD\r\nN:D\r\nEND:VCARD\r\n",
        "begin:vcard\rn:E\rtel:3\rend:vcard\rbegin:vcard\nn:F\nend:vcard\n  BEGIN:VCARD  \nN:G\nEND:VCARD",
        std::string("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:H\r\r\nTEL:4\r\r\nEND:VCARD\r\r\n") +
            "BEGIN:VCARD\r\r\nFN:I\r\r\nEND:VCARD\r\r\n",
        // A base64 block, an agent's card, text outside records, a record never closed.
        std::string("BEGIN:VCARD\r\nN:J\r\nPHOTO;ENCODING=BASE64:AAAA\r\nBBBB\r\n\r\nTEL:5\r\nAGENT:\r\n") +
            "BEGIN:VCARD\r\nN:K\r\nEND:VCARD\r\nEND:VCARD\r\nstray\r\n" +
            "BEGIN:VCARD\r\nN:L\r\nBEGIN:VCARD\r\nN:M\r\n",
    };
    for (const char* folder : {"/fuzz-corpus/vcard", "/cards", "/vcard"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(QUENLO_TEST_DATA_DIR) + folder))
            if (entry.path().extension() == ".vcf" || std::string(folder).starts_with("/fuzz"))
                list.push_back(quenlo::file_io::readFile(entry.path()).value());
    return list;
}

TEST(VcfPiece, ReadAsTheWholeFileReads) {
    std::size_t n = 0;
    for (const std::string& text : texts()) {
        SCOPED_TRACE("text " + std::to_string(n++));
        const Read whole = readWhole(text);
        for (const std::size_t step : {1, 2, 3, 7, 64, 1000}) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Read sideBySide = readSideBySide(text, step);
            EXPECT_EQ(sideBySide.contacts, whole.contacts);
            EXPECT_EQ(sideBySide.problems, whole.problems);
        }
    }
}

TEST(VcfPiece, CutWhereALaterRecordBeginsOnALineOfItsOwn) {
    struct Case {
        std::string text;
        std::size_t cut;
    };
    const Case cases[] = {
        {"BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:B", 29},
        {"BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r", 29},
        {"BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nBEGIN:VCARD", 0},  // the line may go on: BEGIN:VCARDS
        {"BEGIN:VCARD\r\nN:A\r\n", 0},                          // the first record is no later one
        {"N:A\nbegin:vcard \nN:B\nBEGIN:VCARD\n", 21},
        {"N:A\nbegin:vcard \nN:B\nBEGIN:VCARD", 4},
        {"N:A\n BEGIN:VCARD\nBEGIN:VCARDX\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VcfPiece::wholeRecordsIn(c.text), c.cut) << c.text;
}

}  // namespace
