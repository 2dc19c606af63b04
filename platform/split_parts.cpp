/*
 * Names the numbered parts of a split output, reads part numbers back from file names, and removes
 * the parts an earlier split left past the new last one. olderParts scans the output's folder for
 * names that partNumber accepts beyond `kept` and sorts them descending; removeOlderParts unlinks
 * them in that order and stops at the first failure.
 */
#include "platform/split_parts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/file_io.h"
#include "platform/system_error.h"

namespace quenlo::split_parts {

std::filesystem::path partName(const std::filesystem::path& output, std::size_t part) {
    char number[32];
    // %03zu pads to three digits and lets larger numbers grow: part 7 gives "-007", part 1234
    // gives "-1234".
    std::snprintf(number, sizeof number, "-%03zu", part);
    std::filesystem::path name = output;
    name.replace_filename(output.stem().string() + number + output.extension().string());
    return name;
}

std::optional<std::size_t> partNumber(const std::filesystem::path& output, const std::string& fileName) {
    const std::string stem = output.stem().string() + "-";
    const std::string extension = output.extension().string();
    // Needs at least three digits between the stem's dash and the extension.
    if (fileName.size() < stem.size() + 3 + extension.size() || !fileName.starts_with(stem) ||
        !fileName.ends_with(extension))
        return std::nullopt;
    const std::string digits = fileName.substr(stem.size(), fileName.size() - stem.size() - extension.size());
    // A leading zero is allowed only with exactly three digits, so "0012" fails while "012" gives
    // 12; at most 18 digits keeps stoull within range.
    if (digits.size() > 18 || (digits.size() > 3 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t part = std::stoull(digits);
    // "000" is no part, since parts count from 1.
    if (part == 0) return std::nullopt;
    return part;
}

std::vector<std::filesystem::path> olderParts(const std::filesystem::path& output, std::size_t kept) {
    std::vector<std::pair<std::size_t, std::filesystem::path>> found;
    const std::filesystem::path folder = output.parent_path();
    const bool shared = file_io::isSharedFolder(folder);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto part = partNumber(output, it->path().filename().string());
        if (!part || *part <= kept) continue;
        // lstat judges a link by itself, not by its target.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ||
            (shared && info.st_uid != ::geteuid()))
            continue;
        found.emplace_back(*part, partName(output, *part));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> names;
    names.reserve(found.size());
    for (auto& [part, name] : found)
        names.push_back(std::move(name));
    return names;
}

bool removeOlderParts(const std::filesystem::path& output, std::size_t kept, std::error_code* error,
                      std::vector<std::filesystem::path>* left) {
    std::vector<std::filesystem::path> names = olderParts(output, kept);
    for (auto it = names.begin(); it != names.end(); ++it) {
        // A part that is already gone counts as removed.
        if (::unlink(it->c_str()) == 0 || errno == ENOENT) continue;
        if (error) *error = lastSystemError();
        // The part that failed and every lower one are still there, highest first.
        if (left) left->assign(it, names.end());
        return false;
    }
    return true;
}

}  // namespace quenlo::split_parts
