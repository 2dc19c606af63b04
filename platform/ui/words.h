#pragma once

#include <string>

// The words of the boxes and dialogs the toolkit puts up itself, around what the program tells in
// them: their buttons, captions and the lines a progress box builds. The program gives a window its
// own (Window::setWords); a window without them speaks plain English. Code page 936; in a pattern
// "{}" stands for a value, filled in order.
namespace quenlo::ui {

struct MessageBoxWords {
    std::string ok = "OK";
    std::string yes = "Yes";
    std::string no = "No";
};

struct ProgressWords {
    std::string title = "Please wait";
    std::string cancel = "Cancel";
    std::string done = "{}...\nDone: {}";          // what is under way, what is done so far
    std::string doneOf = "{}...\nDone: {} / {}";   // the same, of a known total
    std::string cancelling = "{}...\nCancelling";  // what is under way
};

// The row a save dialog gains when it offers to split: "<before> [N] <after>".
struct SplitWords {
    std::string before = "Split into files of at most";
    std::string after = "contacts each";
};

struct HelpWindowWords {
    std::string close = "Close";
};

struct ImportPreviewWords {
    std::string table = "The first rows of the file";  // what a screen reader calls the table
    std::string sheet = "Sheet";
    std::string nameColumn = "Name column";
    std::string numberColumn = "Number column";
    std::string headerRow = "The first row is a header";
    std::string result = "Result";  // what a screen reader calls the line under the table
    std::string ok = "OK";
    std::string cancel = "Cancel";
};

struct DropDownListWords {
    std::string choice = "{}: {}";  // the tooltip: the list's name, then the whole text of its choice
};

struct Words {
    MessageBoxWords messageBox;
    ProgressWords progress;
    SplitWords split;
    HelpWindowWords helpWindow;
    ImportPreviewWords importPreview;
    DropDownListWords dropDownList;
};

}  // namespace quenlo::ui
