#include "formats/text_file.h"

#include <utility>

#include "formats/line_cursor.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

// Excel's and WPS's "Unicode text" is UTF-16 with a byte-order mark.
struct Utf16Mark {
    std::string_view mark;
    std::string_view charset;
};
constexpr Utf16Mark kUtf16Marks[] = {{"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};

const Utf16Mark* utf16MarkOf(std::string_view bytes) {
    for (const auto& m : kUtf16Marks)
        if (bytes.starts_with(m.mark)) return &m;
    return nullptr;
}

// Reports every line of converted text that holds a replacement for bytes that could not be read.
void reportReplacedLines(std::string_view gbk, std::vector<ReadProblem>& problems) {
    LineCursor lines(gbk);
    for (std::string_view line; lines.next(line);)
        if (!codepage::readsCleanly(line))
            problems.push_back({lines.number(), ReadProblem::Kind::InvalidBytes});
}

// A code page 936 export saved with a UTF-8 byte-order mark: most of its lines with non-ASCII bytes
// are not UTF-8, while the whole reads cleanly as code page 936. Converting it as UTF-8 would
// replace every name.
bool isMislabelledGbk(std::string_view body) {
    if (codepage::isValidUtf8(body)) return false;
    std::size_t nonAscii = 0, notUtf8 = 0;
    LineCursor lines(body);
    for (std::string_view line; lines.next(line);) {
        if (codepage::isAscii(line)) continue;
        ++nonAscii;
        notUtf8 += !codepage::isValidUtf8(line);
    }
    return notUtf8 * 2 > nonAscii && codepage::readsCleanly(body);
}

}  // namespace

bool isUtf8Text(std::string_view bytes) {
    // Code page 936 text that happens to be valid UTF-8 exists, but only in short texts of a few
    // rare characters; a UTF-8 file read as code page 936 would lose every name.
    return bytes.starts_with(kUtf8ByteOrderMark) ||
           (!codepage::isAscii(bytes) && codepage::isValidUtf8(bytes));
}

bool isUtf16Text(std::string_view bytes) {
    return utf16MarkOf(bytes) != nullptr;
}

std::string_view textFileAsGbk(std::string_view bytes, std::string& converted,
                               std::vector<ReadProblem>* problems) {
    std::size_t invalid = 0;
    if (const Utf16Mark* utf16 = utf16MarkOf(bytes)) {
        // Both UTF-16 charsets are always known, so the conversion cannot be refused.
        [[maybe_unused]] const bool known = codepage::convertCharset(
            bytes.substr(utf16->mark.size()), utf16->charset, "GBK", converted, &invalid);
    } else {
        if (bytes.starts_with(kUtf8ByteOrderMark)) {
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
            if (isMislabelledGbk(bytes)) {
                if (problems) problems->push_back({0, ReadProblem::Kind::NotUtf8});
                return bytes;
            }
        } else if (!isUtf8Text(bytes)) {
            return bytes;
        }
        converted = codepage::utf8ToGbk(bytes, &invalid);
    }
    if (invalid > 0 && problems) reportReplacedLines(converted, *problems);
    return converted;
}

std::string textFileToGbk(std::string_view bytes, std::vector<ReadProblem>* problems) {
    std::string converted;
    const std::string_view text = textFileAsGbk(bytes, converted, problems);
    return text.data() == converted.data() ? std::move(converted) : std::string(text);
}

}  // namespace quenlo
