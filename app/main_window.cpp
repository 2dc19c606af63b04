/*
 * Builds the main window from a single control table. Each row gives a control's name, kind,
 * parent, rectangle and caption. Each row also carries a binder that stores the built control in
 * the MainWindow member of the same name. The constructor builds and binds the controls before the
 * styling, picture and event steps that use those member pointers. Captions and the title are
 * converted from UTF-8 source text to code page 936 before the window gets them. open runs the
 * created handler and then shows the window.
 */
#include "app/main_window.h"

#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/carried_files.h"
#include "app/messages.h"
#include "app/pictures.h"
#include "net/notice_banner.h"
#include "platform/codepage.h"

namespace quenlo::app {
namespace {

using ui::Kind;

// Source texts are UTF-8; the window takes code page 936.
std::string gbk(std::string_view utf8) {
    return codepage::utf8ToGbk(utf8);
}

const char kTitle[] = "Quenlo通讯录批量导入工具  技术支持：support@quenlo.example";
const char kNoticeCaption[] = "公告区-点击查看详情   本软件永久免费，请从官网下载最新版本";

constexpr ui::Rgb kRed{255, 0, 0};
constexpr ui::Rgb kNoticeBlue{0, 136, 255};

struct ControlRow {
    const char* name;
    Kind kind;
    const char* parent;  // "" for the window itself
    ui::Rect rect;
    const char* caption;
    // Stores the built control in its member; made by bindMember from a pointer to that member.
    void (*bind)(MainWindow&, ui::Control&);
};

// The target type comes from the member's own declared pointer type. The reference form of
// dynamic_cast therefore throws std::bad_cast during construction if a table row's kind builds a
// control of another type.
template <auto member>
void bindMember(MainWindow& window, ui::Control& control) {
    using Type = std::remove_pointer_t<std::remove_reference_t<decltype(window.*member)>>;
    window.*member = &dynamic_cast<Type&>(control);
}

// clang-format off
#define CONTROL(member, kind, parent, x, y, w, h, caption) \
    ControlRow{#member, Kind::kind, parent, {x, y, w, h}, caption, &bindMember<&MainWindow::member>}

// In stacking order: among controls with the same parent, an earlier row lies above a later one.
// The Tab order is the focusable controls read from the last row to the first.
const ControlRow kControls[] = {
    //      name                     kind              parent     x    y    w    h    caption
    CONTROL(时钟_公告检测,           Timer,            "",        0,   0,   0,   0,   ""),
    CONTROL(按钮_访问官网,           PictureButton,    "分组框3", 10,  176, 115, 24,  "访问官网"),
    CONTROL(标签_导出格式,           Label,            "分组框5", 10,  111, 115, 16,  "导出格式"),
    CONTROL(组合框_导出格式,         DropDownList,     "分组框5", 10,  127, 115, 23,  "导出格式"),
    CONTROL(按钮_查看CSV标准格式,    PictureButton,    "分组框5", 10,  86,  115, 24,  "看CSV标准格式"),
    CONTROL(标签1,                   Label,            "分组框5", 8,   152, 115, 24,  "当前号码数量"),
    CONTROL(编辑框_号码数量,         EditBox,          "分组框5", 8,   181, 115, 24,  "0"),
    CONTROL(按钮_安全退出,           PictureButton,    "",        424, 520, 115, 24,  "安全退出"),
    CONTROL(按钮_号码去重复,         PictureButton,    "分组框2", 128, 450, 105, 24,  "号码去重复"),
    CONTROL(按钮_使用随机姓名,       PictureButton,    "分组框3", 10,  97,  115, 24,  "使用随机姓名"),
    CONTROL(按钮_CSV转VCF,           PictureButton,    "分组框5", 10,  19,  115, 24,  "CSV转VCF"),
    CONTROL(按钮_VCF转CSV,           PictureButton,    "分组框5", 10,  53,  115, 24,  "VCF转CSV"),
    CONTROL(分组框5,                 GroupBox,         "",        414, 288, 136, 216, "转换操作"),
    CONTROL(按钮_清空所有,           PictureButton,    "分组框3", 10,  135, 115, 24,  "清空所有"),
    CONTROL(按钮_生成VCF,            PictureButton,    "分组框3", 10,  21,  115, 24,  "生成VCF代码"),
    CONTROL(按钮_导出VCF,            PictureButton,    "分组框3", 10,  59,  115, 24,  "导出VCF通讯录"),
    CONTROL(分组框3,                 GroupBox,         "",        413, 69,  136, 211, "生成操作[3]"),
    CONTROL(通用对话框1,             FileDialog,       "",        0,   0,   0,   0,   ""),
    CONTROL(按钮_清空手机号,         PictureButton,    "分组框2", 6,   450, 123, 24,  "清空手机号"),
    CONTROL(按钮_清空姓名,           PictureButton,    "分组框1", 6,   450, 148, 24,  "清空姓名"),
    CONTROL(编辑框_vcf代码区,        MultiLineEditBox, "分组框4", 8,   17,  424, 455, ""),
    CONTROL(分组框4,                 GroupBox,         "",        552, 69,  440, 480, "VCF代码显示区"),
    CONTROL(分组框6,                 GroupBox,         "",        7,   12,  987, 54,  kNoticeCaption),
    CONTROL(透明标签_公告,           TransparentLabel, "分组框6", 3,   14,  976, 33,  ""),
    CONTROL(分组框2,                 GroupBox,         "",        170, 69,  240, 480, "手机号-一行一个手机号"),
    CONTROL(编辑框_手机号,           MultiLineEditBox, "分组框2", 6,   18,  227, 429, ""),
    CONTROL(编辑框_姓名,             MultiLineEditBox, "分组框1", 6,   18,  148, 429, ""),
    CONTROL(分组框1,                 GroupBox,         "",        7,   69,  160, 480, "姓名-一行一个姓名"),
};
// clang-format on

#undef CONTROL

}  // namespace

// buildControls must come before every later step, since they all reach controls through the
// members it binds.
MainWindow::MainWindow(Extras extras) : extras_(std::move(extras)) {
    window_.setWords(windowWords());
    window_.setTitle(gbk(kTitle));
    buildControls();
    window_.setFixedOuterSize(1000, 580);
    applyLook();
    applyPictures();
    fillExportTargets();
    applyAccessibleNames();
    bindEvents();
    bindFileDrops();
    rememberDialogFolder();
}

MainWindow::~MainWindow() = default;

MainWindow::Extras MainWindow::programExtras() {
    return Extras{.skin = true, .noticeUrl = net::noticeUrl()};
}

void MainWindow::open() {
    // onCreated runs while the window is still hidden, so whatever it sets up is in place when the
    // window first appears.
    onCreated();
    window_.show();
}

void MainWindow::buildControls() {
    std::vector<ui::ControlSpec> specs;
    // Specs keep the table's order, so build receives the stacking order the table describes.
    for (const ControlRow& row : kControls)
        specs.push_back({row.name, row.kind, row.parent, row.rect, gbk(row.caption)});
    window_.build(specs);
    // Binding waits until every control is built, and it looks each one up by the same name it was
    // built under. That name comes from the macro's stringized member, so the lookup name and the
    // member always agree.
    for (const ControlRow& row : kControls)
        row.bind(*this, window_.control(row.name));
}

void MainWindow::applyLook() {
    // All six group boxes get the red caption colour.
    for (ui::GroupBox* box : {分组框1, 分组框2, 分组框3, 分组框4, 分组框5, 分组框6})
        box->setTextColor(kRed);

    标签1->setTextColor(kRed);
    标签_导出格式->setTextColor(kRed);
    组合框_导出格式->setTextColor(kRed);

    编辑框_号码数量->setTextColor(kRed);
    编辑框_号码数量->setAlignment(ui::Align::Center);

    透明标签_公告->setFont(ui::Font::Notice);
    透明标签_公告->setTextColor(kNoticeBlue);
    透明标签_公告->setHandCursor();
}

void MainWindow::applyPictures() {
    const struct {
        const char* file;
        std::vector<ui::PictureButton*> buttons;
    } pictures[] = {
        {"csv_sheet.png", {按钮_查看CSV标准格式, 按钮_VCF转CSV}},
        {"exit.png", {按钮_安全退出}},
        {"dedupe.png", {按钮_号码去重复}},
        {"dice.png", {按钮_使用随机姓名}},
        {"csv_to_card.png", {按钮_CSV转VCF}},
        {"eraser.png", {按钮_清空所有, 按钮_清空手机号, 按钮_清空姓名}},
        {"wand.png", {按钮_生成VCF}},
        {"floppy.png", {按钮_导出VCF}},
        // 按钮_访问官网 has none.
    };
    // Each file is decoded at its own size and again under its double-size name, and both images
    // go to every button in its row. decodePicture is given std::cerr as its stream for reporting.
    for (const auto& picture : pictures) {
        const ui::Image image = decodePicture(picture.file, carriedFile(picture.file), std::cerr);
        const std::string sharpFile = doubleSizeName(picture.file);
        const ui::Image sharp = decodePicture(sharpFile, carriedFile(sharpFile), std::cerr);
        for (ui::PictureButton* button : picture.buttons)
            button->setPicture(image, sharp);
    }
    // The window icon is decoded once, with no double-size version.
    window_.setIcon(decodePicture("icon.ico", carriedFile("icon.ico"), std::cerr));
}

}  // namespace quenlo::app
