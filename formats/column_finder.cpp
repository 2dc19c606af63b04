/*
 * Decides which columns of a table hold a contact's name and number, looking only at the top
 * kRowsLookedAt rows and kColumnsLookedAt columns. findColumns first searches the top rows for a
 * header row holding a known word. With one, it reads the columns from the header words and falls
 * back on the cells' content; without one, it judges by content alone. Tables at most two columns
 * wide keep the old name-then-number reading unless their numbers come first. A user's request
 * then replaces what was found, and rowsAtTop rewinds its source so that the table can be read
 * again from the start.
 */
#include "formats/column_finder.h"

#include <algorithm>
#include <charconv>

#include "formats/header_words.h"
#include "formats/number_cell.h"
#include "formats/number_check.h"

namespace quenlo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool holdsDigit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), isDigit);
}

// What the cells of one column below the header look like.
struct ColumnLook {
    std::size_t filled = 0;    // cells with text
    std::size_t phones = 0;    // cells holding phone numbers
    std::size_t mobiles = 0;   // of which 11-digit mobile numbers
    std::size_t digits = 0;    // cells holding a digit
    std::size_t texts = 0;     // cells of letters or characters rather than digits
    std::size_t nameLike = 0;  // cells shaped like a person's name
    std::size_t counting = 0;  // cells one more than the cell above
    std::size_t distinct = 0;  // cells differing from every cell above (looked at up to kRowsLookedAt)

    // With no filled cells every share is 0, so an empty column passes no threshold.
    double share(std::size_t n) const { return filled == 0 ? 0.0 : static_cast<double>(n) / filled; }
    // Needs at least three cells, at least two counting steps, and steps for four fifths of the
    // cells, since the first cell of a run cannot count. With 10 filled cells, counting + 1 >= 9
    // holds from 8 steps.
    bool isRowNumber() const { return filled >= 3 && counting + 1 >= filled * 4 / 5 + 1 && counting >= 2; }
    bool isText() const { return texts > 0 && share(texts) >= 0.5; }
};

// Only strings of up to six digits count: from_chars takes no sign or blank here and must use
// every character, so "12a" and "+3" give nothing.
std::optional<unsigned long> smallInteger(std::string_view s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    unsigned long value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// Letters or characters, with digits no more than half of it.
bool isTextCell(std::string_view cell) {
    std::size_t digits = 0, letters = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        // A byte of 0x80 or more is taken as the lead byte of a two-byte character, so its second
        // byte is skipped and the pair counts as one letter.
        if (c >= 0x80) {
            ++letters;
            ++i;
        } else if (isDigit(static_cast<char>(c))) {
            ++digits;
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            ++letters;
        }
    }
    // Other marks count for neither side: "Room 12" has 4 letters and 2 digits and is text, while
    // "A123" is not.
    return letters > 0 && digits <= letters;
}

// A few characters (张三, 张三1, 李四.同事) or a few words of letters (Ann Lee, O'Neil): what names
// look like, as opposed to company names, titles and notes.
bool isNameLikeCell(std::string_view cell) {
    // words starts at 1 for a non-empty cell and grows by one for each blank. Any mark other than
    // letters, digits, blank, dot, apostrophe and hyphen rules the cell out.
    std::size_t wide = 0, digits = 0, words = cell.empty() ? 0 : 1;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if (c >= 0x80) {
            ++wide;
            ++i;
        } else if (isDigit(static_cast<char>(c))) {
            ++digits;
        } else if (c == ' ') {
            ++words;
        } else if (!((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != '.' && c != '\'' && c != '-') {
            return false;
        }
    }
    // A cell with wide characters needs two to five of them, at most two digits and at most 16
    // bytes; otherwise it needs no digits, at most four words and at most 40 bytes.
    if (wide > 0) return wide >= 2 && wide <= 5 && digits <= 2 && cell.size() <= 16;
    return digits == 0 && words <= 4 && cell.size() <= 40;
}

// An empty cell is left uncounted and breaks a counting run, so 1, 2, empty, 3 gives one counting
// step.
std::vector<ColumnLook> lookAtColumns(std::span<const TableRow> rows, std::size_t width) {
    std::vector<ColumnLook> looks(width);
    for (std::size_t c = 0; c < width; ++c) {
        ColumnLook& look = looks[c];
        std::optional<unsigned long> above;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string& cell = rows[r].cell(c);
            const auto value = smallInteger(cell);
            if (cell.empty()) {
                above.reset();
                continue;
            }
            ++look.filled;
            if (holdsDigit(cell)) ++look.digits;
            if (const auto number = numberInCell(cell)) {
                ++look.phones;
                if (number->mobile) ++look.mobiles;
            }
            if (isTextCell(cell)) ++look.texts;
            if (isNameLikeCell(cell)) ++look.nameLike;
            // above takes every cell's value, and a cell that is no small integer sets it to
            // nothing, which also ends the run.
            if (value && above && *value == *above + 1) ++look.counting;
            above = value;
            bool seen = false;
            for (std::size_t u = 0; u < r && !seen; ++u)
                seen = rows[u].cell(c) == cell;
            if (!seen) ++look.distinct;
        }
    }
    return looks;
}

