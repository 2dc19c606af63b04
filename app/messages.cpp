#include "app/messages.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"

namespace quenlo::app {
namespace {

using ui::MessageButtons;
using ui::MessageIcon;

// Information for what went well, warning for refusals and failures, question for yes or no.
struct MessageRow {
    Message message;
    std::string_view text;  // UTF-8 here; shown in code page 936
    MessageIcon icon;
    MessageButtons buttons;
};

constexpr MessageRow kMessages[] = {
    {Message::VcfCodeGenerated, "生成VCF代码成功！", MessageIcon::Information, MessageButtons::Ok},
    {Message::EnterNamesAndNumbers, "请先输入姓名与手机号码", MessageIcon::Warning, MessageButtons::Ok},
    {Message::CountsMustMatch, "姓名与手机号码数量要保持一致！", MessageIcon::Warning, MessageButtons::Ok},
    {Message::GenerateVcfCodeFirst, "请先生成VCF代码！", MessageIcon::Warning, MessageButtons::Ok},
    {Message::Saved, "保存成功！", MessageIcon::Information, MessageButtons::Ok},
    {Message::SaveFailed, "保存失败！", MessageIcon::Warning, MessageButtons::Ok},
    {Message::RepeatsRemoved, "去重复成功！", MessageIcon::Information, MessageButtons::Ok},
    {Message::ReplaceNamesQuestion, "将生成随机字母替换现有姓名，是否继续？", MessageIcon::Question,
     MessageButtons::YesNo},
    {Message::EnterNumbersFirst, "请确认已输入电话号码", MessageIcon::Warning, MessageButtons::Ok},
    {Message::ConversionSucceeded, "转换成功！", MessageIcon::Information, MessageButtons::Ok},
    {Message::ConversionFailed, "转换失败！", MessageIcon::Warning, MessageButtons::Ok},
    {Message::OneFileAtATime, "一次只能打开一个文件，已打开第一个文件。", MessageIcon::Information,
     MessageButtons::Ok},
    {Message::ReadFailed, "读取文件失败！", MessageIcon::Warning, MessageButtons::Ok},
    {Message::QuitWithUnsavedWork, "有尚未导出的内容，确定退出吗？", MessageIcon::Question,
     MessageButtons::YesNo},
};

constexpr std::string_view kTitle = "提示";

// Why a save failed, in the user's words: the causes a user can act on have their own line.
struct SaveFailureReason {
    int error;
    std::string_view text;  // UTF-8 here
};

constexpr SaveFailureReason kSaveFailureReasons[] = {
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "超出磁盘配额"},
    {EACCES, "没有写入此位置的权限"},
    {EPERM, "没有写入此位置的权限"},
    {EROFS, "磁盘为只读"},
    {ENOENT, "文件夹不存在"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "目标是一个文件夹"},
    {file_io::kNotRegularFile, "目标不是普通文件"},
    {ENAMETOOLONG, "文件名太长"},
    {ELOOP, "链接层次太多"},
    {EFBIG, "文件太大"},
    {EIO, "磁盘读写错误"},
};

// Why a source could not be read; other failures keep the plain message.
constexpr SaveFailureReason kReadFailureReasons[] = {
    {file_io::kTooLarge, "文件超过1GB，不像是通讯录，没有读取"},
    {file_io::kNotRegularFile, "这不是普通文件"},
    {file_io::kForeignLink, "这是别的用户放在共享文件夹中的链接，没有打开"},
    {ENOMEM, "内存不足"},
};

std::string saveFailureReason(int error) {
    for (const SaveFailureReason& reason : kSaveFailureReasons)
        if (reason.error == error) return std::string(reason.text);
    return "系统错误 " + std::to_string(error);
}

constexpr std::size_t kUnreadableLinesListed = 10;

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
    for (std::size_t i = 0; i < lines.size() && i < kUnreadableLinesListed; ++i)
        text += (i == 0 ? "第 " : "、") + std::to_string(lines[i]);
    text += " 行";
    if (lines.size() > kUnreadableLinesListed)
        text += "……另有 " + std::to_string(lines.size() - kUnreadableLinesListed) + " 行";
    return text;
}

