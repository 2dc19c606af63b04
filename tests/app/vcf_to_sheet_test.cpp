// VCF转CSV into the three kinds of target, the kind remembered, and several .vcf files at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "formats/card.h"
#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"
#include "test_paths.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using ui::testing::DialogKind;

// Source vCard files; every output goes to the scratch folder instead.
const fs::path kCards = fs::path(QUENLO_TEST_DATA_DIR) / "cards";
// These are the card counts of android21.vcf and iphone30.vcf. Merged outputs are checked against
// their sum, 4 + 3 = 7.
constexpr std::size_t kAndroidCards = 4;
constexpr std::size_t kIphoneCards = 3;

// A missing or unreadable file reads as empty text, so a comparison fails instead of the test
// stopping.
std::string bytesOf(const fs::path& file) {
    return file_io::readFile(file).value_or("");
}

// The messages shown, as UTF-8 text; file dialogs as "open", "save".
std::vector<std::string> shown() {
    std::vector<std::string> lines;
    for (const auto& d : ui::testing::shownDialogs())
        lines.push_back(d.kind == DialogKind::Message    ? codepage::gbkToUtf8(d.text)
                        : d.kind == DialogKind::OpenFile ? "open"
                                                         : "save");
    return lines;
}

// The cards a written sheet or CSV file reads back as, by the reader of CSV转VCF.
std::vector<Card> readBack(const fs::path& file) {
    std::vector<Card> cards;
    std::vector<ReadProblem> problems;
    // Rows read as plain contacts are turned into cards, so both kinds of file compare as cards;
    // read problems are collected and ignored.
    readCsvContactsAndCards(
        bytesOf(file), [&](const Contact& c) { cards.push_back(cardOf(c)); },
        [&](const Card& c) { cards.push_back(c); }, problems);
    return cards;
}

// The window is a member, so it is made after the fixture's constructor has cleared the stored
// settings.
class VcfToSheet : public testing::ScratchWindowTest {
  protected:
    MainWindow window_;
};

TEST_F(VcfToSheet, TheSaveDialogOffersTheSheetAndEveryFieldAfterTheContactFile) {
    // Scripted files are handed out in order: the first answers the open dialog, the second the
    // save dialog.
    ui::testing::setNextFile(kCards / "android21.vcf");
    ui::testing::setNextFile(folder_ / "plain.csv");
    window_.按钮_VCF转CSV->click();

    const auto& dialogs = ui::testing::shownDialogs();
    // The three boxes are the open dialog, the save dialog and the result message. The save
    // dialog's text is its filter list, filter 0 is chosen at first, and the suggested name is the
    // source's stem with .csv.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(codepage::gbkToUtf8(dialogs[1].text),
              "CSV文件(*.csv)|*.csv|Excel表格(*.xlsx)|*.xlsx|CSV文件，全部字段(UTF-8)(*.csv)|*.csv");
    EXPECT_EQ(dialogs[1].filter, 0u);
    EXPECT_EQ(dialogs[1].suggestedName, "android21.csv");
    // The contact file is what it always was.
    EXPECT_EQ(bytesOf(folder_ / "plain.csv"), convertVcfToCsv(bytesOf(kCards / "android21.vcf")).text);
}

TEST_F(VcfToSheet, TheSheetHoldsEveryFieldAndItsKindIsRemembered) {
    ui::testing::setNextFile(kCards / "android21.vcf");
    // Filter 1 picks the sheet, and its extension is added to the name typed.
    ui::testing::setNextFilter(1);
    ui::testing::setNextFile(folder_ / "phone");  // typed without an extension
    window_.按钮_VCF转CSV->click();

    EXPECT_EQ(shown(), (std::vector<std::string>{"open", "save", "转换成功！"}));
    const fs::path sheet = folder_ / "phone.xlsx";
    // An .xlsx file is a ZIP archive, which begins with the bytes PK.
    EXPECT_EQ(bytesOf(sheet).substr(0, 2), "PK");
    std::vector<Card> expected;
    std::vector<ReadProblem> problems;
    readVcfCards(
        bytesOf(kCards / "android21.vcf"), [&](const Card& c) { expected.push_back(c); }, problems);
    // The sheet must read back as exactly the cards read from the source.
    EXPECT_EQ(readBack(sheet), expected);

    // The next conversion starts with the sheet, under the source's name.
    ui::testing::scriptDialogs();
    ui::testing::setNextFile(kCards / "iphone30.vcf");
    window_.按钮_VCF转CSV->click();
    ASSERT_EQ(ui::testing::shownDialogs().size(), 2u);
    EXPECT_EQ(ui::testing::shownDialogs()[1].filter, 1u);
    EXPECT_EQ(ui::testing::shownDialogs()[1].suggestedName, "iphone30.xlsx");
}