// The column most of whose cells are phone numbers, mobile ones first; failing that the one with the
// most numbers, or digits at all. Nothing when no column holds a digit.
std::optional<std::size_t> numberColumnByContent(const std::vector<ColumnLook>& looks, bool& sure) {
    std::optional<std::size_t> best;
    // Half or more phone cells wins first, then the larger share of mobiles, then more phone
    // cells, then more cells with a digit. On a full tie the leftmost column stays, since only a
    // better column replaces best.
    auto better = [&](std::size_t c) {
        const ColumnLook& a = looks[c];
        const ColumnLook& b = looks[*best];
        const bool aMost = a.share(a.phones) >= 0.5, bMost = b.share(b.phones) >= 0.5;
        if (aMost != bMost) return aMost;
        if (a.share(a.mobiles) != b.share(b.mobiles)) return a.share(a.mobiles) > b.share(b.mobiles);
        if (a.phones != b.phones) return a.phones > b.phones;
        return a.digits > b.digits;
    };
    for (std::size_t c = 0; c < looks.size(); ++c) {
        // A row counter is never taken for the phone column, even though it holds digits.
        if (looks[c].digits == 0 || looks[c].isRowNumber()) continue;
        if (!best || better(c)) best = c;
    }
    // Sure needs four fifths of the chosen column's cells to be phone numbers, and is false when
    // nothing was chosen.
    sure = best && looks[*best].share(looks[*best].phones) >= 0.8;
    return best;
}

// The text column nearest before the number column, else after it; columns that look like names are
// taken before other text columns.
std::optional<std::size_t> nameColumnByContent(const std::vector<ColumnLook>& looks, std::size_t number) {
    // Looks leftward from the number column first, nearest first, then rightward; the number
    // column itself is never tried.
    auto pick = [&](auto&& fits) -> std::optional<std::size_t> {
        for (std::size_t c = number; c-- > 0;)
            if (fits(looks[c])) return c;
        for (std::size_t c = number + 1; c < looks.size(); ++c)
            if (fits(looks[c])) return c;
        return std::nullopt;
    };
    auto text = [](const ColumnLook& l) { return l.isText() && !l.isRowNumber(); };
    // The first pass wants half the cells shaped like names and nine in ten distinct, so a column
    // of repeated labels is left to the second pass, which takes any text column.
    if (auto named = pick([&](const ColumnLook& l) {
            return text(l) && l.share(l.nameLike) >= 0.5 && l.share(l.distinct) >= 0.9;
        }))
        return named;
    return pick(text);
}

// The header: the first of the top rows holding a known word, and what each of its cells says.
struct Header {
    std::size_t row = 0;
    std::vector<HeaderWord> words;
};

// A header below the fifth kept row is not found.
constexpr std::size_t kRowsSearchedForHeader = 5;

std::optional<Header> findHeader(std::span<const TableRow> top, std::size_t width) {
    for (std::size_t r = 0; r < top.size() && r < kRowsSearchedForHeader; ++r) {
        Header header{r, {}};
        bool known = false;
        for (std::size_t c = 0; c < width; ++c) {
            header.words.push_back(headerWord(top[r].cell(c)));
            // Only a cell naming a whole name, a number or a family name makes the row a header;
            // given names or phone labels alone do not.
            known = known || header.words.back().role == HeaderRole::Name ||
                    header.words.back().role == HeaderRole::Number ||
                    header.words.back().role == HeaderRole::Family;
        }
        if (known) return header;
    }
    return std::nullopt;
}

bool saysMobile(std::string_view label) {
    const HeaderWord word = headerWord(label);
    return word.role == HeaderRole::Number && word.rank == NumberRank::Mobile;
}

