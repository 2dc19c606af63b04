/*
 * Holds the program's user-facing words and the functions that show them. kMessages pairs each
 * Message with its text, icon and buttons. kTexts holds the formatted texts, one row per Text
 * enumerator, with "{}" where values go. Words are UTF-8 in the source and are converted to code
 * page 936 when used, while values passed in are expected to be in code page 936 already and are
 * copied unchanged. Failure messages look an error_code up in small reason tables and otherwise
 * fall back to a line carrying the error's number.
 */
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

// Searched linearly by rowOf, so row order does not matter here, unlike kTexts. A Message without
// a row throws std::logic_error when it is shown.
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

struct TextRow {
    Text text;
    std::string_view words;  // UTF-8 here; shown in code page 936
};

// Must list each Text once, in enumerator order; inTextOrder checks this at compile time.
constexpr TextRow kTexts[] = {
    {Text::ReadingFile, "正在读取文件"},
    {Text::ConvertingCsvFile, "正在转换CSV文件"},
    {Text::ReadingVcfFiles, "正在读取VCF文件"},
    {Text::ConvertingVcfFiles, "正在转换VCF文件"},
    {Text::RegeneratingVcfCode, "正在重新生成VCF代码"},
    {Text::GeneratingVcfCode, "正在生成VCF代码"},
    {Text::ExportingVcfFile, "正在导出VCF通讯录"},
    {Text::RemovingRepeats, "正在去除重复号码"},
    {Text::GeneratingRandomNames, "正在生成随机姓名"},
    {Text::ImportPreviewTitle, "导入预览"},
    {Text::HowToImport, "如何导入手机？"},
    {Text::TidyNumbers, "整理号码格式"},
    {Text::SelectDoubtfulNumber, "选中可疑号码"},
    {Text::ChangeTargetQuestion, "更改导出格式将重新生成VCF代码，是否继续？"},
    {Text::PreviewContacts, "将写入 {} 个联系人"},
    {Text::PreviewRowsWithProblems, "，{} 行有问题"},
    {Text::FilesSaved, "共 {} 个文件"},
    {Text::OlderPartLeft, "\n之前导出的 {} 未能删除"},
    {Text::OlderPartsLeft, "\n之前导出的 {} 至 {} 共 {} 个文件未能删除"},
    {Text::ListCounts, "姓名 {} 个，手机号 {} 个"},
    {Text::OnlyNameOnLine, "；第 {} 行只有姓名"},
    {Text::OnlyNumberOnLine, "；第 {} 行只有手机号"},
    {Text::NameLineBlank, "姓名是空行，之后的姓名与号码错开配对"},
    {Text::NumberLineBlank, "号码是空行，之后的姓名与号码错开配对"},
    {Text::MarkedNumber, "号码 {}：{}"},
    {Text::RowsToCheck, "有 {} 行需要检查："},
    {Text::RowsRejected, "有 {} 行没有转换或号码有问题："},
    {Text::RowOnLine, "\r\n第 {} 行：{}"},
    {Text::RowByName, "\r\n{}：{}（第 {} 行）"},
    {Text::MoreRows, "\r\n……另有 {} 行"},
    {Text::SaveRejectsQuestion, "\r\n\r\n将把这些行另存为CSV文件，是否继续？"},
    {Text::ScientificNotation, "号码被表格软件改成了科学计数法，无法还原"},
    {Text::CutTo15Digits, "号码超过15位，末尾已被表格软件改成0，无法还原"},
    {Text::NumberNotAscii, "号码中有手机无法识别的字符，生成时会略去"},
    {Text::NumberNotDigits, "号码中有字母或其他字符"},
    {Text::NumberNotValid, "不是有效的电话号码，请检查位数和号段"},
    {Text::Vcard21Caption, "通用/安卓 2.1"},
    {Text::Vcard21Description, "通用/安卓 (vCard 2.1)"},
    {Text::Vcard21WithoutBirthdayCaption, "安卓 无生日"},
    {Text::Vcard21WithoutBirthdayDescription, "安卓 (vCard 2.1，不写生日)"},
    {Text::Vcard30Caption, "苹果 3.0"},
    {Text::Vcard30Description, "苹果/iCloud (vCard 3.0)"},
    {Text::NamesBoxDescription, "每行一个姓名，与手机号按行配对"},
    {Text::NumbersBoxDescription, "每行一个手机号，与姓名按行配对"},
    {Text::CodeBoxDescription, "生成或转换得到的VCF代码，导出时保存为.vcf文件"},
    {Text::NumberCountDescription, "手机号框中的号码个数"},
    {Text::NoticeDescription, "公告，点击查看详情"},
    {Text::VisitWebsiteDescription, "在浏览器中打开官网"},
    {Text::ShowCsvFormatDescription, "生成CSV示例文件并打开"},
    {Text::CsvToVcfDescription, "把CSV通讯录转换为VCF代码"},
    {Text::VcfToCsvDescription, "把VCF通讯录转换为CSV文件"},
    {Text::RemoveRepeatsDescription, "去除手机号框中重复的号码"},
    {Text::UseRandomNamesDescription, "用随机字母替换现有姓名"},
    {Text::ExportVcfDescription, "把VCF代码保存为.vcf文件"},
    {Text::ContactsMerged, "有 {} 个联系人在多个文件中出现，已合并，只写入一次。"},
    {Text::MarkedUtf8ReadAsGbk, "此文件标为UTF-8编码，实为GBK编码，已按GBK读取。\r\n"},
    {Text::LinesWithBytesReplaced, "有 {} 行含有无法识别的字符，这些字符已被替换：\r\n"},
    {Text::FirstReplacedLine, "第 {}"},
    {Text::NextReplacedLine, "、{}"},
    {Text::ReplacedLinesEnd, " 行"},
    {Text::MoreReplacedLines, "……另有 {} 行"},
    {Text::SystemError, "系统错误 {}"},
    {Text::ImportHelp,
     "先在“导出格式”中选好手机，生成VCF代码后点“导出VCF通讯录”保存为 .vcf 文件，再按下面的方法导入。\n"
     "\n"
     "【苹果手机（iPhone）】导出格式请选“苹果/iCloud (vCard 3.0)”。\n"
     "· iCloud.com：在电脑浏览器登录 iCloud.com，打开“通讯录”，点左下角齿轮，选“导入vCard”，选中 .vcf 文件；"
     "手机上打开“设置—Apple ID—iCloud—通讯录”即可同步。\n"
     "· 邮件：把 .vcf 文件作为附件发到手机上登录的邮箱，在“邮件”中点开附件，选“添加所有联系人”。\n"
     "· 隔空投送（AirDrop）或“文件”App：把文件传到手机，在“文件”中点开，选“添加所有联系人”。\n"
     "\n"
     "【安卓手机】导出格式选“通用/安卓 (vCard 2.1)”；若生日显示异常，选“安卓 (vCard 2.1，不写生日)”。\n"
     "· 原生安卓：把 .vcf 文件复制到手机（数据线或网盘），打开“通讯录—设置—导入—从 .vcf 文件导入”。\n"
     "· 华为、荣耀：打开“联系人—右上角菜单—设置—导入/导出—从存储设备导入”，选中 .vcf 文件。\n"
     "· 小米：打开“联系人—设置—导入或导出联系人—从存储设备导入”，选中 .vcf 文件。\n"
     "\n"
     "【通过微信或QQ】在电脑上把 .vcf 文件发给自己（文件传输助手或我的电脑），在手机上点开文件，"
     "选“用其他应用打开”，再选“联系人”或“通讯录”。\n"
     "\n"
     "【联系人很多时】有的手机一次导入几千个联系人会失败或很慢：导出时勾选“分成多个文件，每个最多 [N] "
     "个联系人”"
     "（例如每个1000个），再逐个导入。"},
};

