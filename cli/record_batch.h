#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/vcard_target.h"

// Names and numbers whose records are still to be made: gathered by the thread that reads them, and
// made into text by the one that writes, so the two threads share the work of a long conversion.
namespace quenlo::cli {

class RecordBatch {
  public:
    // About 2 MiB of records: a few writes per chunk, and little to wait for at the end.
    static constexpr std::size_t kRecords = 16'384;
    // Long names fill a batch sooner.
    static constexpr std::size_t kBytes = std::size_t{1} << 20;

    void add(VcardTarget target, std::string_view name, std::string_view number) {
        target_ = target;
        bytes_ += name;
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_ += number;
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    bool full() const { return ends_.size() >= 2 * kRecords || bytes_.size() >= kBytes; }
    bool empty() const { return ends_.empty(); }
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    void swap(RecordBatch& other) noexcept {
        std::swap(target_, other.target_);
        bytes_.swap(other.bytes_);
        ends_.swap(other.ends_);
    }

    // Appends the records, in the order they were added.
    void appendRecords(std::string& text) const;

  private:
    VcardTarget target_ = VcardTarget::Vcard21;
    std::string bytes_;                // each name, then its number
    std::vector<std::uint32_t> ends_;  // where each ends in bytes_
};

}  // namespace quenlo::cli