// Google's pairs, and the one whose label says mobile most often below the header.
std::optional<std::size_t> labelledNumbers(const Header& header, std::span<const TableRow> below,
                                           std::vector<LabelledNumber>& pairs) {
    // A label column is paired with each number column whose pair value equals its own.
    for (std::size_t label = 0; label < header.words.size(); ++label) {
        if (header.words[label].role != HeaderRole::PhoneLabel) continue;
        for (std::size_t value = 0; value < header.words.size(); ++value)
            if (header.words[value].role == HeaderRole::Number &&
                header.words[value].pair == header.words[label].pair)
                pairs.push_back({label, value});
    }
    std::optional<std::size_t> best;
    std::size_t bestCount = 0;
    for (const LabelledNumber& pair : pairs) {
        std::size_t count = 0;
        for (const TableRow& row : below)
            count += saysMobile(row.cell(pair.label)) && holdsDigit(row.cell(pair.value));
        // Strict greater-than keeps the earliest pair on a tie, and best stays empty when no row
        // has a mobile label beside a digit.
        if (count > bestCount) {
            best = pair.value;
            bestCount = count;
        }
    }
    return best;
}

// The number column the header names: the best rank, leftmost first, among columns that hold a digit.
std::optional<std::size_t> numberColumnByHeader(const Header& header, const std::vector<ColumnLook>& looks,
                                                bool anyRows) {
    std::optional<std::size_t> best;
    for (std::size_t c = 0; c < header.words.size(); ++c) {
        const HeaderWord& word = header.words[c];
        // When rows follow the header, a number column with no digit in any of them is passed
        // over; with no rows, the header alone decides.
        if (word.role != HeaderRole::Number || (anyRows && looks[c].digits == 0)) continue;
        if (!best || word.rank > header.words[*best].rank) best = c;
    }
    return best;
}

std::vector<NameColumn> nameColumnsByHeader(const Header& header, const std::vector<ColumnLook>& looks,
                                            bool anyRows) {
    // A filled whole-name column wins outright. Only without one are the given, middle and family
    // parts gathered, taking the leftmost column of each role, in that order.
    for (std::size_t c = 0; c < header.words.size(); ++c)
        if (header.words[c].role == HeaderRole::Name && (!anyRows || looks[c].filled > 0))
            return {{c, NamePart::Whole}};
    std::vector<NameColumn> parts;
    for (const HeaderRole role : {HeaderRole::Given, HeaderRole::Middle, HeaderRole::Family}) {
        for (std::size_t c = 0; c < header.words.size(); ++c) {
            if (header.words[c].role != role) continue;
            const NamePart part = role == HeaderRole::Given    ? NamePart::Given
                                  : role == HeaderRole::Middle ? NamePart::Middle
                                                               : NamePart::Family;
            parts.push_back({c, part});
            break;
        }
    }
    return parts;
}

Columns byHeader(const Header& header, std::span<const TableRow> top, std::size_t width) {
    Columns columns;
    columns.width = width;
    columns.foundBy = FoundBy::Header;
    // Counts the header row and every row above it, so a header found in the third row skips three
    // rows.
    columns.headerRows = header.row + 1;
    const std::span<const TableRow> below = top.subspan(columns.headerRows);
    const std::vector<ColumnLook> looks = lookAtColumns(below, width);
    const bool anyRows = !below.empty();
    // Labelled pairs come first, then the header's own number words, then the content; a number
    // found by content alone leaves the answer unsure.
    columns.number = labelledNumbers(header, below, columns.labelled);
    if (!columns.number) columns.number = numberColumnByHeader(header, looks, anyRows);
    if (!columns.number) {
        bool sure = false;
        columns.number = numberColumnByContent(looks, sure);
        columns.sure = false;
    }
    columns.name = nameColumnsByHeader(header, looks, anyRows);
    // With no name in the header, the name column is guessed beside the number column and the
    // answer is unsure; with no number column, the name stays empty.
    if (columns.name.empty() && columns.number) {
        columns.sure = false;
        if (const auto name = nameColumnByContent(looks, *columns.number))
            columns.name.push_back({*name, NamePart::Whole});
    }
    return columns;
}

