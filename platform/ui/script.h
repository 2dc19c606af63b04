#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

// The dialogs' script (see testing.h), shared by the files that show dialogs.
namespace quenlo::ui {

struct Script {
    bool on = false;
    std::deque<MessageAnswer> answers;
    std::deque<std::optional<std::filesystem::path>> files;
    std::deque<std::vector<std::filesystem::path>> fileLists;
    std::optional<std::size_t> filter;
    std::deque<FileDialog::Split> splits;
    std::deque<testing::PreviewAction> previews;
    std::vector<testing::ShownDialog> shown;
};

Script& script();

}  // namespace quenlo::ui
