/*
 * Maps each vCard target to its fixed name in both directions through one table, whose first entry
 * is the default, and tells which targets write UTF-8.
 */
#include "formats/vcard_target.h"

namespace quenlo {
namespace {

constexpr VcardTargetName kNames[] = {
    {VcardTarget::Vcard21, "vcard21"},
    {VcardTarget::Vcard21WithoutBirthday, "vcard21-nobday"},
    {VcardTarget::Vcard30, "vcard30"},
};

}  // namespace

std::span<const VcardTargetName> vcardTargetNames() {
    return kNames;
}

std::string_view vcardTargetName(VcardTarget target) {
    for (const auto& n : kNames)
        if (n.target == target) return n.name;
    // An enumerator missing from the table gets the default's name, "vcard21".
    return kNames[0].name;
}

std::optional<VcardTarget> vcardTargetNamed(std::string_view name) {
    for (const auto& n : kNames)
        if (n.name == name) return n.target;
    return std::nullopt;
}

bool writesUtf8(VcardTarget target) {
    return target == VcardTarget::Vcard30;
}

}  // namespace quenlo
