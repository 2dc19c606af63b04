#pragma once

#include <cerrno>
#include <system_error>

// The one way the tree says why something failed is a std::error_code: an errno value in the
// system category, as below, or a reason of a layer's own in that layer's category (file_io's
// FileError, the page request's RequestFailure). A function says whether it worked by its result
// and leaves the why in an error_code.
namespace quenlo {

inline std::error_code systemError(int errnoValue) {
    return {errnoValue, std::system_category()};
}

// errno as it stands, read straight after the call that failed.
inline std::error_code lastSystemError() {
    return systemError(errno);
}

}  // namespace quenlo