// Every text has its words, found where its enumerator stands.
constexpr bool inTextOrder() {
    // Row i must hold enumerator i and non-empty words.
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        if (kTexts[i].text != static_cast<Text>(i) || kTexts[i].words.empty()) return false;
    // With the row check above, the count guarantees exactly one row for every enumerator from 0
    // to ImportHelp.
    return std::size(kTexts) == static_cast<std::size_t>(Text::ImportHelp) + 1;
}
static_assert(inTextOrder(), "kTexts lists every Text once, in the order of the enumeration");

// The caption of every message box shown here.
constexpr std::string_view kTitle = "提示";

// Why a save failed, in the user's words: the causes a user can act on have their own line.
struct SaveFailureReason {
    std::error_code error;
    std::string_view text;  // UTF-8 here
};

// Compared by error_code equality, and the first match wins. EACCES and EPERM share one line, and
// file_io::FileError values convert to error codes of their own kind.
const SaveFailureReason kSaveFailureReasons[] = {
    {systemError(ENOSPC), "磁盘空间不足"},
    {systemError(EDQUOT), "超出磁盘配额"},
    {systemError(EACCES), "没有写入此位置的权限"},
    {systemError(EPERM), "没有写入此位置的权限"},
    {systemError(EROFS), "磁盘为只读"},
    {systemError(ENOENT), "文件夹不存在"},
    {systemError(ENOTDIR), "路径中有一项不是文件夹"},
    {systemError(EISDIR), "目标是一个文件夹"},
    {file_io::FileError::NotRegularFile, "目标不是普通文件"},
    {systemError(ENAMETOOLONG), "文件名太长"},
    {systemError(ELOOP), "链接层次太多"},
    {systemError(EFBIG), "文件太大"},
    {systemError(EIO), "磁盘读写错误"},
};

