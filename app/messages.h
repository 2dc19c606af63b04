#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/contact.h"
#include "platform/ui/ui.h"

// What the commands tell the user, each in a modal box titled "提示", and the file filters their
// dialogs offer.
namespace quenlo::app {

enum class Message {
    VcfCodeGenerated,      // "生成VCF代码成功！"
    EnterNamesAndNumbers,  // "请先输入姓名与手机号码"
    CountsMustMatch,       // "姓名与手机号码数量要保持一致！"
    GenerateVcfCodeFirst,  // "请先生成VCF代码！"
    Saved,                 // "保存成功！"
    SaveFailed,            // "保存失败！"
    RepeatsRemoved,        // "去重复成功！"
    ReplaceNamesQuestion,  // "将生成随机字母替换现有姓名，是否继续？" (yes / no)
    EnterNumbersFirst,     // "请确认已输入电话号码"
    ConversionSucceeded,   // "转换成功！"
    ConversionFailed,      // "转换失败！"
    OneFileAtATime,        // "一次只能打开一个文件，已打开第一个文件。"
    ReadFailed,            // "读取文件失败！" (a text file dropped onto a list box)
    QuitWithUnsavedWork,   // "有尚未导出的内容，确定退出吗？" (yes / no)
};

// The window's other texts: what a progress box says is under way, titles, menu commands, a
// question of its own, and the pieces of its reports, where "{}" stands for a value.
enum class Text {
    ReadingFile,              // "正在读取文件"
    ConvertingCsvFile,        // "正在转换CSV文件"
    ReadingVcfFiles,          // "正在读取VCF文件"
    ConvertingVcfFiles,       // "正在转换VCF文件"
    RegeneratingVcfCode,      // "正在重新生成VCF代码"
    GeneratingVcfCode,        // "正在生成VCF代码"
    ExportingVcfFile,         // "正在导出VCF通讯录"
    RemovingRepeats,          // "正在去除重复号码"
    GeneratingRandomNames,    // "正在生成随机姓名"
    ImportPreviewTitle,       // "导入预览"
    HowToImport,              // "如何导入手机？" (the menu command and the help window's title)
    TidyNumbers,              // "整理号码格式"
    SelectDoubtfulNumber,     // "选中可疑号码"
    ChangeTargetQuestion,     // "更改导出格式将重新生成VCF代码，是否继续？"
    PreviewContacts,          // "将写入 {} 个联系人"
    PreviewRowsWithProblems,  // "，{} 行有问题"
    FilesSaved,               // "共 {} 个文件"
    OlderPartLeft,            // "\n之前导出的 {} 未能删除"
    OlderPartsLeft,           // "\n之前导出的 {} 至 {} 共 {} 个文件未能删除"
    ListCounts,               // "姓名 {} 个，手机号 {} 个"
    OnlyNameOnLine,           // "；第 {} 行只有姓名"
    OnlyNumberOnLine,         // "；第 {} 行只有手机号"
    NameLineBlank,            // "姓名是空行，之后的姓名与号码错开配对"
    NumberLineBlank,          // "号码是空行，之后的姓名与号码错开配对"
    MarkedNumber,             // "号码 {}：{}"
    RowsToCheck,              // "有 {} 行需要检查："
    RowsRejected,             // "有 {} 行没有转换或号码有问题："
    RowOnLine,                // "\r\n第 {} 行：{}"
    RowByName,                // "\r\n{}：{}（第 {} 行）"
    MoreRows,                 // "\r\n……另有 {} 行"
    SaveRejectsQuestion,      // "\r\n\r\n将把这些行另存为CSV文件，是否继续？"
    ScientificNotation,       // "号码被表格软件改成了科学计数法，无法还原"
    CutTo15Digits,            // "号码超过15位，末尾已被表格软件改成0，无法还原"
    NumberNotAscii,           // "号码中有手机无法识别的字符，生成时会略去"
    NumberNotDigits,          // "号码中有字母或其他字符"
    NumberNotValid,           // "不是有效的电话号码，请检查位数和号段"
    // The targets as 组合框_导出格式 offers them: a caption that fits the narrow list at any scale,
    // and the whole name, its tooltip and description.
    Vcard21Caption,                     // "通用/安卓 2.1"
    Vcard21Description,                 // "通用/安卓 (vCard 2.1)"
    Vcard21WithoutBirthdayCaption,      // "安卓 无生日"
    Vcard21WithoutBirthdayDescription,  // "安卓 (vCard 2.1，不写生日)"
    Vcard30Caption,                     // "苹果 3.0"
    Vcard30Description,                 // "苹果/iCloud (vCard 3.0)"
    // What a screen reader says of a control beyond its name.
    NamesBoxDescription,        // "每行一个姓名，与手机号按行配对"
    NumbersBoxDescription,      // "每行一个手机号，与姓名按行配对"
    CodeBoxDescription,         // "生成或转换得到的VCF代码，导出时保存为.vcf文件"
    NumberCountDescription,     // "手机号框中的号码个数"
    NoticeDescription,          // "公告，点击查看详情"
    VisitWebsiteDescription,    // "在浏览器中打开官网"
    ShowCsvFormatDescription,   // "生成CSV示例文件并打开"
    CsvToVcfDescription,        // "把CSV通讯录转换为VCF代码"
    VcfToCsvDescription,        // "把VCF通讯录转换为CSV文件"
    RemoveRepeatsDescription,   // "去除手机号框中重复的号码"
    UseRandomNamesDescription,  // "用随机字母替换现有姓名"
    ExportVcfDescription,       // "把VCF代码保存为.vcf文件"
    // After a conversion of several files.
    ContactsMerged,  // "有 {} 个联系人在多个文件中出现，已合并，只写入一次。"
    // What of a source's text could not be read as it stood.
    MarkedUtf8ReadAsGbk,     // "此文件标为UTF-8编码，实为GBK编码，已按GBK读取。\r\n"
    LinesWithBytesReplaced,  // "有 {} 行含有无法识别的字符，这些字符已被替换：\r\n"
    FirstReplacedLine,       // "第 {}"
    NextReplacedLine,        // "、{}"
    ReplacedLinesEnd,        // " 行"
    MoreReplacedLines,       // "……另有 {} 行"
    // A save failure without a reason of its own.
    SystemError,  // "系统错误 {}"
    // The help window's page: how the saved file gets onto each kind of phone.
    ImportHelp,
};

// The text in code page 936, each "{}" replaced by the next of `values` (code page 936 already).
std::string textOf(Text text, std::initializer_list<std::string_view> values = {});

// The words of the boxes and dialogs the window's toolkit puts up itself (buttons, the progress
// box's lines, the import preview's captions), for ui::Window::setWords.
ui::Words windowWords();

// Shows the message with its icon and buttons and returns the answer: Yes or No for the question,
// Ok for the others.
ui::MessageAnswer tell(ui::Window& window, Message message);

// After a conversion of several files: how many contacts more than one of them held, written once.
void tellMerged(ui::Window& window, std::size_t count);

// The notice's details (code page 936, as the notice server sent them), as information in a box
// titled "提示" like the others.
void tellNotice(ui::Window& window, std::string_view gbkDetails);

// Shows a question of the caller's own making (code page 936) as a warning with the buttons yes and
// no, in a box titled "提示" like the others; returns Yes or No.
ui::MessageAnswer askAbout(ui::Window& window, std::string_view question);

// The message as above with a second line of the caller's (code page 936), such as the counts
// behind "姓名与手机号码数量要保持一致！".
void tellWithDetail(ui::Window& window, Message message, std::string_view gbkDetail);

// A report of rows to look at (code page 936), as a warning with the button OK.
void showReport(ui::Window& window, std::string_view gbkReport);

// A conversion whose source could not be read: "转换失败！", with a second line saying why for the
// failures a user can act on (too large, not a file, another user's link, memory); `error` as
// file_io gives it, or ENOMEM.
void tellReadFailed(ui::Window& window, const std::error_code& error);

// A failed save: the message as above, with a second line that says why in Chinese (`error` as
// file_io gives it: an errno value or one of file_io's own reasons).
void tellSaveFailed(ui::Window& window, Message message, const std::error_code& error);

// After a conversion that succeeded: what of the source's text could not be read as it stood (a
// UTF-8 mark that was wrong, the lines whose bytes had to be replaced), as a warning; nothing when
// the problems hold neither.
void tellUnreadableText(ui::Window& window, const std::vector<ReadProblem>& problems);

// The file filters, in code page 936 as the file dialog takes them.
std::string vcfFilter();
std::string csvFilter();
// The target of VCF to CSV: the contact CSV file first, then the sheet and the CSV file with every
// field, in the order of SheetKind.
std::string vcfToCsvTargetFilter();
// The source of CSV to VCF: CSV files first, then CSV files and spreadsheets together (shown
// first, kContactTableFilterShown), spreadsheets and all files.
std::string contactTableFilter();
inline constexpr std::size_t kContactTableFilterShown = 1;

// The names of the files the save dialogs propose (UTF-8, as paths are): an export of code the
// window generated, and the rows a conversion of `source` left out, beside it and named after it.
std::filesystem::path newVcfFileName();
std::filesystem::path rejectsFileName(const std::filesystem::path& source);

// The second line of "保存成功！" after a split export (code page 936): how many files were written,
// and the parts of an earlier, longer export past them that could not be removed (highest first).
std::string splitSavedDetail(std::size_t files, const std::vector<std::filesystem::path>& olderLeft);

}  // namespace quenlo::app
