#pragma once

#include <cstddef>
#include <filesystem>

#include "formats/vcard_target.h"

// What the window remembers between runs, kept in the user's config folder
// ($XDG_CONFIG_HOME/quenlo/quenlo.conf, by default ~/.config/quenlo/quenlo.conf). One pair of
// functions per setting; a value that is missing or not understood reads as the default, so a file
// written by a later version never stops the window from opening.
namespace quenlo::app::settings {

// The target of 生成VCF代码, CSV转VCF and 导出VCF通讯录; vCard 2.1 by default.
VcardTarget exportTarget();
void setExportTarget(VcardTarget target);

// The kind of file VCF转CSV wrote last, by its place in the save dialog's filter list (0, the
// contact CSV file, by default).
std::size_t vcfToCsvKind();
void setVcfToCsvKind(std::size_t kind);
// The most contacts a file of a split export holds; 1000 by default.
int splitSize();
void setSplitSize(int contacts);

// The folder the file dialogs opened last; empty when none was stored or it is gone, so that
// the dialogs open in the working folder.
std::filesystem::path dialogFolder();
void setDialogFolder(const std::filesystem::path& folder);

}  // namespace quenlo::app::settings
