#pragma once

#include <functional>
#include <string_view>

#include "platform/ui/ui.h"

// A short help text in a window of its own beside the main window, and the key that asks for it.
namespace quenlo::ui {

// Shows `gbkText` (plain text, CR LF between lines) in a help window titled `gbkTitle` that stays
// open beside the window, without blocking it; asked again, the same help window comes to the front.
// Its button says the owner's HelpWindowWords.
void showHelpWindow(Window& owner, std::string_view gbkTitle, std::string_view gbkText);

// F1 anywhere in the window.
void onHelpKey(Window& window, std::function<void()> handler);

}  // namespace quenlo::ui
