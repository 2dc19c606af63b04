#pragma once

#include <string_view>

// The batch converter's refusals that more than one command or output gives, each written once. The
// Chinese ones are the window's words for the same mistakes, so that both front ends say the same.
namespace quenlo::cli {

inline constexpr std::string_view kEnterNamesAndNumbers = "请先输入姓名与手机号码";
inline constexpr std::string_view kCountsMustMatch = "姓名与手机号码数量要保持一致！";
inline constexpr std::string_view kCannotWriteStandardOutput = "cannot write to standard output";
inline constexpr std::string_view kNoVcardRecord = "no vCard record with a name or number found";

}  // namespace quenlo::cli
