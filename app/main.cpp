#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "platform/ui/ui.h"

int main(int argc, char** argv) {
    quenlo::ui::Application application(argc, argv);
    // The id of the menu entry and icon that desktop/ installs.
    quenlo::ui::Application::setDesktopId("example.quenlo.Quenlo");
    quenlo::app::MainWindow window(quenlo::app::MainWindow::programExtras());
    window.open();
    // Files named on the command line (the toolkit has taken its own options out) are opened once
    // the window is on screen, so that whatever they report stands over it.
    const std::vector<std::filesystem::path> files(argv + 1, argv + argc);
    quenlo::ui::runOnUiThread([&window, files] { window.openFiles(files); });
    return application.run();
}