// Why a source could not be read; other failures keep the plain message.
const SaveFailureReason kReadFailureReasons[] = {
    {file_io::FileError::TooLarge, "文件超过1GB，不像是通讯录，没有读取"},
    {file_io::FileError::NotRegularFile, "这不是普通文件"},
    {file_io::FileError::ForeignLink, "这是别的用户放在共享文件夹中的链接，没有打开"},
    {systemError(ENOMEM), "内存不足"},
};

// In code page 936.
std::string saveFailureReason(const std::error_code& error) {
    // Only the listed causes get words of their own.
    for (const SaveFailureReason& reason : kSaveFailureReasons)
        if (reason.error == error) return codepage::utf8ToGbk(reason.text);
    // Any other error shows only its value, filled into SystemError.
    return textOf(Text::SystemError, {std::to_string(error.value())});
}

constexpr std::size_t kUnreadableLinesListed = 10;

// In code page 936.
std::string unreadableTextReport(const std::vector<ReadProblem>& problems) {
    std::string text;
    std::vector<std::size_t> lines;
    for (const ReadProblem& p : problems) {
        if (p.kind == ReadProblem::Kind::NotUtf8) text += textOf(Text::MarkedUtf8ReadAsGbk);
        if (p.kind == ReadProblem::Kind::InvalidBytes) lines.push_back(p.line);
    }
    // Without replaced lines, the report is the GBK note alone, or empty if there was none.
    if (lines.empty()) return text;
    text += textOf(Text::LinesWithBytesReplaced, {std::to_string(lines.size())});
    // Lists at most 10 line numbers. With 13 lines, the first 10 are listed and the remaining 3
    // are counted.
    for (std::size_t i = 0; i < lines.size() && i < kUnreadableLinesListed; ++i)
        text += textOf(i == 0 ? Text::FirstReplacedLine : Text::NextReplacedLine, {std::to_string(lines[i])});
    text += textOf(Text::ReplacedLinesEnd);
    if (lines.size() > kUnreadableLinesListed)
        text += textOf(Text::MoreReplacedLines, {std::to_string(lines.size() - kUnreadableLinesListed)});
    return text;
}

