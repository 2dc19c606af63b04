// Long box texts read by work off the window's thread, and laid out for the box so that taking
// them costs the window no stall.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextDocument>

#include <string>
#include <vector>

#include "gbk.h"
#include "platform/codepage.h"
#include "platform/ui/background_work.h"
#include "platform/ui/box_reader.h"
#include "platform/ui/ui.h"
#include "qt_application.h"

namespace quenlo::ui {
namespace {

class LongBox : public ::testing::Test {
  protected:
    void SetUp() override {
        window.build(std::vector<ControlSpec>{{"编辑框", Kind::MultiLineEditBox, "", {0, 0, 200, 100}, ""}});
        window.show();
    }
    EditBox& box() { return window.control<EditBox>("编辑框"); }
    QTextDocument* document() { return static_cast<QPlainTextEdit*>(box().widget())->document(); }

    Window window;
};

std::string manyLines(int lines, const std::string& line) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += line + std::to_string(i) + "\r\n";
    return text;
}

std::string blankLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "\r\n";
    return text;
}

struct ReadCase {
    const char* what;
    std::string text;
};

// The work reads a long box in pieces of paragraphs and characters (a shorter one whole); no piece
// may cut a character or a line break, or lose the text's last line.
TEST_F(LongBox, WorkOffTheWindowsThreadReadsWhatTheBoxHolds) {
    const ReadCase cases[] = {
        {"empty", ""},
        {"one line without a break", gbk("张三")},
        {"characters the code page lacks, as GB18030", gbk("𠮷田\r\n€\r\n")},
        {"thousands of paragraphs, then one line longer than any piece, past what is copied whole",
         manyLines(2500, gbk("𠮷田 张三 ")) + std::string(std::size_t{1} << 22, 'x') + gbk("𠮷") +
             "\r\nlast"},
        {"one long line copied whole", std::string(300'000, 'x') + gbk("𠮷")},
        {"blank lines only", blankLines(3000)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        box().setText(c.text);
        const std::string shown = box().text();
        const BoxReader reader(box());
        std::string gbkRead, utf8Read;
        ASSERT_EQ(runInBackground(window, "",
                                  [&](WorkProgress&) {
                                      gbkRead = reader.gbk();
                                      utf8Read = reader.utf8();
                                  }),
                  WorkEnd::Done);
        EXPECT_TRUE(gbkRead == shown) << gbkRead.size() << " bytes read, " << shown.size() << " shown";
        EXPECT_TRUE(utf8Read == codepage::gbkToUtf8(shown));
        // On the window's thread itself, the box is read at once.
        EXPECT_TRUE(reader.gbk() == shown);
    }
}

// Past 100,000 records a few share a paragraph (here three, the last one or two alone), so the box
// takes the text at once; the text it gives back is the same.
TEST_F(LongBox, AVeryLongTextKeepsAFewRecordsToAParagraph) {
    const std::string record = "END:VCARD\r\n";
    struct Count {
        int records;
        int paragraphs;  // the empty last one included
    };
    for (const Count c : {Count{100'000, 100'001}, Count{200'001, 66'668}, Count{200'002, 66'669}}) {
        SCOPED_TRACE(c.records);
        std::string text;
        text.reserve(record.size() * static_cast<std::size_t>(c.records));
        for (int i = 0; i < c.records; ++i)
            text += record;
        const TextPreparer preparer(box(), "END:VCARD");
        box().setPreparedText(preparer.prepare(text));
        EXPECT_EQ(document()->blockCount(), c.paragraphs);
        EXPECT_TRUE(box().text() == text);
    }
}

}  // namespace
}  // namespace quenlo::ui
