#include "cli/record_output.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "cli/refusals.h"
#include "formats/vcard.h"
#include "platform/memory.h"

namespace quenlo::cli {

namespace {

void reserveChunk(std::string& buffer) {
    // Room for a whole chunk and the record that passes it, so the buffer never grows again.
    buffer.reserve(ChunkedOutput::kChunkBytes + (ChunkedOutput::kChunkBytes >> 4));
    memory::preferHugePages(buffer.data(), buffer.capacity());
}

}  // namespace

ChunkedOutput::ChunkedOutput(const std::optional<std::filesystem::path>& file) {
    reserveChunk(buffer_);
    if (!file) return;
    name_ = file->string();
    file_.emplace(*file);
    if (!file_->ok()) fail(file_->error());
}

ChunkedOutput::~ChunkedOutput() {
    stopWriter();
}

bool ChunkedOutput::write(std::string_view bytes) {
    if (file_) return file_->write(bytes);
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

void ChunkedOutput::writeFailed() {
    if (file_)
        fail(file_->error());
    else
        failure_ = failed(std::string(kCannotWriteStandardOutput));
}

void ChunkedOutput::writerLoop() {
    // The second buffer's pages are first touched here, while the first chunk is being made: on a
    // virtual machine each fresh page costs a fault that takes longer than filling it.
    reserveChunk(beingWritten_);
    beingWritten_.resize(beingWritten_.capacity());
    beingWritten_.clear();
    std::unique_lock lock(mutex_);
    ready_ = true;
    changed_.notify_all();
    for (;;) {
        changed_.wait(lock, [&] { return writing_ || stopping_; });
        if (!writing_) return;
        // The chunk is made in objects of this thread's own: the caller reads the members beside
        // these for every record, and a cache line written here meanwhile would be taken from it
        // each time.
        std::string text;
        RecordBatch batch;
        text.swap(beingWritten_);
        batch.swap(batchBeingMade_);
        lock.unlock();
        bool written = false;
        bool made = true;
        try {
            batch.appendRecords(text);
            written = write(text);
        } catch (const std::bad_alloc&) {
            made = false;  // the run ends as it would have on the caller's thread
        }
        batch.clear();
        lock.lock();
        text.swap(beingWritten_);
        batch.swap(batchBeingMade_);
        outOfMemory_ = outOfMemory_ || !made;
        writeFailed_ = writeFailed_ || (made && !written);
        writing_ = false;
        changed_.notify_all();
    }
}

void ChunkedOutput::waitForWriter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_ && !writing_; });
    const bool threadFailed = std::exchange(writeFailed_, false);
    const bool noMemory = std::exchange(outOfMemory_, false);
    lock.unlock();
    if (noMemory) throw std::bad_alloc();
    if (threadFailed) writeFailed();
}

