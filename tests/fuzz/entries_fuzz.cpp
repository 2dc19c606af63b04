// libFuzzer target for entry splitting and repeat removal: the count always equals the entries,
// entries are trimmed single lines, joining and splitting again changes nothing, and the removal
// of repeats keeps exactly the first entry of each number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/entries.h"
#include "fuzz_target.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = quenlo::splitEntries(text);
    check(quenlo::countEntries(text) == entries.size());
    for (const std::string& e : entries) {
        check(!e.empty() && !isBlank(e.front()) && !isBlank(e.back()));
        check(e.find_first_of("\r\n") == std::string::npos);
    }
    check(quenlo::splitEntries(quenlo::joinEntries(entries)) == entries);

    const std::vector<std::size_t> keep = quenlo::firstOccurrences(entries);
    std::set<std::string> seen;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool first = seen.insert(quenlo::numberKey(entries[i])).second;
        const bool kept = next < keep.size() && keep[next] == i;
        check(first == kept);
        next += kept;
    }
    check(next == keep.size());
    return 0;
}
