#pragma once

#include <cstddef>
#include <cstdint>

// What libFuzzer calls with every input, and the replay program with every saved one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
