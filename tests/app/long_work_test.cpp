// Long work runs off the window's thread: the window keeps taking its timers, a progress box with
// 取消 shows, and 取消 leaves everything as it was. Sources that would block or flood the window are
// refused with a reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/ui/background_work.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;

using testing::shownTexts;

QProgressDialog* progressBox() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(top); box && box->isVisible()) return box;
    return nullptr;
}

class LongWork : public testing::ScratchWindowTest {
  protected:
    void SetUp() override {
        ScratchWindowTest::SetUp();
        ui::testing::setProgressDelay(0);
        window_.window().show();
    }
    void TearDown() override {
        ui::testing::setProgressDelay(-1);
        ScratchWindowTest::TearDown();
    }

    MainWindow window_;
};

TEST_F(LongWork, CancellingALongGenerationLeavesEveryBoxAsItWas) {
    std::string names, numbers;
    for (int i = 0; i < 50'000; ++i) {
        names += "N" + std::to_string(i) + "\r\n";
        numbers += std::to_string(13800000000LL + i) + "\r\n";
    }
    window_.编辑框_姓名->setText(names);
    window_.编辑框_手机号->setText(numbers);
    window_.编辑框_vcf代码区->setText("the code of before");
    ui::testing::clearShownDialogs();

    // The window's own timers run while the work does, and the progress box is pressed as soon as it
    // is there.
    int ticks = 0;
    std::string label;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ++ticks;
        if (QProgressDialog* box = progressBox(); box && label.empty()) {
            label = box->labelText().toStdString();
            auto* cancel = box->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text().toStdString(), "取消");
            cancel->click();
        }
    });
    user.start(5);
    window_.按钮_生成VCF->click();
    user.stop();

    EXPECT_NE(label.find("正在生成VCF代码"), std::string::npos) << label;
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), "the code of before");
    EXPECT_EQ(window_.编辑框_姓名->text(), names);
    EXPECT_EQ(window_.编辑框_手机号->text(), numbers);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "no message after 取消";
    EXPECT_EQ(progressBox(), nullptr);
}

TEST_F(LongWork, WorkThatEndsBeforeItsMomentShowsNoProgress) {
    ui::testing::setProgressDelay(-1);
    window_.编辑框_姓名->setText("A");
    window_.编辑框_手机号->setText("13800000001");
    bool seen = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] { seen = seen || progressBox(); });
    user.start(5);
    window_.按钮_生成VCF->click();
    EXPECT_FALSE(seen);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"生成VCF代码成功！"});
}

// The progress box's count of what is done ("已完成 1234" or "已完成 1234 / 5000"), 0 when it shows none.
std::size_t doneIn(const std::string& label) {
    const std::string mark = "已完成 ";
    const std::size_t at = label.find(mark);
    return at == std::string::npos ? 0 : std::stoull(label.substr(at + mark.size()));
}

// Presses 取消 on the first progress box whose text holds `what` and counts something done: the
// conversions count rows and records as they go, not only once they finish. The work waits at its
// first count meanwhile, so that a fast build does not finish before the box is pressed.
class CancelWhenCounting {
  public:
    explicit CancelWhenCounting(std::string what) : what_(std::move(what)) {
        ui::testing::holdWorkAtFirstCount(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QProgressDialog* box = progressBox();
            if (!box || !label_.empty()) return;
            const std::string label = box->labelText().toStdString();
            if (label.find(what_) == std::string::npos || doneIn(label) == 0) return;
            label_ = label;
            box->findChild<QPushButton*>()->click();
        });
        timer_.start(5);
    }
    ~CancelWhenCounting() { ui::testing::holdWorkAtFirstCount(false); }
    CancelWhenCounting(const CancelWhenCounting&) = delete;
    CancelWhenCounting& operator=(const CancelWhenCounting&) = delete;
    const std::string& label() const { return label_; }

  private:
    std::string what_;
    std::string label_;
    QTimer timer_;
};

constexpr std::size_t kManyContacts = 200'000;