// The oldest layout, read as it always was: the first cell is the name, the second the number, and
// the first row is a header when its second cell holds no digit.
Columns asTwoColumns(std::span<const TableRow> top, std::size_t width, bool knownHeader) {
    Columns columns;
    columns.width = width;
    // "Name, Phone" makes a header row, while "Ann, 555" does not.
    columns.headerRows = !top.empty() && top[0].count >= 2 && !holdsDigit(top[0].cell(1)) ? 1 : 0;
    columns.name = {{0, NamePart::Whole}};
    columns.number = 1;
    // Without a known header, only a table exactly two columns wide is judged, and it is sure when
    // half of its second column's cells are phone numbers.
    if (knownHeader) {
        columns.foundBy = FoundBy::Header;
    } else if (width == 2) {
        const std::vector<ColumnLook> looks = lookAtColumns(top.subspan(columns.headerRows), width);
        columns.sure = looks[1].share(looks[1].phones) >= 0.5;
    }
    return columns;
}

// Whether a table of at most two columns has its numbers first, by its header or its content.
bool numbersFirst(std::span<const TableRow> top, const std::optional<Header>& header) {
    if (header) {
        const auto role = [&](std::size_t c) {
            return c < header->words.size() ? header->words[c].role : HeaderRole::None;
        };
        // A header with two number columns keeps the name-first reading.
        return role(0) == HeaderRole::Number && role(1) != HeaderRole::Number;
    }
    // The first row is left out because it may be a header; a one-row table is judged on that row.
    const std::span<const TableRow> below = top.size() > 1 ? top.subspan(1) : top;
    const std::vector<ColumnLook> looks = lookAtColumns(below, 2);
    return looks[0].share(looks[0].phones) >= 0.5 && looks[1].share(looks[1].phones) < 0.5;
}

// A table without a known header: the number column by content, and the name column beside it.
Columns byContent(std::span<const TableRow> top, std::size_t width) {
    Columns columns;
    columns.width = width;
    // Chosen on the rows below the first, which may be a header.
    const std::span<const TableRow> below = top.size() > 1 ? top.subspan(1) : top;
    const std::vector<ColumnLook> looks = lookAtColumns(below, width);
    columns.foundBy = FoundBy::Content;
    columns.name.clear();
    columns.number = numberColumnByContent(looks, columns.sure);
    if (!columns.number) {
        columns.sure = false;
        return columns;
    }
    // The first row is a header when more rows follow and its cell in the number column holds no
    // digit.
    columns.headerRows = top.size() > 1 && !holdsDigit(top[0].cell(*columns.number)) ? 1 : 0;
    if (const auto name = nameColumnByContent(looks, *columns.number))
        columns.name.push_back({*name, NamePart::Whole});
    else
        columns.sure = false;
    return columns;
}

bool isColumnLetters(std::string_view s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// A column named by the user: its header text, else a letter, else a 1-based index.
std::optional<std::size_t> requestedColumn(std::string_view text, const TableRow* header) {
    if (header) {
        // Both sides pass through headerKey, and an empty key matches nothing, so a blank request
        // never picks a blank header cell.
        const std::string wanted = headerKey(text);
        for (std::size_t c = 0; c < header->cells.size(); ++c)
            if (!wanted.empty() && headerKey(header->cells[c]) == wanted) return c;
    }
    if (isColumnLetters(text)) {
        // Letters read as base 26 with A as 1: "B" gives index 1, and "AA" is 26 + 1 = 27, which
        // gives index 26.
        std::size_t column = 0;
        for (const char c : text)
            column = column * 26 + static_cast<std::size_t>((c | 0x20) - 'a' + 1);
        return column - 1;
    }
    // Numbers count from 1, so "3" is index 2 and "0" is refused. Header text is tried first, then
    // letters, then numbers.
    if (const auto index = smallInteger(text); index && *index > 0) return *index - 1;
    return std::nullopt;
}

NamePart partNamedBy(const TableRow* header, std::size_t column) {
    if (!header) return NamePart::Whole;
    switch (headerWord(header->cell(column)).role) {
        case HeaderRole::Given:
            return NamePart::Given;
        case HeaderRole::Middle:
            return NamePart::Middle;
        case HeaderRole::Family:
            return NamePart::Family;
        default:
            return NamePart::Whole;
    }
}

}  // namespace

std::size_t Columns::columnsUsed() const {
    // One past the rightmost column that any role uses, counting both sides of the labelled pairs;
    // 0 when nothing was found.
    std::size_t used = number ? *number + 1 : 0;
    for (const NameColumn& n : name)
        used = std::max(used, n.column + 1);
    for (const LabelledNumber& l : labelled)
        used = std::max({used, l.label + 1, l.value + 1});
    return used;
}