const MessageRow& rowOf(Message message) {
    for (const MessageRow& row : kMessages)
        if (row.message == message) return row;
    throw std::logic_error("a message without its text");
}

}  // namespace

ui::MessageAnswer tell(ui::Window& window, Message message) {
    const MessageRow& row = rowOf(message);
    return window.showMessage(codepage::utf8ToGbk(kTitle), codepage::utf8ToGbk(row.text), row.icon,
                              row.buttons);
}

void tellMerged(ui::Window& window, std::size_t count) {
    const std::string text =
        "有 " + std::to_string(count) + " 个联系人在多个文件中出现，已合并，只写入一次。";
    window.showMessage(codepage::utf8ToGbk(kTitle), codepage::utf8ToGbk(text), MessageIcon::Information,
                       MessageButtons::Ok);
}

ui::MessageAnswer askAbout(ui::Window& window, std::string_view question) {
    return window.showMessage(codepage::utf8ToGbk(kTitle), question, MessageIcon::Warning,
                              MessageButtons::YesNo);
}

void tellWithDetail(ui::Window& window, Message message, std::string_view gbkDetail) {
    const MessageRow& row = rowOf(message);
    const std::string text = codepage::utf8ToGbk(row.text) + "\n" + std::string(gbkDetail);
    window.showMessage(codepage::utf8ToGbk(kTitle), text, row.icon, row.buttons);
}

void showReport(ui::Window& window, std::string_view gbkReport) {
    window.showMessage(codepage::utf8ToGbk(kTitle), gbkReport, MessageIcon::Warning, MessageButtons::Ok);
}

void tellReadFailed(ui::Window& window, int error) {
    for (const SaveFailureReason& reason : kReadFailureReasons)
        if (reason.error == error) {
            tellWithDetail(window, Message::ConversionFailed, codepage::utf8ToGbk(reason.text));
            return;
        }
    tell(window, Message::ConversionFailed);
}

void tellSaveFailed(ui::Window& window, Message message, int error) {
    const MessageRow& row = rowOf(message);
    const std::string text = std::string(row.text) + "\n" + saveFailureReason(error);
    window.showMessage(codepage::utf8ToGbk(kTitle), codepage::utf8ToGbk(text), row.icon, row.buttons);
}

void tellUnreadableText(ui::Window& window, const std::vector<ReadProblem>& problems) {
    std::string text = unreadableTextReport(problems);
    if (text.empty()) return;
    while (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    window.showMessage(codepage::utf8ToGbk(kTitle), codepage::utf8ToGbk(text), MessageIcon::Warning,
                       MessageButtons::Ok);
}

std::string vcfFilter() {
    return codepage::utf8ToGbk("VCF文件(*.vcf)|*.vcf");
}

std::string csvFilter() {
    return codepage::utf8ToGbk("CSV文件(*.csv)|*.csv");
}

std::string vcfToCsvTargetFilter() {
    return codepage::utf8ToGbk(
        "CSV文件(*.csv)|*.csv|Excel表格(*.xlsx)|*.xlsx|CSV文件，全部字段(UTF-8)(*.csv)|*.csv");
}

std::string contactTableFilter() {
    return codepage::utf8ToGbk(
        "CSV文件(*.csv)|*.csv|CSV和Excel表格(*.csv *.xlsx *.xls)|*.csv;*.xlsx;*.xls|"
        "Excel表格(*.xlsx *.xls)|*.xlsx;*.xls|所有文件(*.*)|*.*");
}

std::string splitSavedDetail(std::size_t files, const std::vector<std::filesystem::path>& olderLeft) {
    std::string detail = "共 " + std::to_string(files) + " 个文件";
    if (olderLeft.size() == 1)
        detail += "\n之前导出的 " + olderLeft.front().filename().string() + " 未能删除";
    else if (olderLeft.size() > 1)
        detail += "\n之前导出的 " + olderLeft.back().filename().string() + " 至 " +
                  olderLeft.front().filename().string() + " 共 " + std::to_string(olderLeft.size()) +
                  " 个文件未能删除";
    return codepage::utf8ToGbk(detail);
}

}  // namespace quenlo::app
