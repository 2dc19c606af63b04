#include "cli/record_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "cli/refusals.h"
#include "formats/vcard.h"
#include "platform/memory.h"

namespace quenlo::cli {

ChunkedOutput::ChunkedOutput(const std::optional<std::filesystem::path>& file) {
    // Room for a whole chunk and the record that passes it, so the buffer never grows again.
    buffer_.reserve(kChunkBytes + (kChunkBytes >> 4));
    memory::preferHugePages(buffer_.data(), buffer_.capacity());
    if (!file) return;
    name_ = file->string();
    file_.emplace(*file);
    if (!file_->ok()) fail(file_->error());
}

void ChunkedOutput::flush() {
    if (buffer_.empty()) return;
    if (file_) {
        if (!file_->write(buffer_)) fail(file_->error());
    } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
        throw OutputFailure(std::string(kCannotWriteStandardOutput));
    }
    buffer_.clear();
}

void ChunkedOutput::commit() {
    flush();
    if (!file_) {
        if (std::fflush(stdout) != 0) throw OutputFailure(std::string(kCannotWriteStandardOutput));
        return;
    }
    if (!file_->finish() || !file_->commit()) fail(file_->error());
}

void ChunkedOutput::fail(const std::error_code& error) {
    if (file_) file_->discard();
    throw OutputFailure("cannot write " + name_ + ": " + error.message());
}

std::filesystem::path partName(const std::filesystem::path& output, std::size_t part) {
    char number[32];
    std::snprintf(number, sizeof number, "-%03zu", part);
    std::filesystem::path name = output;
    name.replace_filename(output.stem().string() + number + output.extension().string());
    return name;
}

std::optional<std::size_t> partNumber(const std::filesystem::path& output, const std::string& fileName) {
    const std::string stem = output.stem().string() + "-";
    const std::string extension = output.extension().string();
    if (fileName.size() < stem.size() + 3 + extension.size() || !fileName.starts_with(stem) ||
        !fileName.ends_with(extension))
        return std::nullopt;
    const std::string digits = fileName.substr(stem.size(), fileName.size() - stem.size() - extension.size());
    if (digits.size() > 18 || (digits.size() > 3 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t part = std::stoull(digits);
    if (part == 0) return std::nullopt;
    return part;
}

RecordOutput::RecordOutput(const std::optional<std::filesystem::path>& output, VcardTarget target,
                           std::optional<std::size_t> perFile, std::ostream& written)
    : output_(output), target_(target), perFile_(perFile), written_(written) {}

void RecordOutput::add(std::string_view name, std::string_view number) {
    guarded([&] {
        if (!out_) open();
        appendVcardRecord(out_->text(), name, number, target_);
        out_->appended();
    });
    ++count_;
    if (perFile_ && ++inFile_ == *perFile_) commitPart();
}

void RecordOutput::add(const Card& card) {
    guarded([&] {
        if (!out_) open();
        appendVcardRecord(out_->text(), card, target_);
        out_->appended();
    });
    ++count_;
    if (perFile_ && ++inFile_ == *perFile_) commit();
}

void RecordOutput::commit() {
    commitPart();
    if (perFile_ && files_ > 0) removeOlderParts();
}

void RecordOutput::commitPart() {
    if (!out_) return;
    guarded([&] { out_->commit(); });
    out_.reset();
    if (!perFile_) return;
    ++files_;
    written_ << part_.string() << std::endl;
}

void RecordOutput::open() {
    if (perFile_) {
        part_ = partName(*output_, files_ + 1);
        inFile_ = 0;
    }
    out_.emplace(perFile_ ? std::optional(part_) : output_);
}

std::vector<std::filesystem::path> RecordOutput::olderParts() const {
    std::vector<std::pair<std::size_t, std::filesystem::path>> found;
    const std::filesystem::path folder = output_->parent_path();
    // In a shared folder (/tmp) a file of that name another user made is theirs, not an older part.
    const bool shared = file_io::isSharedFolder(folder);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto part = partNumber(*output_, it->path().filename().string());
        if (!part || *part <= files_) continue;
        // A folder or a device of that name is no file this tool wrote.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ||
            (shared && info.st_uid != ::geteuid()))
            continue;
        found.emplace_back(*part, partName(*output_, *part));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> names;
    for (auto& [part, name] : found)
        names.push_back(std::move(name));
    return names;
}

namespace {

// "out-006.vcf is", "2 files from out-006.vcf to out-007.vcf are": names highest first.
std::string describeParts(const std::vector<std::filesystem::path>& names) {
    if (names.size() == 1) return names.front().string() + " is";
    return std::to_string(names.size()) + " files from " + names.back().string() + " to " +
           names.front().string() + " are";
}

}  // namespace

// Highest first, so that what an interruption leaves is still a run of numbers from 001.
void RecordOutput::removeOlderParts() {
    std::vector<std::filesystem::path> names = olderParts();
    while (!names.empty()) {
        if (::unlink(names.front().c_str()) != 0 && errno != ENOENT) {
            const std::error_code error = lastSystemError();
            throw OutputFailure("cannot remove " + names.front().string() + ": " + error.message() + " (" +
                                describeParts(names) + " left from an earlier run)");
        }
        names.erase(names.begin());
    }
}

// A failure in a split output also says how many files are already whole in place, and which files
// of an earlier run now follow them.
template <typename Step>
void RecordOutput::guarded(Step&& step) {
    try {
        step();
    } catch (const OutputFailure& failure) {
        out_.reset();
        if (!perFile_) throw;
        std::string message = std::string(failure.what()) + " (" + std::to_string(files_) + " file" +
                              (files_ == 1 ? "" : "s") + " written before it";
        if (const auto older = files_ > 0 ? olderParts() : std::vector<std::filesystem::path>{};
            !older.empty())
            message += "; " + describeParts(older) + " left from an earlier run";
        throw OutputFailure(message + ")");
    }
}

}  // namespace quenlo::cli
