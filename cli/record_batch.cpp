/*
 * Cuts the batch's packed bytes back into names and numbers and appends one vCard record for each
 * pair.
 */
#include "cli/record_batch.h"

#include "formats/vcard_writer.h"

namespace quenlo::cli {

void RecordBatch::appendRecords(std::string& text) const {
    const std::string_view bytes = bytes_;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < ends_.size(); i += 2) {
        // A name runs from the previous number's end up to ends_[i].
        const std::string_view name = bytes.substr(start, ends_[i] - start);
        const std::string_view number = bytes.substr(ends_[i], ends_[i + 1] - ends_[i]);
        appendVcardRecord(text, name, number, target_);
        start = ends_[i + 1];
    }
}

}  // namespace quenlo::cli