TEST_F(VcfToSheet, EveryFieldAsCsvInUtf8) {
    ui::testing::setNextFile(kCards / "iphone30.vcf");
    // Filter 2 is the UTF-8 CSV with every field.
    ui::testing::setNextFilter(2);
    ui::testing::setNextFile(folder_ / "all.csv");
    window_.按钮_VCF转CSV->click();

    const std::string csv = bytesOf(folder_ / "all.csv");
    // It opens with the UTF-8 byte order mark and a quoted header row.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF\"姓名\",\"手机\",\"手机2\",\"住宅电话\"")) << csv.substr(0, 80);
    const std::vector<Card> cards = readBack(folder_ / "all.csv");
    ASSERT_EQ(cards.size(), kIphoneCards);
    // The reader yields GBK text, hence gbk() around the expected value.
    EXPECT_EQ(cards[0].title, gbk("高级工程师"));
    EXPECT_EQ(cards[0].phones.size(), 6u);
    EXPECT_EQ(cards[1].birthday, "--05-06");
}

TEST_F(VcfToSheet, SeveralFilesBecomeOneAndSharedCardsAreWrittenOnce) {
    // android21.vcf comes twice, so all 4 of its cards are shared and written once. That gives 7
    // cards, matching the 4 in the second message.
    ui::testing::setNextFiles({kCards / "android21.vcf", kCards / "iphone30.vcf", kCards / "android21.vcf"});
    ui::testing::setNextFilter(2);
    ui::testing::setNextFile(folder_ / "merged.csv");
    window_.按钮_VCF转CSV->click();

    EXPECT_EQ(shown(), (std::vector<std::string>{"open", "save", "转换成功！",
                                                 "有 4 个联系人在多个文件中出现，已合并，只写入一次。"}));
    const std::vector<Card> cards = readBack(folder_ / "merged.csv");
    // Cards keep the order of the files: the first iphone30 card follows the four from android21.
    ASSERT_EQ(cards.size(), kAndroidCards + kIphoneCards);
    EXPECT_EQ(cards[0].name, gbk("王五"));
    EXPECT_EQ(cards[kAndroidCards].name, gbk("赵六"));
}

TEST_F(VcfToSheet, SeveralVcfFilesOpenedOrDroppedAreConvertedTogether) {
    ui::testing::setNextFile(folder_ / "both.csv");
    // Opening files this way skips the open dialog and uses filter 0, so the result is the plain
    // contact CSV that parseCsvFile reads.
    window_.openFiles({kCards / "android21.vcf", kCards / "iphone30.vcf"});

    EXPECT_EQ(shown(), (std::vector<std::string>{"save", "转换成功！"}));
    const std::vector<Contact> contacts = parseCsvFile(bytesOf(folder_ / "both.csv")).contacts;
    ASSERT_EQ(contacts.size(), kAndroidCards + kIphoneCards);
    EXPECT_EQ(contacts[0], (Contact{gbk("王五"), "+86 139 1234 5678"}));
    EXPECT_EQ(contacts.back(), (Contact{gbk("小明"), "15800001234"}));
}

TEST_F(VcfToSheet, AFileThatCannotBeReadFailsBeforeAnythingIsAsked) {
    ui::testing::setNextFiles({kCards / "android21.vcf", folder_ / "missing.vcf"});
    window_.按钮_VCF转CSV->click();
    // The missing file stops the conversion after the open dialog, before any save dialog.
    EXPECT_EQ(shown(), (std::vector<std::string>{"open", "转换失败！"}));
}

}  // namespace
}  // namespace quenlo::app
