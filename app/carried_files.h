#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quenlo::app {

// A file carried inside the executable: the button pictures (each also at twice the size, named
// with "@2x") and the window icon, as app/CMakeLists.txt lists them.
struct CarriedFile {
    std::string_view name;  // the file's name in app/pictures
    std::span<const std::uint8_t> bytes;
};

// Every carried file; the table is generated at build time (see tools/embed_files.cpp).
std::span<const CarriedFile> carriedFiles();

// The bytes of the carried file of that name; empty when there is none.
std::span<const std::uint8_t> carriedFile(std::string_view name);

}  // namespace quenlo::app
