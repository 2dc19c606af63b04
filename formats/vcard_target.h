#pragma once

#include <optional>
#include <span>
#include <string_view>

// The phones a VCF code is written for. Each target has a fixed name that scripts and the stored
// setting rely on, so a name never changes once given.
namespace quenlo {

enum class VcardTarget {
    Vcard21,                 // "vcard21": the tool's own record, what Android exports and imports
    Vcard21WithoutBirthday,  // "vcard21-nobday": the same without BDAY, which Android turns into an event
    Vcard30,                 // "vcard30": iPhone and iCloud, UTF-8 text, no quoted-printable
};

// Every target with its name, the default first.
struct VcardTargetName {
    VcardTarget target;
    std::string_view name;
};
std::span<const VcardTargetName> vcardTargetNames();

std::string_view vcardTargetName(VcardTarget target);
// The target of that name (exactly as vcardTargetName gives it), or nothing.
std::optional<VcardTarget> vcardTargetNamed(std::string_view name);

// True when the target's records are UTF-8 bytes; the 2.1 records are code page 936 (ASCII apart
// from the numbers, since the name travels as quoted-printable).
bool writesUtf8(VcardTarget target);

}  // namespace quenlo
