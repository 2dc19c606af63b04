/*
 * Aligns buffers to 2 MB and asks the kernel, through madvise, to back them with huge pages.
 * HugePageBuffer allocates a rounded, aligned block, so preferHugePages covers all of it; resize
 * copies the kept prefix from the old block before freeing it.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quenlo::memory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} * 1024 * 1024;

}  // namespace

void preferHugePages(void* data, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end rounds down: start 0x1F0000 with size 0x300000 advises
    // 0x200000 up to 0x400000.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last <= first) return;
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

HugePageBuffer::HugePageBuffer(std::size_t size) {
    resize(size, 0);
}

HugePageBuffer::~HugePageBuffer() {
    std::free(data_);
}

void HugePageBuffer::resize(std::size_t size, std::size_t kept) {
    const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    auto* data = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
    if (data == nullptr) throw std::bad_alloc();
    preferHugePages(data, rounded);
    if (kept > 0) std::memcpy(data, data_, kept);
    std::free(data_);
    data_ = data;
    size_ = size;
}

}  // namespace quenlo::memory
