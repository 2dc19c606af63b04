#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/main_window.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

namespace quenlo::app::testing {

// One toolkit for the whole test program, made before the first test and ended after the last. The
// window's settings go to a config folder of the program's own, never the user's, and start empty.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        configFolder_ = std::filesystem::temp_directory_path() / "quenlo-test-config-XXXXXX";
        std::string folder = configFolder_.string();
        if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a config folder");
        configFolder_ = folder;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        static int argc = 1;
        static char name[] = "quenlo_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<ui::Application>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(configFolder_, ignored);
    }

    static const std::filesystem::path& configFolder() { return configFolder_; }

  private:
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
// (`folder_`), removed afterwards.
class ScratchWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove_all(ApplicationEnvironment::configFolder() / "quenlo", ignored);
        ui::testing::scriptDialogs();
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlo-scratch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        ui::testing::stopScriptingDialogs();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
};

}  // namespace quenlo::app::testing
