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
    std::vector<std::string> nameChoices;        // the entries of the name column's list
    std::vector<std::string> numberChoices;      // the entries of the number column's list
    std::vector<std::string> sheets;             // the entries of the sheet's list; shown when more than one
};

struct PreviewChoice {
    std::size_t name = 0;  // entry of the name column's list
    std::size_t number = 0;
    bool header = false;  // the first row is a header
    std::size_t sheet = 0;

    bool operator==(const PreviewChoice&) const = default;
};

// The line under the table for a choice: how many contacts it gives, how many rows have problems.
using PreviewLine = std::function<std::string(const PreviewChoice&)>;

// What the preview shows of one sheet: its rows, its columns, and the choice preselected there.
struct PreviewPage {
    PreviewTable table;
    PreviewChoice choice;
};

// The page of another entry of the sheet's list, read when the user picks it. Its table's `sheets` are not
// used: the list of sheets stays as it was.
using PreviewSheet = std::function<PreviewPage(std::size_t sheet)>;

// Shows the preview with `choice` preselected, modal over `owner`, and keeps its line up to date as
// the choices change; picking another sheet shows that sheet's page. Its words are the owner's
// (ImportPreviewWords). The choice made when the user pressed OK; nothing after cancel or Esc.
std::optional<PreviewChoice> askImportPreview(Window& owner, std::string_view title,
                                              const PreviewTable& table, PreviewChoice choice,
                                              const PreviewLine& line, const PreviewSheet& sheet = {});

}  // namespace quenlo::ui
