#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "formats/vcard_target.h"

// What the list commands do to the texts of the boxes, apart from the window. Every command splits
// the boxes with the one entries rule (splitEntries), so the count shown always equals what
// generation will use.
namespace quenlo::app {

// The VCF code of the two boxes for `target` (the target's bytes: UTF-8 for 3.0), or the message
// that refuses them.
struct Generation {
    std::optional<Message> refusal;
    std::string vcfCode;
};
Generation generateVcfCode(std::string_view nameText, std::string_view numberText,
                           VcardTarget target = VcardTarget::Vcard21);

// Told how many records of how many are written, every few thousand; false stops the work, and the
// generation then holds no code.
using KeepGoing = std::function<bool(std::size_t done, std::size_t total)>;
Generation generateVcfCode(std::string_view nameText, std::string_view numberText, VcardTarget target,
                           const KeepGoing& keepGoing);

// The boxes after removing repeated numbers: the first occurrence of each number stays, in order.
// When the name box has as many entries as the number box, the names at the removed positions go
// too, so that pairs stay aligned; otherwise `nameText` holds nothing and the names stay as they are.
struct WithoutRepeats {
    std::string numberText;
    std::optional<std::string> nameText;
};
WithoutRepeats removeRepeatedNumbers(std::string_view nameText, std::string_view numberText);

// `count` names of five random upper-case letters, all different, since phones merge contacts
// that share a name. The same seed gives the same names.
std::vector<std::string> randomNames(std::size_t count, std::uint64_t seed);

}  // namespace quenlo::app
