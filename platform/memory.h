#pragma once

#include <cstddef>

// Hints about memory that the standard library cannot give.
namespace quenlo::memory {

// Asks for huge pages behind a large buffer that has been reserved but not yet written. Writing a
// bulk list's 150 MB of records into 4 KB pages costs some forty thousand page faults, more time
// than the writing itself; with 2 MB pages it costs a hundred. Only the part of the buffer that
// covers whole huge pages is advised, so nothing outside it is touched. A hint only: it may be
// ignored, and it changes no content.
void preferHugePages(void* data, std::size_t size);

// Bytes for a reused buffer, left as they come (not zero-filled), starting on a huge page boundary
// and backed by huge pages where the system offers them: all of it then costs a page fault per 2 MB,
// where a buffer of the standard library, which starts anywhere, is mostly in 4 KB pages.
class HugePageBuffer {
  public:
    explicit HugePageBuffer(std::size_t size);
    ~HugePageBuffer();
    HugePageBuffer(const HugePageBuffer&) = delete;
    HugePageBuffer& operator=(const HugePageBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Makes it `size` bytes long, keeping the first `kept`.
    void resize(std::size_t size, std::size_t kept);

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace quenlo::memory
