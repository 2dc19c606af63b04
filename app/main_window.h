#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/contact.h"
#include "formats/contact_table.h"
#include "formats/vcard_target.h"
#include "platform/ui/background_work.h"
#include "platform/ui/ui.h"

namespace quenlo::net {
class NoticeBanner;
}

namespace quenlo::app {

// What the created handler sets going besides the window itself. The program turns both on; a
// window made by a test stays plain and offline unless the test asks.
struct MainWindowExtras {
    bool skin = false;
    // Where the notice banner fetches its document; nothing leaves the banner idle.
    std::optional<std::string> noticeUrl;
};

// The program's one window. Its controls are members named as the control table names them.
class MainWindow {
  public:
    using Extras = MainWindowExtras;
    // The program's own extras: the skin and the maker's notice server.
    static Extras programExtras();

    // Builds the window and every control, hidden, and binds the events.
    explicit MainWindow(Extras extras = {});
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Raises created, then shows the window with the focus in 编辑框_姓名.
    void open();

    ui::Window& window() { return window_; }

    // The controls, in stacking order: among controls that share a parent an earlier one lies on top.
    ui::Timer* 时钟_公告检测 = nullptr;
    ui::PictureButton* 按钮_访问官网 = nullptr;
    ui::Label* 标签_导出格式 = nullptr;
    ui::DropDownList* 组合框_导出格式 = nullptr;
    ui::PictureButton* 按钮_查看CSV标准格式 = nullptr;
    ui::Label* 标签1 = nullptr;
    ui::EditBox* 编辑框_号码数量 = nullptr;
    ui::PictureButton* 按钮_安全退出 = nullptr;
    ui::PictureButton* 按钮_号码去重复 = nullptr;
    ui::PictureButton* 按钮_使用随机姓名 = nullptr;
    ui::PictureButton* 按钮_CSV转VCF = nullptr;
    ui::PictureButton* 按钮_VCF转CSV = nullptr;
    ui::GroupBox* 分组框5 = nullptr;
    ui::PictureButton* 按钮_清空所有 = nullptr;
    ui::PictureButton* 按钮_生成VCF = nullptr;
    ui::PictureButton* 按钮_导出VCF = nullptr;
    ui::GroupBox* 分组框3 = nullptr;
    ui::FileDialog* 通用对话框1 = nullptr;
    ui::PictureButton* 按钮_清空手机号 = nullptr;
    ui::PictureButton* 按钮_清空姓名 = nullptr;
    ui::EditBox* 编辑框_vcf代码区 = nullptr;
    ui::GroupBox* 分组框4 = nullptr;
    ui::GroupBox* 分组框6 = nullptr;
    ui::Label* 透明标签_公告 = nullptr;
    ui::GroupBox* 分组框2 = nullptr;
    ui::EditBox* 编辑框_手机号 = nullptr;
    ui::EditBox* 编辑框_姓名 = nullptr;
    ui::GroupBox* 分组框1 = nullptr;

    // The target chosen in 组合框_导出格式.
    VcardTarget exportTarget() const;

    // Opens files given on the command line or dropped onto the window (open_files.cpp): a CSV
    // file or a spreadsheet is converted into the VCF code box, a .vcf file into a CSV file. One
    // file at a time, except that several .vcf files become one file.
    void openFiles(const std::vector<std::filesystem::path>& files);
    // The conversions of "CSV转VCF" and "VCF转CSV" once the source is chosen.
    void convertCsvFileToVcf(const std::filesystem::path& source);
    void convertVcfFileToCsv(const std::filesystem::path& source);
    // "VCF转CSV" of several .vcf files into one file (vcf_to_sheet.cpp): read in order, a contact
    // that an earlier file held written once, in the kind chosen in the save dialog.
    void convertVcfFilesToCsv(const std::vector<std::filesystem::path>& sources);

