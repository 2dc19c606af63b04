// Closing the window: at once when nothing would be lost, after a question when the boxes hold
// work that no export has saved since it last changed. Esc, the close box, the system menu and
// "安全退出" all come here.
#include "app/main_window.h"
#include "app/messages.h"

namespace quenlo::app {

bool MainWindow::onCloseRequested() {
    if (!hasUnsavedWork()) return true;
    return tell(window_, Message::QuitWithUnsavedWork) == ui::MessageAnswer::Yes;
}

// Empty boxes hold nothing to lose, whatever happened to them before.
bool MainWindow::hasUnsavedWork() const {
    return unsavedWork_ &&
           !(编辑框_姓名->isEmpty() && 编辑框_手机号->isEmpty() && 编辑框_vcf代码区->isEmpty());
}

void MainWindow::workChanged() {
    if (!fillingFromFile_) unsavedWork_ = true;
}

void MainWindow::workSaved() {
    unsavedWork_ = false;
}

void MainWindow::onNamesChanged() {
    workChanged();
}

void MainWindow::onVcfCodeChanged() {
    if (!renderingCode_) codeEdited_ = true;
    workChanged();
}

}  // namespace quenlo::app
