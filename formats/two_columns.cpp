#include "formats/two_columns.h"

namespace quenlo {

std::optional<TwoColumns> splitTwoColumns(std::string_view text) {
    if (text.find('\t') == std::string_view::npos) return std::nullopt;
    TwoColumns columns;
    columns.first.reserve(text.size());
    columns.second.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        // Tabs and line ends never occur inside a code page 936 character.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        columns.first += line.substr(0, tab);
        if (tab != std::string_view::npos)
            columns.second += line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        if (end == text.size()) break;
        // The line end as it came: CR LF, LF or a lone CR each end one line.
        const std::size_t next =
            text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
        columns.first += "\r\n";
        columns.second += "\r\n";
        start = next;
    }
    return columns;
}

}  // namespace quenlo
