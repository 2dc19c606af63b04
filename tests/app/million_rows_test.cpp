// Long lists in the window: the code box keeps each record's lines together, so a million rows
// shown there cost a fraction of what a paragraph per line would, and give back the same bytes.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextDocument>

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "app/window_fixture.h"
#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/vcard.h"
#include "platform/file_io.h"
#include "platform/ui/testing.h"

namespace quenlo::app {
namespace {

namespace fs = std::filesystem;
using testing::widgetNamed;

std::string contactFile(std::size_t rows) {
    std::string csv = "Name, Phone Number\r\n";
    for (std::size_t i = 0; i < rows; ++i)
        csv += "N" + std::to_string(i) + "," + std::to_string(13800000000LL + i) + "\r\n";
    return csv;
}

// The most memory the process has held so far.
std::size_t peakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

class MillionRows : public testing::ScratchWindowTest {
  protected:
    QTextDocument* codeDocument() {
        return qobject_cast<QPlainTextEdit*>(widgetNamed(window_, "编辑框_vcf代码区"))->document();
    }
    MainWindow window_;
};

// Generated and converted records alike: one paragraph each, and the box's text is the records'
// bytes, line breaks included, for every target.
TEST_F(MillionRows, TheCodeBoxKeepsEachRecordAsOneParagraph) {
    const fs::path csv = folder_ / "list.csv";
    ASSERT_TRUE(file_io::writeFileAtomically(csv, contactFile(1000)));
    window_.openFiles({csv});
    const std::string code = window_.编辑框_vcf代码区->text();
    EXPECT_EQ(code, convertCsvToVcf(contactFile(1000)).text);
    // The last record's line break ends a paragraph too, leaving the empty last one.
    EXPECT_EQ(codeDocument()->blockCount(), 1001);

    window_.编辑框_姓名->setText("A\r\nB");
    window_.编辑框_手机号->setText("13800000001\r\n13800000002");
    window_.按钮_生成VCF->click();
    EXPECT_EQ(codeDocument()->blockCount(), 3);
    EXPECT_EQ(window_.编辑框_vcf代码区->text(),
              formatVcfCode(std::vector<Contact>{{"A", "13800000001"}, {"B", "13800000002"}},
                            VcardTarget::Vcard21));
}

// A million rows opened in the window stay under a gibibyte: the figure is the process's own peak,
// which the address sanitizer's shadow and quarantine make meaningless, so this runs in the build
// without it (the release build's tests), and is skipped under the sanitizer.
TEST_F(MillionRows, AMillionRowsShownTakeLessThanAGibibyte) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is measured in the build without the address sanitizer";
#endif
    constexpr std::size_t kRows = 1'000'000;
    const fs::path csv = folder_ / "million.csv";
    ASSERT_TRUE(file_io::writeFileAtomically(csv, contactFile(kRows)));
    window_.window().show();
    const std::size_t before = peakBytes();
    window_.openFiles({csv});
    const std::size_t growth = peakBytes() - before;
    EXPECT_EQ(codeDocument()->blockCount(), static_cast<int>(kRows / 10) + 1);  // ten records a paragraph
    EXPECT_LT(growth, std::size_t{1} << 30) << growth / (1 << 20) << " MiB";
}

}  // namespace
}  // namespace quenlo::app
