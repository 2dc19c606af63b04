#include "cli/vcf_file_reading.h"

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "formats/vcard_reader.h"
#include "platform/file_io.h"

namespace quenlo::cli {
namespace {

// Pieces read at once: one for each core. This thread's share, reading the file on and handing the
// contacts on, is small beside theirs, and a third piece held more memory for no time saved.
constexpr std::size_t kPiecesReadAtOnce = 2;

}  // namespace

bool readVcfFileSideBySide(const std::filesystem::path& path, const ContactSink& each,
                           std::vector<ReadProblem>& problems, std::error_code* error) {
    struct Reading {
        std::unique_ptr<VcfPiece> piece;
        std::future<void> done;  // goes before the piece: a future of std::async waits for its thread
    };
    std::vector<std::unique_ptr<VcfPiece>> spare;  // their buffers kept, so no fresh memory is filled
    std::deque<Reading> reading;
    VcfPiecesInOrder inOrder(each, problems);
    const auto takeOldest = [&] {
        Reading oldest = std::move(reading.front());
        reading.pop_front();
        oldest.done.get();  // running out of memory there ends the run here
        inOrder.add(*oldest.piece);
        spare.push_back(std::move(oldest.piece));
    };
    bool fileStart = true;
    const auto readPiece = [&](std::string_view bytes, bool last) -> std::size_t {
        const std::size_t used = last ? bytes.size() : VcfPiece::wholeRecordsIn(bytes);
        if (used == 0) return 0;
        std::unique_ptr<VcfPiece> piece;
        if (spare.empty()) {
            piece = std::make_unique<VcfPiece>();
        } else {
            piece = std::move(spare.back());
            spare.pop_back();
        }
        piece->text().assign(bytes.substr(0, used));
        VcfPiece* const read = piece.get();
        // Where no thread can be started now, the piece is read here when its turn comes.
        reading.push_back({std::move(piece), std::async(std::launch::async | std::launch::deferred,
                                                        [read, fileStart] { read->read(fileStart); })});
        fileStart = false;
        if (reading.size() == kPiecesReadAtOnce) takeOldest();
        return used;
    };
    if (!file_io::readFileInPieces(path, readPiece, error)) return false;
    while (!reading.empty())
        takeOldest();
    inOrder.finish();
    return true;
}

}  // namespace quenlo::cli