const MessageRow& rowOf(Message message) {
    for (const MessageRow& row : kMessages)
        if (row.message == message) return row;
    // Reached only for a Message that kMessages lacks.
    throw std::logic_error("a message without its text");
}

}  // namespace

// The words are converted piece by piece around each "{}", so that a value's bytes are never
// taken for part of a placeholder.
std::string textOf(Text text, std::initializer_list<std::string_view> values) {
    const TextRow* row = nullptr;
    // The whole table is scanned; inTextOrder guarantees a single match.
    for (const TextRow& candidate : kTexts)
        if (candidate.text == text) row = &candidate;
    if (!row) throw std::logic_error("a text without its words");
    std::string_view words = row->words;
    auto value = values.begin();
    std::string out;
    for (;;) {
        // Only the literal pieces between placeholders are converted; each value is appended as
        // given. Each "{}" takes the next value, an extra "{}" becomes nothing, and extra values
        // are ignored. Example: ListCounts with "3" and "5" yields the converted "姓名 ", then "3",
        // the converted " 个，手机号 ", then "5", then the converted " 个".
        const std::size_t gap = words.find("{}");
        out += codepage::utf8ToGbk(words.substr(0, gap));
        // With no placeholder left, the substr above took the rest of the words.
        if (gap == std::string_view::npos) break;
        if (value != values.end()) out += *value++;
        words.remove_prefix(gap + 2);
    }
    return out;
}

// Words for the toolkit's own dialogs. The progress and choice strings keep their "{}" after
// conversion, since textOf does not fill them here.
ui::Words windowWords() {
    const auto gbk = [](std::string_view utf8) { return codepage::utf8ToGbk(utf8); };
    ui::Words words;
    words.messageBox = {.ok = gbk("确定"), .yes = gbk("是"), .no = gbk("否")};
    words.progress = {.title = gbk(kTitle),
                      .cancel = gbk("取消"),
                      .done = gbk("{}……\n已完成 {}"),
                      .doneOf = gbk("{}……\n已完成 {} / {}"),
                      .cancelling = gbk("{}……\n正在取消")};
    words.split = {.before = gbk("分成多个文件，每个最多"), .after = gbk("个联系人")};
    words.helpWindow = {.close = gbk("关闭")};
    words.importPreview = {.table = gbk("文件的前几行"),
                           .sheet = gbk("工作表"),
                           .nameColumn = gbk("姓名列"),
                           .numberColumn = gbk("手机号列"),
                           .headerRow = gbk("第一行是标题"),
                           .result = gbk("转换结果"),
                           .ok = gbk("确定"),
                           .cancel = gbk("取消")};
    words.dropDownList = {.choice = gbk("{}：{}")};
    return words;
}

// Returns the answer, which matters for the Yes/No rows.
ui::MessageAnswer tell(ui::Window& window, Message message) {
    const MessageRow& row = rowOf(message);
    return window.showMessage(codepage::utf8ToGbk(kTitle), codepage::utf8ToGbk(row.text), row.icon,
                              row.buttons);
}

void tellMerged(ui::Window& window, std::size_t count) {
    window.showMessage(codepage::utf8ToGbk(kTitle), textOf(Text::ContactsMerged, {std::to_string(count)}),
                       MessageIcon::Information, MessageButtons::Ok);
}

// The details are shown as given, with no conversion.
void tellNotice(ui::Window& window, std::string_view gbkDetails) {
    window.showMessage(codepage::utf8ToGbk(kTitle), gbkDetails, MessageIcon::Information, MessageButtons::Ok);
}

// The question is already in code page 936. Unlike the Yes/No rows of kMessages, it uses the
// warning icon.
ui::MessageAnswer askAbout(ui::Window& window, std::string_view question) {
    return window.showMessage(codepage::utf8ToGbk(kTitle), question, MessageIcon::Warning,
                              MessageButtons::YesNo);
}

