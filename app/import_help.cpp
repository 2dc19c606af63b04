// "如何导入手机？": how the saved .vcf file gets onto a phone, for each target the list offers. Opened
// by F1 and from the code box's context menu.
#include "app/main_window.h"
#include "app/messages.h"
#include "platform/codepage.h"
#include "platform/ui/help_window.h"

namespace quenlo::app {
namespace {

// UTF-8 here; shown in code page 936.
constexpr char kImportHelp[] =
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
    "（例如每个1000个），再逐个导入。";

}  // namespace

void MainWindow::onImportHelpChosen() {
    ui::showHelpWindow(window_, textOf(Text::HowToImport), codepage::utf8ToGbk(kImportHelp));
}

}  // namespace quenlo::app
