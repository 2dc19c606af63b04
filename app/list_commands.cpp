/*
 * Turns the box texts into the results of the list commands: VCF code, the boxes without repeated
 * numbers, and random five-letter names. Generation counts the entries of both texts and refuses
 * empty or unequal lists before it writes anything. It then walks both texts with EntryCursor and
 * appends one record per pair. Repeat removal splits the number text, keeps the indices of first
 * occurrences, and applies the same indices to the names when the counts agree.
 */
#include "app/list_commands.h"

#include <random>
#include <unordered_set>

#include "formats/contact.h"
#include "formats/entries.h"
#include "formats/vcard.h"

namespace quenlo::app {
namespace {

constexpr int kRandomNameLength = 5;
constexpr std::size_t kRecordsBetweenReports = 4096;
constexpr std::uint32_t kLetters = 26;
// 26^5 = 11,881,376 distinct names, which fits in 32 bits.
constexpr std::uint32_t kDistinctNames = kLetters * kLetters * kLetters * kLetters * kLetters;

// Writes `index` as five base-26 digits, the least significant at the right. Example: 27 = 1·26 +
// 1 gives "AAABB", and 0 gives "AAAAA".
std::string nameNumbered(std::uint32_t index) {
    std::string name(kRandomNameLength, 'A');
    for (int i = kRandomNameLength - 1; i >= 0; --i) {
        name[static_cast<std::size_t>(i)] = static_cast<char>('A' + index % kLetters);
        index /= kLetters;
    }
    return name;
}

}  // namespace

Generation generateVcfCode(std::string_view nameText, std::string_view numberText, VcardTarget target) {
    return generateVcfCode(nameText, numberText, target, {});
}

// The entries are walked in place, so a million of them need no copies besides the records.
Generation generateVcfCode(std::string_view nameText, std::string_view numberText, VcardTarget target,
                           const KeepGoing& keepGoing) {
    const std::size_t names = countEntries(nameText);
    const std::size_t numbers = countEntries(numberText);
    // The names are checked first, so two empty boxes get EnterNamesAndNumbers rather than
    // CountsMustMatch. Either refusal carries no code.
    if (names == 0 || numbers == 0) return {Message::EnterNamesAndNumbers, {}};
    if (names != numbers) return {Message::CountsMustMatch, {}};
    Generation generation;
    EntryCursor nameCursor(nameText);
    EntryCursor numberCursor(numberText);
    std::string_view name, number;
    // Only a capacity estimate from the record size hint and the text sizes; appending may still
    // grow the string.
    generation.vcfCode.reserve(names * vcardRecordSizeHint({}) + nameText.size() * 4 + numberText.size());
    for (std::size_t done = 0; nameCursor.next(name) && numberCursor.next(number); ++done) {
        // Reports at 0, 4096, 8192 and so on records done. A false answer returns a default
        // Generation: no refusal and no code.
        if (keepGoing && done % kRecordsBetweenReports == 0 && !keepGoing(done, names)) return {};
        appendVcardRecord(generation.vcfCode, name, number, target);
    }
    // A last report with done equal to total; its answer is not used.
    if (keepGoing) keepGoing(names, names);
    return generation;
}

WithoutRepeats removeRepeatedNumbers(std::string_view nameText, std::string_view numberText) {
    const std::vector<std::string> numbers = splitEntries(numberText);
    const std::vector<std::size_t> keep = firstOccurrences(numbers);

    std::vector<std::string> keptNumbers;
    keptNumbers.reserve(keep.size());
    for (std::size_t i : keep)
        keptNumbers.push_back(numbers[i]);

    WithoutRepeats result{joinEntries(keptNumbers), std::nullopt};
    const std::vector<std::string> names = splitEntries(nameText);
    // Names are thinned by the same indices only when both lists have equal length; otherwise
    // nameText stays empty (nullopt).
    if (names.size() == numbers.size()) {
        std::vector<std::string> keptNames;
        keptNames.reserve(keep.size());
        for (std::size_t i : keep)
            keptNames.push_back(names[i]);
        result.nameText = joinEntries(keptNames);
    }
    return result;
}

std::vector<std::string> randomNames(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::uint32_t> pick(0, kDistinctNames - 1);
    std::unordered_set<std::uint32_t> used;
    used.reserve(count < kDistinctNames ? count : kDistinctNames);
    std::vector<std::string> names;
    names.reserve(count);
    while (names.size() < count) {
        // Past 26^5 names no new one is left; repeats are then unavoidable, so start afresh.
        if (used.size() == kDistinctNames) used.clear();
        const std::uint32_t index = pick(random);
        // An index already drawn is discarded and drawn again. Near 26^5 names, a single new name
        // may take many draws.
        if (used.insert(index).second) names.push_back(nameNumbered(index));
    }
    return names;
}

}  // namespace quenlo::app
