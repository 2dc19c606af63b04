// After a conversion that succeeded: what of the source's text could not be read as it stood (a
// file whose UTF-8 mark was wrong, bytes that had to be replaced), told in one more box, so that no
// name turns into replacement characters without a word.
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

constexpr std::size_t kLinesListed = 10;

std::string unreadableTextReport(const std::vector<ReadProblem>& problems) {
    std::string text;
    std::vector<std::size_t> lines;
    for (const ReadProblem& p : problems) {
        if (p.kind == ReadProblem::Kind::NotUtf8)
            text += "此文件标为UTF-8编码，实为GBK编码，已按GBK读取。\r\n";
        if (p.kind == ReadProblem::Kind::InvalidBytes) lines.push_back(p.line);
    }
    if (lines.empty()) return text;
    text += "有 " + std::to_string(lines.size()) + " 行含有无法识别的字符，这些字符已被替换：\r\n";
    for (std::size_t i = 0; i < lines.size() && i < kLinesListed; ++i)
        text += (i == 0 ? "第 " : "、") + std::to_string(lines[i]);
    text += " 行";
    if (lines.size() > kLinesListed) text += "……另有 " + std::to_string(lines.size() - kLinesListed) + " 行";
    return text;
}

}  // namespace

void MainWindow::reportUnreadableText(const std::vector<ReadProblem>& problems) {
    std::string text = unreadableTextReport(problems);
    if (text.empty()) return;
    while (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    window_.showMessage(codepage::utf8ToGbk("提示"), codepage::utf8ToGbk(text), ui::MessageIcon::Warning,
                        ui::MessageButtons::Ok);
}

}  // namespace quenlo::app
