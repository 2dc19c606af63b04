#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

// The sample CSV contact file the tool writes for the user to fill in.
namespace quenlo {

// The sample file's content, byte for byte (code page 936).
extern const std::string_view kSampleCsvText;

// The sample file's name, as a native (UTF-8) file name.
inline constexpr std::string_view kSampleCsvFileName = "csv\xE6\xA0\xBC\xE5\xBC\x8F.csv";  // csv格式.csv

// Where writeSampleCsvFile puts the sample file: the file name in `folder`, one separator between.
std::filesystem::path sampleCsvFilePath(const std::filesystem::path& folder);

// Writes kSampleCsvText into the sample file in `folder`, replacing a file of that name, whole or not
// at all. Returns false when the file cannot be written, with the reason in `error` (see file_io).
[[nodiscard]] bool writeSampleCsvFile(const std::filesystem::path& folder, std::error_code* error = nullptr);

}  // namespace quenlo
