#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/contact.h"

// Text files of contacts as they come: code page 936, UTF-8 or UTF-16, brought to code page 936.
namespace quenlo {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The text of a file in code page 936: UTF-16 (by byte-order mark) and UTF-8 (by byte-order mark,
// or valid UTF-8 holding non-ASCII bytes) are converted, anything else is taken as code page 936 already. A
// file with the mark whose lines are mostly not UTF-8, yet read cleanly as code page 936, is taken as code
// page 936 (NotUtf8 at line 0): an export saved with the wrong mark. Every line that came out of the
// conversion with a replacement character is an InvalidBytes problem.
std::string textFileToGbk(std::string_view bytes, std::vector<ReadProblem>* problems = nullptr);

// The same text without a copy of a file that needs no conversion: a view of `bytes`, or of
// `converted`, which then holds the converted text.
std::string_view textFileAsGbk(std::string_view bytes, std::string& converted,
                               std::vector<ReadProblem>* problems = nullptr);

// True for UTF-8 text: a UTF-8 byte-order mark, or valid UTF-8 holding non-ASCII bytes.
bool isUtf8Text(std::string_view bytes);

// True for UTF-16 text, which always starts with its byte-order mark.
bool isUtf16Text(std::string_view bytes);

}  // namespace quenlo
