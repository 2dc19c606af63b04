// The export target list: what it offers, what each choice makes of 生成VCF代码, CSV转VCF and
// 导出VCF通讯录, and that the choice outlives the window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window_fixture.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using testing::ApplicationEnvironment;
using testing::widgetNamed;

QComboBox* listOf(MainWindow& window) {
    return qobject_cast<QComboBox*>(widgetNamed(window, "组合框_导出格式"));
}

std::string bytesOf(const fs::path& file) {
    return file_io::readFile(file).value_or("<unreadable>");
}

// Each test starts from a config folder without the setting and a scratch folder of its own.
class ExportTarget : public testing::ScratchWindowTest {
  protected:
    // Chooses as the user does: focus on the closed list, arrow keys.
    static void choose(MainWindow& window, int index) {
        QComboBox* list = listOf(window);
        while (list->currentIndex() < index)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > index)
            QTest::keyClick(list, Qt::Key_Up);
    }
};

TEST_F(ExportTarget, OffersTheThreeTargetsWithTheOriginalRecordFirst) {
    MainWindow window;
    QComboBox* list = listOf(window);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"通用/安卓 2.1", "安卓 无生日", "苹果 3.0"}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(window.组合框_导出格式->text(), gbk("导出格式"));
    EXPECT_EQ(list->accessibleName(), QString::fromUtf8("导出格式"));
    EXPECT_EQ(list->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(list->parentWidget(), widgetNamed(window, "分组框5"));
}

struct TargetCase {
    int index;
    VcardTarget target;
};
const TargetCase kTargetCases[] = {
    {0, VcardTarget::Vcard21},
    {1, VcardTarget::Vcard21WithoutBirthday},
    {2, VcardTarget::Vcard30},
};

// Generate puts the target's records into the box as text; export writes the target's bytes, so a
// 3.0 file is the UTF-8 records exactly.
TEST_F(ExportTarget, GenerateAndExportFollowTheChoice) {
    const std::vector<Contact> contacts = {{gbk("张三"), "13800000001"}, {gbk("𠮷田,Ann;x"), "13800000002"}};
    for (const auto& c : kTargetCases) {
        SCOPED_TRACE(c.index);
        MainWindow window;
        choose(window, c.index);
        ASSERT_EQ(window.exportTarget(), c.target);
        window.编辑框_姓名->setText(gbk("张三\r\n𠮷田,Ann;x"));
        window.编辑框_手机号->setText("13800000001\r\n13800000002");

        window.按钮_生成VCF->click();
        const std::string records = formatVcfCode(contacts, c.target);
        const std::string boxText = window.编辑框_vcf代码区->text();
        EXPECT_EQ(codepage::gbkToUtf8(boxText),
                  c.target == VcardTarget::Vcard30 ? records : codepage::gbkToUtf8(records));

        const fs::path file = folder_ / ("contacts-" + std::to_string(c.index) + ".vcf");
        ui::testing::setNextFile(file);
        window.按钮_导出VCF->click();
        EXPECT_EQ(bytesOf(file), records);
        EXPECT_EQ(parseVcfCode(bytesOf(file)).contacts, contacts);
    }
}

TEST_F(ExportTarget, CsvToVcfWritesTheChosenTargetIntoTheBox) {
    const fs::path csv = folder_ / "in.csv";
    ASSERT_TRUE(
        file_io::writeFileAtomically(csv, "Name, Phone Number\r\n" + gbk("李四") + ",13800000003\r\n"));
    MainWindow window;
    choose(window, 2);
    ui::testing::setNextFile(csv);
    window.按钮_CSV转VCF->click();
    EXPECT_EQ(
        codepage::gbkToUtf8(window.编辑框_vcf代码区->text()),
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:李四;;;;\r\nFN:李四\r\nTEL;TYPE=CELL:13800000003\r\nEND:VCARD\r\n");
}

TEST_F(ExportTarget, TheChoiceIsRememberedInTheUsersConfigFolder) {
    {
        MainWindow first;
        choose(first, 1);
    }
    const fs::path stored = ApplicationEnvironment::configFolder() / "quenlo" / "quenlo.conf";
    ASSERT_TRUE(fs::exists(stored));
    EXPECT_NE(bytesOf(stored).find("target=vcard21-nobday"), std::string::npos) << bytesOf(stored);
    {
        MainWindow second;
        EXPECT_EQ(listOf(second)->currentIndex(), 1);
        EXPECT_EQ(second.exportTarget(), VcardTarget::Vcard21WithoutBirthday);
        choose(second, 2);
    }
    MainWindow third;
    EXPECT_EQ(third.exportTarget(), VcardTarget::Vcard30);
}

// A value this version does not know (written by a later one, or by hand) opens with the default.
TEST_F(ExportTarget, AnUnknownStoredValueGivesTheDefault) {
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "quenlo", "quenlo");
        s.setValue("export/target", "vcard40");
    }
    EXPECT_EQ(settings::exportTarget(), VcardTarget::Vcard21);
    MainWindow window;
    EXPECT_EQ(listOf(window)->currentIndex(), 0);
}

}  // namespace
}  // namespace quenlo::app
