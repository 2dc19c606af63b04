#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/split_parts.h"

// An export split into numbered files of at most so many contacts each, as phones take big lists
// more readily in parts: 通讯录.vcf gives 通讯录-001.vcf, 通讯录-002.vcf, ...
namespace quenlo::app {

// The records of a VCF code (a record begins with a "BEGIN:VCARD" line) in groups of at most
// `perFile`, each group's text as it stood. Text before the first record goes with the first group;
// nothing but such text makes one group.
std::vector<std::string> splitRecords(std::string_view vcfCode, std::size_t perFile);

// The name of the `part`-th file (from 1): at least three digits before the extension, as the batch
// converter names its parts.
using split_parts::partName;

}  // namespace quenlo::app
