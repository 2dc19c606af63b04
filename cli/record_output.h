#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/outcome.h"
#include "cli/record_batch.h"
#include "formats/card.h"
#include "formats/vcard_target.h"
#include "platform/file_io.h"
#include "platform/split_parts.h"

// Where the batch converter's output goes while it is being made. The text is made into one reused
// buffer and handed on a few MiB at a time, so a million records never stand in memory at once: on
// virtual machines first touching 150 MB of fresh memory costs more kernel time than writing it.
namespace quenlo::cli {

// Text for standard output, or for a file that is written whole or not at all: into a temporary
// file beside it, put in place by commit(). Without commit() (a failure, a refusal found after the
// text was made) the temporary file is removed and the file at the name stays as it was.
//
// A write that fails ends the output: failure() then holds the message for the user ("cannot write
// OUT.vcf: No space left on device"), text appended later is dropped, and commit() returns it.
//
// Once there is more than one chunk, a thread of its own writes each full chunk while the next is
// made in a second buffer: copying a chunk into the system's cache takes about as long as making
// it, and the two run side by side. A write that fails there is seen at the next chunk or at commit().
// From then on the records of names and numbers (addRecord) are made by that thread too, a batch at
// a time, while the caller reads the next ones.
class ChunkedOutput {
  public:
    // How much text is gathered before it is written.
    static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;

    // Standard output when `file` is nothing.
    explicit ChunkedOutput(const std::optional<std::filesystem::path>& file);
    ~ChunkedOutput();
    ChunkedOutput(const ChunkedOutput&) = delete;
    ChunkedOutput& operator=(const ChunkedOutput&) = delete;

    // Append to this, then call appended().
    std::string& text() {
        if (!batch_.empty()) flush();  // the batch's records come first
        return buffer_;
    }
    // Appends the record of a name and number, as appendVcardRecord makes it.
    void addRecord(VcardTarget target, std::string_view name, std::string_view number);
    void appended() {
        if (buffer_.size() >= nextStep_) flush();
    }
    // Writes the rest and puts the file in place.
    [[nodiscard]] Outcome commit();
    const Outcome& failure() const { return failure_; }

  private:
    // Starts the writing thread half way through the first chunk, then hands on each full one.
    void flush();
    // Writes `bytes` to the output; false when that failed.
    bool write(std::string_view bytes);
    void writeFailed();
    // Waits until the writing thread has written what it was given, and takes over its failure.
    void waitForWriter();
    void writerLoop();
    void stopWriter();
    void fail(const std::error_code& error);

    std::optional<file_io::ReplacementFile> file_;
    std::string name_;
    std::string buffer_;
    RecordBatch batch_;  // records to make after buffer_, once the writing thread runs
    std::size_t nextStep_ = kChunkBytes / 2;
    Outcome failure_;
    // Shared with the writing thread, under mutex_: the chunk it writes while `writing_`. The file
    // is the thread's while it writes. Its batch's records are made after the chunk's text.
    std::string beingWritten_;
    RecordBatch batchBeingMade_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;  // the second buffer's memory is in place
    bool writing_ = false;
    bool writeFailed_ = false;
    bool outOfMemory_ = false;  // passed on to the caller's thread, as std::bad_alloc
    bool stopping_ = false;
    std::thread writer_;
};

// Records to one output or, with `perFile`, to numbered files of at most that many contacts each
// (OUT.vcf gives OUT-001.vcf, OUT-002.vcf, ...). Each file is written whole or not at all and its
// name goes to `written` once it is in place, so a failure part-way leaves whole files the user has
// been told about, and which files of an earlier run with more parts are left after them. Once the
// last file is in place, the parts of such an earlier run past it are removed, so that the numbered
// files are this run's records and no others. Nothing is written before the first record.
//
// Records are added from inside the readers, which cannot be stopped: once a write failed, add()
// does nothing, failure() says why and commit() returns it.
class RecordOutput {
  public:
    RecordOutput(const std::optional<std::filesystem::path>& output, VcardTarget target,
                 std::optional<std::size_t> perFile, std::ostream& written);

    void add(std::string_view name, std::string_view number);
    // The record of a card with every field (see appendVcardRecord for cards).
    void add(const Card& card);
    std::size_t count() const { return count_; }
    // Puts the last file in place and removes older parts past it.
    [[nodiscard]] Outcome commit();
    const Outcome& failure() const { return failure_; }

  private:
    void commitPart();
    [[nodiscard]] bool open();
    // Files of a split output numbered past the parts this run has put in place, highest first.
    std::vector<std::filesystem::path> olderParts() const;
    void removeOlderParts();
    void fail(std::string message);

    std::optional<std::filesystem::path> output_;
    VcardTarget target_;
    std::optional<std::size_t> perFile_;
    std::ostream& written_;
    std::optional<ChunkedOutput> out_;
    std::filesystem::path part_;
    std::size_t inFile_ = 0;
    std::size_t count_ = 0;
    std::size_t files_ = 0;
    Outcome failure_;
};

// The names of a split output's files, shared with the window's split export.
using split_parts::partName;
using split_parts::partNumber;

}  // namespace quenlo::cli
