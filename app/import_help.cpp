// "如何导入手机？": how the saved .vcf file gets onto a phone, for each target the list offers. Opened
// by F1 and from the code box's context menu.
#include "app/main_window.h"
#include "app/messages.h"
#include "platform/ui/help_window.h"

namespace quenlo::app {

void MainWindow::onImportHelpChosen() {
    ui::showHelpWindow(window_, textOf(Text::HowToImport), textOf(Text::ImportHelp));
}

}  // namespace quenlo::app
