#include "formats/sheet_builder.h"

#include <algorithm>
#include <limits>

namespace quenlo {

using Kind = ReadProblem::Kind;

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::optional<ReadProblem> SheetBuilder::cell(std::size_t row, std::size_t column, std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A character is at most four bytes: only a text that long needs counting.
    if (text.size() > kMaxCellCharacters && characterCount(text) > kMaxCellCharacters)
        return ReadProblem{row, Kind::CellTooLong};
    if (row >= lastRow_) return ReadProblem{lastRow_, Kind::SheetCutOff};
    if (row == 0 || column >= kMaxColumns) return ReadProblem{row, Kind::SpreadsheetDamaged};
    bytes_ += text.size() + sizeof(Entry);
    if (bytes_ > kMaxSheetBytes) return ReadProblem{row, Kind::SheetTooLarge};
    if (!entries_.empty()) {
        const Entry& last = entries_.back();
        if (row < last.row || (row == last.row && column <= last.column)) ordered_ = false;
    }
    entries_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column),
                        static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(text.size()),
                        text_.size()});
    text_ += text;
    return std::nullopt;
}

std::optional<ReadProblem> SheetBuilder::finish(Sheet& sheet) {
    if (!ordered_) {
        // A later cell at the same place wins, as it would when the file is loaded cell by cell.
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            if (a.row != b.row) return a.row < b.row;
            if (a.column != b.column) return a.column < b.column;
            return a.sequence > b.sequence;
        });
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) {
                                       return a.row == b.row && a.column == b.column;
                                   }),
                       entries_.end());
    }
    // The rows are counted again as they are laid out: empty cells before a far column cost room too.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < entries_.size();) {
        SheetRow row;
        row.number = entries_[i].row;
        for (; i < entries_.size() && entries_[i].row == row.number; ++i) {
            const Entry& entry = entries_[i];
            while (row.size() < entry.column)
                row.append({});
            row.append(std::string_view(text_).substr(entry.offset, entry.length));
        }
        bytes += row.footprint();
        if (bytes > kMaxSheetBytes) return ReadProblem{row.number, Kind::SheetTooLarge};
        sheet.width = std::max(sheet.width, row.size());
        sheet.rows.push_back(std::move(row));
    }
    entries_.clear();
    text_.clear();
    return std::nullopt;
}

}  // namespace quenlo
