#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// The numbered files of an output split into parts (OUT.vcf gives OUT-001.vcf, OUT-002.vcf, ...),
// as the batch converter and the window both write them, and the parts an earlier, longer split
// left past the new last one.
namespace quenlo::split_parts {

// The name of the `part`-th file (from 1): at least three digits before the extension.
std::filesystem::path partName(const std::filesystem::path& output, std::size_t part);

// Which part of a split output a file name (without its folder) is, as partName writes it, or
// nothing: "out-012.vcf" is part 12 of "out.vcf"; "out-12.vcf" and "out-0012.vcf" are no part.
std::optional<std::size_t> partNumber(const std::filesystem::path& output, const std::string& fileName);

// The files beside `output` numbered past its first `kept` parts, highest first. Only names partName
// writes, only files and links (a folder or a device of that name is nothing a split wrote), and in
// a shared folder (/tmp) only the user's own: a file another user made there is theirs.
std::vector<std::filesystem::path> olderParts(const std::filesystem::path& output, std::size_t kept);

// Removes olderParts, highest first, so that what an interruption leaves is still a run of numbers
// from 001. False when one cannot be removed: why in `error`, and the parts still there (highest
// first) in `left`.
[[nodiscard]] bool removeOlderParts(const std::filesystem::path& output, std::size_t kept,
                                    std::error_code* error, std::vector<std::filesystem::path>* left);

}  // namespace quenlo::split_parts
