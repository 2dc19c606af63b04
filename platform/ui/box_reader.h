#pragma once

#include <memory>
#include <string>

#include "platform/ui/ui.h"

class QString;

// A multi-line box's text for work that runs off the window's thread (runInBackground). The box's
// document may only be read on the window's thread, and copying a long one there at once would
// stall the window (a million records are 145 MB); so the window's thread copies it a slice at a
// time between its other events while the work converts the slices it has, and the whole text is
// never held twice.
namespace quenlo::ui {

class BoxReader {
  public:
    // Made on the window's thread; reads nothing yet.
    explicit BoxReader(const EditBox& box);
    ~BoxReader();
    BoxReader(BoxReader&&) noexcept;
    BoxReader& operator=(BoxReader&&) noexcept;

    // The box's text in code page 936 as EditBox::text() gives it, or in UTF-8 (each character
    // converted once, as a UTF-8 target's records need). Called from the work of runInBackground,
    // whose window's thread serves the slices; on the window's thread itself the box is read at once.
    std::string gbk() const;
    std::string utf8() const;

  private:
    std::string read(std::string (*convert)(const QString&)) const;
    struct Box;
    std::unique_ptr<Box> box_;
};

}  // namespace quenlo::ui
