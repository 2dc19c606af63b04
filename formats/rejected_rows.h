#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact.h"

// The rows a conversion left out or delivered without a usable number (the row problems of
// isRowProblem), told to the user and handed back as a CSV contact file they can mend and convert
// again. Texts are code page 936.
namespace quenlo {

// The row problems among `problems`, in order.
std::vector<ReadProblem> rowProblems(std::span<const ReadProblem> problems);

// Why the row was left out or what is wrong with its number, in Chinese, e.g.
// "号码 1.38E+10 已被表格软件改成科学计数法，无法还原".
std::string whyRowRejected(const ReadProblem& problem);

// The header "Name, Phone Number, Line, Problem", then per row its name, its number, the line it
// was read from and whyRowRejected. A reader of CSV contact files takes the first two columns, so
// the file converts again once mended.
std::string formatRejectedRows(std::span<const ReadProblem> rows);

}  // namespace quenlo
