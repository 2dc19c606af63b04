#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "formats/contact.h"

namespace quenlo::cli {

// Reads a regular vCard file through file_io::readFileInPieces, on both cores: pieces of a few MiB,
// cut where a record begins (VcfPiece), are read into contacts on threads of their own,
// two at a time, while this thread reads the file on and hands the contacts of the pieces already
// read to `each`, in their order. The contacts, problems and line numbers are those of one reading.
// False, with `error`, when the file cannot be read (`each` may have been given the front of the
// file then); what is not a regular file is refused at once with NotRegularFile.
[[nodiscard]] bool readVcfFileSideBySide(const std::filesystem::path& path, const ContactSink& each,
                                         std::vector<ReadProblem>& problems, std::error_code* error);

}  // namespace quenlo::cli
