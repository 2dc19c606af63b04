#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "scratch_folder.h"

namespace quenlo::skin::testing {

// One widget application for the whole test program, as the window has.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "quenlo_skin_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

using TempFolder = ScratchFolder;

inline QImage grabImage(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of `rect` differ between two pictures of the same widget.
inline int differingPixels(const QImage& a, const QImage& b, QRect rect = {}) {
    if (a.size() != b.size()) return -1;
    if (rect.isNull()) rect = a.rect();
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}  // namespace quenlo::skin::testing