    // Whether the boxes hold work that was not exported since it last changed (quit_question.cpp).
    bool hasUnsavedWork() const;

  private:
    // Event handlers (handlers.cpp), bound in bindEvents(). Only the window calls them: tests reach
    // them through the controls, as the user does.
    void onCreated();
    bool onCloseRequested();
    void onGenerateVcfClicked();
    void onExportVcfClicked();
    void onRemoveDuplicateNumbersClicked();
    void onUseRandomNamesClicked();
    void onClearAllClicked();
    void onClearNumbersClicked();
    void onClearNamesClicked();
    void onVisitWebsiteClicked();
    void onSafeExitClicked();
    void onCsvToVcfClicked();
    void onVcfToCsvClicked();
    void onShowCsvFormatClicked();
    void onExportTargetChanged();
    void onNamesChanged();
    void onNumbersChanged();
    void onVcfCodeChanged();
    void onTidyNumbersChosen();
    void onSelectDoubtfulNumberChosen();
    void onImportHelpChosen();
    void onNoticeTimerTick();
    bool onNoticePressed(int x, int y, int keyState);
    bool onNumberGroupPressed(int x, int y, int keyState);

    // Puts records written by the window into the code box, so that a change of target can write
    // them again (export_target.cpp). False when the user cancelled writing them again.
    void showRenderedCode(ui::PreparedText code);
    [[nodiscard]] bool rerenderVcfCode(VcardTarget from, VcardTarget to);

    // Runs a conversion's work off the window's thread; a memory failure ends it with ENOMEM in
    // `error` (conversion_commands.cpp).
    ui::WorkEnd runConversion(std::string_view gbkWhat, std::error_code& error,
                              const std::function<void(ui::WorkProgress&)>& work);

    // A box's text changed: there is work to lose again, unless the change is the text of a file.
    void workChanged();
    // The work is in a file now: the code box was exported, or filled from a file.
    void workSaved();

    // After a conversion that succeeded: tells the rows it left out or whose numbers are lost, and
    // saves them on request (rejects_report.cpp).
    void reportRejectedRows(const std::filesystem::path& source, const std::vector<ReadProblem>& problems);
    // Before that: a source whose UTF-8 mark was wrong, and the lines whose bytes had to be replaced
    // (unreadable_text_report.cpp).
    void reportUnreadableText(const std::vector<ReadProblem>& problems);
    // The columns a contact file's names and numbers come from: found by the file's look, or, when
    // that is not clear, as the user chooses them in the import preview (column_preview.cpp).
    // Nothing when the user cancelled.
    std::optional<ColumnChoice> chooseColumns(std::string_view bytes);

    void buildControls();
    void fillExportTargets();
    void applyLook();
    void applyPictures();
    void applyAccessibleNames();
    void bindEvents();
    void bindFileDrops();
    void rememberDialogFolder();
    // Replaces a list box's text with the lines of a dropped text file.
    void takeTextFile(ui::EditBox& box, const std::filesystem::path& file);
    // "通讯录.vcf", or the source's name when the code box holds a converted CSV file.
    std::filesystem::path suggestedVcfName() const;

    ui::Window window_;
    Extras extras_;
    // The CSV file whose contacts the VCF code box holds; nothing once the code is generated.
    std::optional<std::filesystem::path> vcfCodeSource_;
    bool unsavedWork_ = false;
    // The target the list showed last; the code box holds records the window wrote (for that
    // target), and whether the user has edited them since.
    VcardTarget shownTarget_ = VcardTarget::Vcard21;
    bool codeRendered_ = false;
    bool codeEdited_ = false;
    bool renderingCode_ = false;
    // Set while a box takes the text of a file, which is no work of the user's to lose.
    bool fillingFromFile_ = false;
    // Last, so that a fetch still running is cancelled before the controls it reports to go.
    std::unique_ptr<net::NoticeBanner> noticeBanner_;
};

}  // namespace quenlo::app