ColumnAnswer findColumns(std::span<const TableRow> top, const ColumnRequest& request) {
    // The width is that of the widest of these rows, capped at kColumnsLookedAt.
    top = top.first(std::min(top.size(), kRowsLookedAt));
    std::size_t width = 0;
    for (const TableRow& row : top)
        width = std::max(width, std::min(row.count, kColumnsLookedAt));
    ColumnAnswer answer;
    const auto header = findHeader(top, width);
    // The old reading applies to tables at most two wide whose header, if any, is the first row
    // and whose numbers do not come first.
    if (width <= 2 && (!header || header->row == 0) && !numbersFirst(top, header))
        answer.columns = asTwoColumns(
            top, width, header && header->words.size() == 2 && header->words[1].role == HeaderRole::Number);
    else
        answer.columns = header ? byHeader(*header, top, width) : byContent(top, width);
    answer.columns.firstLine = firstContactLine(top, answer.columns.headerRows);
    const auto headerOf = [&](const Columns& columns) {
        // A request may set one header row on an empty table, which leaves the header count beyond
        // the rows.
        if (columns.headerRows == 0 || columns.headerRows > top.size()) return std::vector<std::string>{};
        return top[columns.headerRows - 1].cells;
    };
    answer.header = headerOf(answer.columns);
    if (request.empty()) return answer;

    Columns& columns = answer.columns;
    if (request.header) {
        // Asking for a header keeps a deeper detected header and adds one row only when none was
        // found; asking for none drops every header row.
        columns.headerRows = *request.header ? std::max<std::size_t>(columns.headerRows, 1) : 0;
        columns.firstLine = firstContactLine(top, columns.headerRows);
    }
    const TableRow* headerRow =
        columns.headerRows > 0 && columns.headerRows <= top.size() ? &top[columns.headerRows - 1] : nullptr;
    columns.foundBy = FoundBy::Request;
    if (!request.name.empty()) {
        columns.name.clear();
        for (const std::string& text : request.name) {
            const auto column = requestedColumn(text, headerRow);
            // Stops at the first text that names no column and sets answer.unknown; name columns
            // already replaced stay replaced.
            if (!column) {
                answer.unknown = text;
                return answer;
            }
            columns.name.push_back({*column, partNamedBy(headerRow, *column)});
        }
    }
    if (request.number) {
        const auto column = requestedColumn(*request.number, headerRow);
        if (!column) {
            answer.unknown = *request.number;
            return answer;
        }
        columns.number = column;
        // The labelled pairs are dropped, so they no longer add to columnsUsed.
        columns.labelled.clear();
    }
    // What the user left to the detector stays as sure as the detector was.
    if (!request.name.empty() && request.number) columns.sure = true;
    answer.header = headerOf(columns);
    return answer;
}

std::size_t firstContactLine(std::span<const TableRow> top, std::size_t headerRows) {
    if (headerRows == 0) return 0;
    // With rows left below the header, this is the source line of the first of them.
    if (headerRows < top.size()) return top[headerRows].line;
    // When every kept row lies in the header, the first contact line is one past the last row's
    // line.
    return top.empty() ? 0 : top.back().line + 1;
}

std::vector<TableRow> rowsAtTop(RowSource& source) {
    std::vector<TableRow> top;
    TableRow row;
    // Rows without text are skipped and do not count toward kRowsLookedAt.
    while (top.size() < kRowsLookedAt && source.next(row, kColumnsLookedAt))
        if (row.holdsText()) top.push_back(row);
    source.rewind();
    return top;
}

std::string columnLetter(std::size_t column) {
    std::string letters;
    // Base 26 with no zero digit: column 0 is A, 25 is Z, and 26 gives n = 27, first A from 26 %
    // 26, then A again, so AA.
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string columnTitle(std::size_t column, const std::vector<std::string>& header) {
    std::string title = columnLetter(column);
    // Column 1 with the header Phone gives "B (Phone)".
    if (column < header.size() && !header[column].empty()) title += " (" + header[column] + ")";
    return title;
}

bool isPhoneNumberCell(std::string_view cell) {
    return numberInCell(cell).has_value();
}

bool TableRow::holdsText() const {
    return std::any_of(cells.begin(), cells.end(), [](const std::string& c) { return !c.empty(); });
}

const std::string& TableRow::cell(std::size_t column) const {
    static const std::string kNone;
    // A column past the row's end reads as one shared empty string.
    return column < cells.size() ? cells[column] : kNone;
}

}  // namespace quenlo
