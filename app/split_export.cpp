/*
 * Cuts a VCF code at record starts: splitRecords walks it line by line, asks beginsRecord of each
 * line, and starts a new group before any record that would overflow the current one.
 */
#include "app/split_export.h"

#include "platform/ascii.h"

namespace quenlo::app {
namespace {

// True for "BEGIN:VCARD" in any letter case, followed by nothing but blanks.
bool beginsRecord(std::string_view line) {
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    return line.size() >= kBegin.size() && ascii::equalsNoCase(line.substr(0, kBegin.size()), kBegin) &&
           ascii::trimBlanks(line.substr(kBegin.size())).empty();
}

}  // namespace

std::vector<std::string> splitRecords(std::string_view vcfCode, std::size_t perFile) {
    std::vector<std::string> parts;
    std::size_t partStart = 0;
    std::size_t records = 0;
    for (std::size_t at = 0; at < vcfCode.size();) {
        std::size_t end = vcfCode.find('\n', at);
        end = end == std::string_view::npos ? vcfCode.size() : end + 1;
        std::string_view line = vcfCode.substr(at, end - at);
        // Drops CR and LF so CRLF lines still match, while cuts use the unstripped offsets.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (beginsRecord(line)) {
            // With perFile 2, the third BEGIN line finds records == 2 and starts group two there.
            if (records > 0 && records % perFile == 0) {
                parts.emplace_back(vcfCode.substr(partStart, at - partStart));
                partStart = at;
            }
            ++records;
        }
        at = end;
    }
    // Empty input still gives one empty group.
    if (partStart < vcfCode.size() || parts.empty()) parts.emplace_back(vcfCode.substr(partStart));
    return parts;
}

}  // namespace quenlo::app
