// Export split into numbered files from the save dialog: whole records in each, all files or none,
// the size remembered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/settings.h"
#include "app/split_export.h"
#include "app/window_fixture.h"
#include "formats/vcard.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;

// Each record gets its own number, so records compare unequal and a misplaced one shows in a
// failure; records end in CRLF as the exported code does.
std::string record(int i) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:" + std::to_string(13800000000LL + i) +
           "\r\nEND:VCARD\r\n";
}

// Parts begin at each BEGIN:VCARD line, matched in any letter case and with either line ending,
// and perFile records go in one part; the parts joined must equal the input. With five records at
// 2 per file, the parts hold 2, 2 and 1 records. Text before the first record joins the first
// part, and input with no record comes back as a single part.
TEST(SplitRecords, GroupsWholeRecordsAndKeepsEveryByte) {
    const std::string five = record(1) + record(2) + record(3) + record(4) + record(5);
    const struct {
        const char* what;
        std::string code;
        std::size_t perFile;
        std::vector<std::string> parts;
    } cases[] = {
        {"two per file", five, 2, {record(1) + record(2), record(3) + record(4), record(5)}},
        {"all in one", five, 10, {five}},
        {"one per file", record(1) + record(2), 1, {record(1), record(2)}},
        {"text before the first record goes with it",
         "note\r\n" + record(1) + record(2),
         1,
         {"note\r\n" + record(1), record(2)}},
        {"lower case and LF line ends",
         "begin:vcard\nEND:VCARD\nbegin:vcard\nEND:VCARD\n",
         1,
         {"begin:vcard\nEND:VCARD\n", "begin:vcard\nEND:VCARD\n"}},
        {"no record at all", "just text", 3, {"just text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(splitRecords(c.code, c.perFile), c.parts);
    }
}

// The part number goes before the last extension only and is padded with zeros to three digits;
// longer numbers keep all their digits, so 12 gives -012 and 1234 gives -1234.
TEST(SplitRecords, PartNamesHaveAtLeastThreeDigits) {
    EXPECT_EQ(partName("/d/通讯录.vcf", 1), fs::path("/d/通讯录-001.vcf"));
    EXPECT_EQ(partName("/d/a.b.vcf", 12), fs::path("/d/a.b-012.vcf"));
    EXPECT_EQ(partName("/d/a.vcf", 1234), fs::path("/d/a-1234.vcf"));
}

class SplitExport : public testing::ScratchWindowTest {};

// Each export shows two boxes: the save dialog first, then the result message.
TEST_F(SplitExport, TheSaveDialogOffersItOffAndWritesWholeNumberedFiles) {
    MainWindow window;
    std::string code;
    for (int i = 0; i < 5; ++i)
        code += record(i);
    window.编辑框_vcf代码区->setText(code);

    // Off by default: one file, as always.
    ui::testing::setNextFile(folder_ / "one.vcf");
    window.按钮_导出VCF->click();
    // Entry 0 is the save dialog, which carries the split choice: offered, off, and 1000 per file
    // when no size is remembered.
    ASSERT_EQ(ui::testing::shownDialogs().size(), 2u);
    EXPECT_TRUE(ui::testing::shownDialogs()[0].splitOffered);
    EXPECT_FALSE(ui::testing::shownDialogs()[0].split.on);
    EXPECT_EQ(ui::testing::shownDialogs()[0].split.perFile, 1000);
    EXPECT_EQ(file_io::readFile(folder_ / "one.vcf").value_or(""), code);

    ui::testing::clearShownDialogs();
    ui::testing::setNextFile(folder_ / "list.vcf");
    // Two per file over five records gives 2, 2 and 1 records, hence three parts and the count 3
    // in the message.
    ui::testing::setNextSplit({.on = true, .perFile = 2});
    window.按钮_导出VCF->click();

    ASSERT_EQ(ui::testing::shownDialogs().size(), 2u);
    EXPECT_EQ(codepage::gbkToUtf8(ui::testing::shownDialogs()[1].text), "保存成功！\n共 3 个文件");
    EXPECT_EQ(file_io::readFile(folder_ / "list-001.vcf").value_or(""), record(0) + record(1));
    EXPECT_EQ(file_io::readFile(folder_ / "list-002.vcf").value_or(""), record(2) + record(3));
    EXPECT_EQ(file_io::readFile(folder_ / "list-003.vcf").value_or(""), record(4));
    // With splitting on, only numbered parts are written and never the chosen name itself.
    EXPECT_FALSE(fs::exists(folder_ / "list.vcf"));
    EXPECT_EQ(settings::splitSize(), 2) << "the size is remembered";

    // A later dialog starts from the remembered size, the choice itself off again.
    ui::testing::clearShownDialogs();
    // No file is scripted for this dialog; only its starting state is checked.
    window.按钮_导出VCF->click();
    EXPECT_EQ(ui::testing::shownDialogs()[0].split.perFile, 2);
    EXPECT_FALSE(ui::testing::shownDialogs()[0].split.on);
}

// Once the new parts are in place, the parts of an earlier, longer export past the new last one go,
// as the batch converter's split does; files that are no part (another number form, a folder, the
// unsplit file) stay.
TEST_F(SplitExport, OlderPartsPastTheNewLastOneAreRemoved) {
    // Parts 003 and 004 lie past the new last part 002 and are removed. 0005 has four digits and x
    // has no number, so neither is a part name. 001 is overwritten, and list.vcf keeps its old
    // content.
    for (const char* name :
         {"list-001.vcf", "list-003.vcf", "list-004.vcf", "list-0005.vcf", "list-x.vcf", "list.vcf"})
        ASSERT_TRUE(file_io::writeFileAtomically(folder_ / name, "older"));
    // A folder with a part's name must survive the cleanup.
    fs::create_directory(folder_ / "list-006.vcf");
    MainWindow window;
    window.编辑框_vcf代码区->setText(record(0) + record(1) + record(2));
    ui::testing::setNextFile(folder_ / "list.vcf");
    ui::testing::setNextSplit({.on = true, .perFile = 2});
    window.按钮_导出VCF->click();

    ASSERT_EQ(ui::testing::shownDialogs().size(), 2u);
    // Three records at two per file make two parts.
    EXPECT_EQ(codepage::gbkToUtf8(ui::testing::shownDialogs()[1].text), "保存成功！\n共 2 个文件");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The names are sorted because directory_iterator yields entries in no fixed order.
    EXPECT_EQ(names, (std::vector<std::string>{"list-0005.vcf", "list-001.vcf", "list-002.vcf",
                                               "list-006.vcf", "list-x.vcf", "list.vcf"}));
    EXPECT_EQ(file_io::readFile(folder_ / "list-001.vcf").value_or(""), record(0) + record(1));
    EXPECT_EQ(file_io::readFile(folder_ / "list-002.vcf").value_or(""), record(2));
    EXPECT_EQ(file_io::readFile(folder_ / "list.vcf").value_or(""), "older");
}

// Older parts that could not be removed are named after the count, so the user knows the folder
// holds more than this export.
TEST(SplitSavedDetail, NamesTheOlderPartsLeft) {
    const struct {
        std::vector<fs::path> left;
        std::string detail;
    } cases[] = {
        {{}, "共 3 个文件"},
        {{"/d/l-004.vcf"}, "共 3 个文件\n之前导出的 l-004.vcf 未能删除"},
        {{"/d/l-007.vcf", "/d/l-005.vcf", "/d/l-004.vcf"},
         "共 3 个文件\n之前导出的 l-004.vcf 至 l-007.vcf 共 3 个文件未能删除"},
    };
    // The paths in the last case are out of order, yet the detail names the lowest and highest
    // part and how many were left.
    for (const auto& c : cases)
        EXPECT_EQ(codepage::gbkToUtf8(splitSavedDetail(3, c.left)), c.detail);
}

TEST_F(SplitExport, AFailedPartLeavesNoneOfTheNewFiles) {
    MainWindow window;
    window.编辑框_vcf代码区->setText(record(0) + record(1) + record(2));
    // The first write fails, so the export reports the failure message below and leaves the folder
    // empty: it holds neither a part nor the unsplit file.
    file_io::testing::failNextWrites(1);
    ui::testing::setNextFile(folder_ / "list.vcf");
    ui::testing::setNextSplit({.on = true, .perFile = 1});
    window.按钮_导出VCF->click();
    ASSERT_EQ(ui::testing::shownDialogs().size(), 2u);
    EXPECT_EQ(codepage::gbkToUtf8(ui::testing::shownDialogs()[1].text), "保存失败！\n磁盘空间不足");
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace quenlo::app
