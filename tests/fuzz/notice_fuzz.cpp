// libFuzzer target for reading the notice page: no crash, no sanitizer report, the label is one
// line, and only an http or https address is ever handed to the desktop's opener.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "net/notice_banner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const auto fields = quenlo::net::noticeFields(page);
    if (!fields) return 0;
    if (quenlo::net::noticeLabelText(*fields).find_first_of("\r\n") != std::string::npos) std::abort();
    for (std::string_view details : {std::string_view(fields->details), page}) {
        const auto address = quenlo::net::noticeAddress(details);
        if (!address) continue;
        std::string scheme = address->substr(0, 8);
        for (char& c : scheme)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!scheme.starts_with("http://") && !scheme.starts_with("https://")) std::abort();
    }
    return 0;
}
