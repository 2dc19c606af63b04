#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The bytes of the pictures, compiled into the program's read-only data by a generated source.
namespace quenlo::app::carried {
extern const std::string_view csvSheet, exit, dedupe, dice, csvToCard, eraser, wand, floppy, icon;
// The same pictures at twice the size, for scaled screens.
extern const std::string_view csvSheet2x, exit2x, dedupe2x, dice2x, csvToCard2x, eraser2x, wand2x, floppy2x;
}  // namespace quenlo::app::carried

namespace quenlo::app {

// A file carried inside the executable: the button pictures (each also at twice the size, named
// with "@2x") and the window icon.
struct CarriedFile {
    std::string_view name;  // the file's name in app/pictures
    std::span<const std::uint8_t> bytes;
};

std::span<const CarriedFile> carriedFiles();

// The bytes of the carried file of that name; empty when there is none.
std::span<const std::uint8_t> carriedFile(std::string_view name);

}  // namespace quenlo::app
