#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The table embed_files writes for the test of its table form, declared as the program's own is
// (app/carried_files.h).
namespace quenlo::embedded {

struct CarriedFile {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

std::span<const CarriedFile> carriedFiles();

}  // namespace quenlo::embedded
