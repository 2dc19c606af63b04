// libFuzzer target for the regular-expression object with any pattern, options and text: no crash,
// no sanitizer report, no endless search, and the matches it hands out agree with one another.
//
// Input: one byte of options, then the pattern up to the first NUL byte, then the text; the
// replacement is the pattern's last few bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "net/regex_object.h"
#include "platform/codepage.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    quenlo::net::RegexOptions options;
    options.ignoreCase = data[0] & 1;
    options.multiline = data[0] & 2;
    options.global = data[0] & 4;
    options.singleline = data[0] & 8;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view pattern = rest.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    const std::string_view replacement =
        pattern.substr(pattern.size() - std::min<std::size_t>(pattern.size(), 6));

    quenlo::net::RegexObject re;
    const bool valid = re.create(pattern, options);
    const int count = re.search(text);
    check(count == re.matchCount());
    check(valid || count == 0);
    check(options.global || count <= 1);
    for (int m = -1; m <= count && m < 64; ++m) {
        const bool exists = m >= 0 && m < count;
        check((re.matchPosition(m) >= 0) == exists);
        if (!exists) check(re.matchText(m).empty());
        const int groups = re.subMatchCount(m);
        check(groups >= 0);
        for (int g = 0; g <= groups + 1 && g < 16; ++g)
            re.subMatchText(m, g);
    }
    const std::string replaced = re.replace(text, replacement);
    // Text that survives the trip through UTF-16 comes back as it was when nothing matched.
    if (count == 0 && quenlo::codepage::readsCleanly(text)) check(replaced == text);
    return 0;
}
