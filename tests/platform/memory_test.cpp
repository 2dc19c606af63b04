#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using quenlo::memory::HugePageBuffer;

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The buffer starts on a huge page boundary, and growing it keeps what it was told to keep.
TEST(HugePageBuffer, StartsOnAHugePageAndKeepsItsFrontWhenGrown) {
    HugePageBuffer buffer(5000);
    ASSERT_EQ(buffer.size(), 5000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kHugePage, 0u);
    const std::string front = "BEGIN:VCARD\r\nN:";
    std::copy(front.begin(), front.end(), buffer.data());
    buffer.data()[4999] = 'x';
    buffer.resize(3 * kHugePage + 1, front.size());
    ASSERT_EQ(buffer.size(), 3 * kHugePage + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kHugePage, 0u);
    EXPECT_EQ(std::string_view(buffer.data(), front.size()), front);
    buffer.data()[buffer.size() - 1] = 'y';  // all of it may be written
    EXPECT_EQ(buffer.data()[buffer.size() - 1], 'y');
}

}  // namespace