std::string manyVcfRecords() {
    std::string vcf;
    for (std::size_t i = 0; i < kManyContacts; ++i)
        vcf += "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;N" + std::to_string(i) +
               ";;;\r\nTEL;CELL:" + std::to_string(13800000000LL + i) + "\r\nEND:VCARD\r\n";
    return vcf;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// 取消 while CSV转VCF reads the rows: the code box keeps its text and nothing is told.
TEST_F(LongWork, CancellingCsvToVcfWhileItReadsKeepsTheCodeBox) {
    std::string csv = "Name, Phone Number\r\n";
    for (std::size_t i = 0; i < kManyContacts; ++i)
        csv += "N" + std::to_string(i) + "," + std::to_string(13800000000LL + i) + "\r\n";
    const fs::path source = folder_ / "many.csv";
    ASSERT_TRUE(file_io::writeFileAtomically(source, csv));
    window_.编辑框_vcf代码区->setText("the code of before");
    ui::testing::clearShownDialogs();

    CancelWhenCounting user("正在转换CSV文件");
    window_.openFiles({source});

    EXPECT_GT(doneIn(user.label()), 0u) << user.label();
    EXPECT_LT(doneIn(user.label()), kManyContacts) << "stopped while the rows were read";
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), "the code of before");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(progressBox(), nullptr);
}

// VCF转CSV reads and saves off the window's thread. 取消 while the records are read asks nothing;
// 取消 while the file is made leaves the file that was there, and no temporary file beside it.
TEST_F(LongWork, CancellingVcfToCsvLeavesEveryFileAsItWas) {
    const fs::path source = folder_ / "many.vcf";
    ASSERT_TRUE(file_io::writeFileAtomically(source, manyVcfRecords()));
    const fs::path target = folder_ / "many.csv";
    ASSERT_TRUE(file_io::writeFileAtomically(target, "the file of before"));

    struct Case {
        const char* what;
        std::vector<std::string> dialogs;
    };
    const Case cases[] = {
        {"正在读取VCF文件", {"file dialog"}},
        {"正在转换VCF文件", {"file dialog", "file dialog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::testing::scriptDialogs();  // a file queued for a dialog never shown goes too
        ui::testing::setNextFile(source);
        ui::testing::setNextFile(target);
        CancelWhenCounting user(c.what);
        window_.按钮_VCF转CSV->click();

        EXPECT_GT(doneIn(user.label()), 0u) << user.label();
        EXPECT_LT(doneIn(user.label()), kManyContacts) << user.label();
        EXPECT_EQ(shownTexts(), c.dialogs);
        EXPECT_EQ(file_io::readFile(target).value_or(""), "the file of before");
        EXPECT_EQ(filesIn(folder_), (std::vector<std::string>{"many.csv", "many.vcf"}));
        EXPECT_EQ(progressBox(), nullptr);
    }
}

// A pipe would keep the reading thread waiting for a writer forever, and a file past 1 GiB is no
// contact list; both fail at once with the reason, and nothing changes.
TEST_F(LongWork, SourcesThatWouldBlockOrFloodTheWindowAreRefusedWithAReason) {
    const fs::path fifo = folder_ / "list.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = folder_ / "huge.csv";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), (off_t{1} << 30) + 1), 0);  // sparse: no disk used
        std::fclose(f);
    }
    window_.编辑框_vcf代码区->setText("kept");
    ui::testing::clearShownDialogs();

    window_.openFiles({fifo});
    window_.openFiles({huge});
    ui::testing::setNextFile(huge);
    window_.按钮_VCF转CSV->click();

    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"转换失败！\n这不是普通文件",
                                        "转换失败！\n文件超过1GB，不像是通讯录，没有读取", "file dialog",
                                        "转换失败！\n文件超过1GB，不像是通讯录，没有读取"}));
    EXPECT_EQ(window_.编辑框_vcf代码区->text(), "kept");
}

}  // namespace
}  // namespace quenlo::app