void tellWithDetail(ui::Window& window, Message message, std::string_view gbkDetail) {
    const MessageRow& row = rowOf(message);
    // The detail goes on its own line below the message's text.
    const std::string text = codepage::utf8ToGbk(row.text) + "\n" + std::string(gbkDetail);
    window.showMessage(codepage::utf8ToGbk(kTitle), text, row.icon, row.buttons);
}

void showReport(ui::Window& window, std::string_view gbkReport) {
    window.showMessage(codepage::utf8ToGbk(kTitle), gbkReport, MessageIcon::Warning, MessageButtons::Ok);
}

void tellReadFailed(ui::Window& window, const std::error_code& error) {
    // Only the listed read errors add a reason line; every other error shows the plain
    // ConversionFailed message.
    for (const SaveFailureReason& reason : kReadFailureReasons)
        if (reason.error == error) {
            tellWithDetail(window, Message::ConversionFailed, codepage::utf8ToGbk(reason.text));
            return;
        }
    tell(window, Message::ConversionFailed);
}

// A save failure always gets a second line: a listed cause, or the error's number.
void tellSaveFailed(ui::Window& window, Message message, const std::error_code& error) {
    const MessageRow& row = rowOf(message);
    const std::string text = codepage::utf8ToGbk(row.text) + "\n" + saveFailureReason(error);
    window.showMessage(codepage::utf8ToGbk(kTitle), text, row.icon, row.buttons);
}

void tellUnreadableText(ui::Window& window, const std::vector<ReadProblem>& problems) {
    std::string text = unreadableTextReport(problems);
    if (text.empty()) return;
    // The GBK note and the header of the line list end in "\r\n", so a report holding only the
    // note would otherwise end on an empty line.
    while (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    window.showMessage(codepage::utf8ToGbk(kTitle), text, MessageIcon::Warning, MessageButtons::Ok);
}

// Dialog filters are description|pattern pairs joined by "|"; several patterns for one entry are
// joined by ";".
std::string vcfFilter() {
    return codepage::utf8ToGbk("VCF文件(*.vcf)|*.vcf");
}

std::string csvFilter() {
    return codepage::utf8ToGbk("CSV文件(*.csv)|*.csv");
}

std::string vcfToCsvTargetFilter() {
    // The first and third entries share the *.csv pattern, so only their place in the list tells
    // them apart.
    return codepage::utf8ToGbk(
        "CSV文件(*.csv)|*.csv|Excel表格(*.xlsx)|*.xlsx|CSV文件，全部字段(UTF-8)(*.csv)|*.csv");
}

std::string contactTableFilter() {
    return codepage::utf8ToGbk(
        "CSV文件(*.csv)|*.csv|CSV和Excel表格(*.csv *.xlsx *.xls)|*.csv;*.xlsx;*.xls|"
        "Excel表格(*.xlsx *.xls)|*.xlsx;*.xls|所有文件(*.*)|*.*");
}

std::filesystem::path newVcfFileName() {
    // The u8 literal makes the path take the name as UTF-8.
    return std::filesystem::path(u8"通讯录.vcf");
}

std::filesystem::path rejectsFileName(const std::filesystem::path& source) {
    // The rejects file goes next to the source. Example: a source "list.csv" in folder d gives
    // "list_未转换的行.csv" in d.
    return source.parent_path() / (source.stem().string() + "_未转换的行.csv");
}

// Each file name is converted from UTF-8. With several old files left, back() is named first and
// front() second, followed by their count.
std::string splitSavedDetail(std::size_t files, const std::vector<std::filesystem::path>& olderLeft) {
    std::string detail = textOf(Text::FilesSaved, {std::to_string(files)});
    auto name = [](const std::filesystem::path& p) { return codepage::utf8ToGbk(p.filename().string()); };
    if (olderLeft.size() == 1)
        detail += textOf(Text::OlderPartLeft, {name(olderLeft.front())});
    else if (olderLeft.size() > 1)
        detail += textOf(Text::OlderPartsLeft,
                         {name(olderLeft.back()), name(olderLeft.front()), std::to_string(olderLeft.size())});
    return detail;
}

}  // namespace quenlo::app
