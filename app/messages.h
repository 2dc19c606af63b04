#pragma once

#include <filesystem>
#include <string>
#include <string_view>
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

// Shows the message with its icon and buttons and returns the answer: Yes or No for the question,
// Ok for the others.
ui::MessageAnswer tell(ui::Window& window, Message message);

// After a conversion of several files: how many contacts more than one of them held, written once.
void tellMerged(ui::Window& window, std::size_t count);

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
void tellReadFailed(ui::Window& window, int error);

// A failed save: the message as above, with a second line that says why in Chinese (`error` as
// file_io gives it: an errno value or file_io::kNotRegularFile).
void tellSaveFailed(ui::Window& window, Message message, int error);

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

// The second line of "保存成功！" after a split export (code page 936): how many files were written,
// and the parts of an earlier, longer export past them that could not be removed (highest first).
std::string splitSavedDetail(std::size_t files, const std::vector<std::filesystem::path>& olderLeft);

}  // namespace quenlo::app