void ChunkedOutput::stopWriter() {
    if (!writer_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void ChunkedOutput::flush() {
    if (!failure_ && !writer_.joinable()) {
        writer_ = std::thread([this] { writerLoop(); });
        nextStep_ = kChunkBytes;
        if (buffer_.size() < kChunkBytes) return;
    }
    const bool nothing = buffer_.empty() && batch_.empty();
    if (!failure_ && !nothing) waitForWriter();
    if (failure_) {
        // Nothing more goes out; what the readers still append must not pile up meanwhile.
        buffer_.clear();
        batch_.clear();
        return;
    }
    if (nothing) return;
    {
        const std::lock_guard lock(mutex_);
        buffer_.swap(beingWritten_);
        batch_.swap(batchBeingMade_);
        writing_ = true;
    }
    changed_.notify_all();
    buffer_.clear();
}

void ChunkedOutput::addRecord(VcardTarget target, std::string_view name, std::string_view number) {
    if (!writer_.joinable()) {
        appendVcardRecord(buffer_, name, number, target);
        appended();
        return;
    }
    if (failure_) return;
    batch_.add(target, name, number);
    if (batch_.full()) flush();
}

Outcome ChunkedOutput::commit() {
    if (writer_.joinable()) {
        waitForWriter();
        stopWriter();
    }
    if (!failure_) batch_.appendRecords(buffer_);
    batch_.clear();
    if (!failure_ && !buffer_.empty() && !write(buffer_)) writeFailed();
    buffer_.clear();
    if (failure_) return failure_;
    if (!file_) {
        if (std::fflush(stdout) != 0) failure_ = failed(std::string(kCannotWriteStandardOutput));
        return failure_;
    }
    if (!file_->finish() || !file_->commit()) fail(file_->error());
    return failure_;
}

// Only while the writing thread writes nothing: the file is its own until then.
void ChunkedOutput::fail(const std::error_code& error) {
    if (file_) file_->discard();
    failure_ = failed("cannot write " + name_ + ": " + error.message());
}

RecordOutput::RecordOutput(const std::optional<std::filesystem::path>& output, VcardTarget target,
                           std::optional<std::size_t> perFile, std::ostream& written)
    : output_(output), target_(target), perFile_(perFile), written_(written) {}

void RecordOutput::add(std::string_view name, std::string_view number) {
    if (failure_ || (!out_ && !open())) return;
    out_->addRecord(target_, name, number);
    if (out_->failure()) return fail(out_->failure()->reason);
    ++count_;
    if (perFile_ && ++inFile_ == *perFile_) commitPart();
}

void RecordOutput::add(const Card& card) {
    if (failure_ || (!out_ && !open())) return;
    appendVcardRecord(out_->text(), card, target_);
    out_->appended();
    if (out_->failure()) return fail(out_->failure()->reason);
    ++count_;
    if (perFile_ && ++inFile_ == *perFile_) commitPart();
}

Outcome RecordOutput::commit() {
    commitPart();
    if (!failure_ && perFile_ && files_ > 0) removeOlderParts();
    return failure_;
}

void RecordOutput::commitPart() {
    if (!out_ || failure_) return;
    if (Outcome failed = out_->commit()) return fail(std::move(failed->reason));
    out_.reset();
    if (!perFile_) return;
    ++files_;
    written_ << part_.string() << std::endl;
}

bool RecordOutput::open() {
    if (perFile_) {
        part_ = partName(*output_, files_ + 1);
        inFile_ = 0;
    }
    out_.emplace(perFile_ ? std::optional(part_) : output_);
    if (!out_->failure()) return true;
    fail(out_->failure()->reason);
    return false;
}

std::vector<std::filesystem::path> RecordOutput::olderParts() const {
    return split_parts::olderParts(*output_, files_);
}

namespace {

// "out-006.vcf is", "2 files from out-006.vcf to out-007.vcf are": names highest first.
std::string describeParts(const std::vector<std::filesystem::path>& names) {
    if (names.size() == 1) return names.front().string() + " is";
    return std::to_string(names.size()) + " files from " + names.back().string() + " to " +
           names.front().string() + " are";
}

}  // namespace

void RecordOutput::removeOlderParts() {
    std::error_code error;
    std::vector<std::filesystem::path> left;
    if (!split_parts::removeOlderParts(*output_, files_, &error, &left))
        failure_ = failed("cannot remove " + left.front().string() + ": " + error.message() + " (" +
                          describeParts(left) + " left from an earlier run)");
}

// A failure in a split output also says how many files are already whole in place, and which files
// of an earlier run now follow them.
void RecordOutput::fail(std::string message) {
    out_.reset();
    if (perFile_) {
        message += " (" + std::to_string(files_) + " file" + (files_ == 1 ? "" : "s") + " written before it";
        if (const auto older = files_ > 0 ? olderParts() : std::vector<std::filesystem::path>{};
            !older.empty())
            message += "; " + describeParts(older) + " left from an earlier run";
        message += ")";
    }
    failure_ = failed(std::move(message));
}

}  // namespace quenlo::cli
