#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

// Test texts are written in UTF-8 in the sources and used as the system's GBK.
inline std::string gbk(std::string_view utf8Text) {
    return quenlo::codepage::utf8ToGbk(utf8Text);
}

// The system's GBK text as UTF-8, for comparisons that show readable values.
inline std::string utf8(std::string_view gbkText) {
    return quenlo::codepage::gbkToUtf8(gbkText);
}
