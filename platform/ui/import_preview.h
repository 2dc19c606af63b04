#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

// The import preview: the top of a table the window could not read by itself, the columns it would
// take the names and numbers from, and a line saying what that would give, before anything is
// converted. Texts are code page 936.
namespace quenlo::ui {

struct PreviewTable {
    std::vector<std::vector<std::string>> rows;  // the rows shown, their cells
    std::vector<std::size_t> lines;              // each row's line in the file
    std::vector<std::string> nameChoices;        // the entries of "姓名列"
    std::vector<std::string> numberChoices;      // the entries of "手机号列"
    std::vector<std::string> sheets;             // the entries of "工作表"; shown when more than one
};

struct PreviewChoice {
    std::size_t name = 0;  // entry of "姓名列"
    std::size_t number = 0;
    bool header = false;  // "第一行是标题"
    std::size_t sheet = 0;

    bool operator==(const PreviewChoice&) const = default;
};

// The line under the table for a choice: how many contacts it gives, how many rows have problems.
using PreviewLine = std::function<std::string(const PreviewChoice&)>;

// Shows the preview with `choice` preselected, modal over `owner`, and keeps its line up to date as
// the choices change. The choice made when the user pressed "确定"; nothing after "取消" or Esc.
std::optional<PreviewChoice> askImportPreview(Window& owner, std::string_view title,
                                              const PreviewTable& table, PreviewChoice choice,
                                              const PreviewLine& line);

}  // namespace quenlo::ui
