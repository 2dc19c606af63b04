#include "formats/text_file.h"

#include "platform/codepage.h"

namespace quenlo {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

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

// Calls each(line, number) for every physical line (CR LF, LF or a lone CR ending it).
template <typename F>
void forEachLine(std::string_view text, F&& each) {
    std::size_t number = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        each(text.substr(start, end - start), number++);
        if (end == text.size()) break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

// Reports every line of converted text that holds a replacement for bytes that could not be read.
void reportReplacedLines(std::string_view gbk, std::vector<ReadProblem>& problems) {
    forEachLine(gbk, [&](std::string_view line, std::size_t number) {
        if (!codepage::readsCleanly(line)) problems.push_back({number, ReadProblem::Kind::InvalidBytes});
    });
}

// A code page 936 export saved with a UTF-8 byte-order mark: most of its lines with non-ASCII bytes
// are not UTF-8, while the whole reads cleanly as code page 936. Converting it as UTF-8 would
// replace every name.
bool isMislabelledGbk(std::string_view body) {
    if (codepage::isValidUtf8(body)) return false;
    std::size_t nonAscii = 0, notUtf8 = 0;
    forEachLine(body, [&](std::string_view line, std::size_t) {
        if (codepage::isAscii(line)) return;
        ++nonAscii;
        notUtf8 += !codepage::isValidUtf8(line);
    });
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

std::string textFileToGbk(std::string_view bytes, std::vector<ReadProblem>* problems) {
    if (const Utf16Mark* utf16 = utf16MarkOf(bytes)) {
        std::size_t invalid = 0;
        std::string gbk;
        codepage::convertCharset(bytes.substr(utf16->mark.size()), utf16->charset, "GBK", gbk, &invalid);
        if (invalid > 0 && problems) reportReplacedLines(gbk, *problems);
        return gbk;
    }
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
        if (isMislabelledGbk(bytes)) {
            if (problems) problems->push_back({0, ReadProblem::Kind::NotUtf8});
            return std::string(bytes);
        }
    } else if (!isUtf8Text(bytes)) {
        return std::string(bytes);
    }
    std::size_t invalid = 0;
    std::string gbk = codepage::utf8ToGbk(bytes, &invalid);
    if (invalid > 0 && problems) reportReplacedLines(gbk, *problems);
    return gbk;
}

}  // namespace quenlo
