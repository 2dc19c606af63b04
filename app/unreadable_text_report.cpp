// After a conversion that succeeded: what of the source's text could not be read as it stood (a
// file whose UTF-8 mark was wrong, bytes that had to be replaced), told in one more box, so that no
// name turns into replacement characters without a word. The words are in messages.cpp.
#include <vector>

#include "app/main_window.h"
#include "app/messages.h"

namespace quenlo::app {

void MainWindow::reportUnreadableText(const std::vector<ReadProblem>& problems) {
    tellUnreadableText(window_, problems);
}

}  // namespace quenlo::app
