#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/codepage.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "scratch_folder.h"

namespace quenlo::app::testing {

// One toolkit for the whole test program, made before the first test and ended after the last. The
// window's settings go to a config folder of the program's own, never the user's, and start empty.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        config_ = std::make_unique<ScratchFolder>("test-config");
        configFolder_ = config_->path();
        ::setenv("XDG_CONFIG_HOME", configFolder_.c_str(), 1);
        static int argc = 1;
        static char name[] = "quenlo_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<ui::Application>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        config_.reset();
    }

    static const std::filesystem::path& configFolder() { return configFolder_; }

  private:
    std::unique_ptr<ScratchFolder> config_;
    std::unique_ptr<ui::Application> app_;
    static inline std::filesystem::path configFolder_;
};

inline ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The widget of the control named `name`; fails the test when there is none.
inline QWidget* widgetNamed(MainWindow& window, const char* name) {
    auto* widget = window.window().widget()->findChild<QWidget*>(QString::fromUtf8(name));
    if (!widget) ADD_FAILURE() << "no control named " << name;
    return widget;
}

// A test that starts without stored settings, with scripted dialogs and a scratch folder of its own
// (`folder_`), removed afterwards. The settings go before a window the test holds as a member is
// made, since the window reads them (such as the export target) when it is made.
class ScratchWindowTest : public ::testing::Test {
  protected:
    ScratchWindowTest() {
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationEnvironment::configFolder() / "quenlo", ignored);
    }
    void SetUp() override { ui::testing::scriptDialogs(); }
    void TearDown() override { ui::testing::stopScriptingDialogs(); }

    ScratchFolder scratch_;
    const std::filesystem::path folder_ = scratch_.path();
};

// The boxes shown so far, each message as its UTF-8 text and each file dialog as "file dialog".
inline std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (const auto& shown : ui::testing::shownDialogs())
        texts.push_back(shown.kind == ui::testing::DialogKind::Message ? codepage::gbkToUtf8(shown.text)
                                                                       : "file dialog");
    return texts;
}

}  // namespace quenlo::app::testing
