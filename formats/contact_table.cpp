/*
 * Turns the rows of any table into contacts, or into cards, once its columns are known.
 * readContactTable chooses the columns (given, or found by findColumns over the rows at the top),
 * then builds a ContactTable and feeds it each row of the source, asking only for the columns the
 * table uses. ContactTable::row skips the header rows, builds the contact with contactFromRow,
 * reports rows of one cell and bad numbers, and hands the contact to `each`; when the header names
 * further fields and a card sink was given, it builds a card instead. Problems pile up in the
 * caller's vector in row order.
 */
#include "formats/contact_table.h"

#include <algorithm>
#include <string_view>

#include "formats/header_words.h"
#include "formats/name_parts.h"
#include "formats/number_cell.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

// Mobile only when headerWord reads the label as a number header ranked Mobile; an empty or
// unknown label is not.
bool saysMobile(std::string_view label) {
    const HeaderWord word = headerWord(label);
    return word.role == HeaderRole::Number && word.rank == NumberRank::Mobile;
}

}  // namespace

// The table keeps references to the columns, the contact sink and the problem list, so all three
// must outlive it.
ContactTable::ContactTable(const Columns& columns, const ContactSink& each,
                           std::vector<ReadProblem>& problems, bool checkBytes, const CardSink* cards,
                           std::span<const std::string> header, bool reportDoubt)
    : columns_(columns),
      each_(each),
      problems_(problems),
      checkBytes_(checkBytes),
      reportDoubt_(reportDoubt),
      cards_(cards) {
    // Further fields are looked for only when cards are wanted and the table has a header row to
    // name them.
    if (cards_ && columns_.headerRows > 0) extras_ = findExtraColumns(header);
    // A lone mobile column is the number column the table was found by (or one the user passed
    // over), no further field.
    if (extras_.size() == 1 && extras_.front().field == CardField::Phone &&
        extras_.front().kind == PhoneKind::Mobile)
        extras_.clear();
}

// The widest of the columns' own needs and the further fields: columns using 3 and an extra at
// index 5 give 6.
std::size_t ContactTable::columnsUsed() const {
    std::size_t used = columns_.columnsUsed();
    for (const ExtraColumn& extra : extras_)
        used = std::max(used, extra.index + 1);
    return used;
}

std::optional<ReadProblem::Kind> ContactTable::problemOf(const Contact& contact) const {
    return reportDoubt_ ? typedNumberProblem(contact) : numberProblem(contact);
}

// The number column is the first mobile number unless the header gave it a field of its own.
void ContactTable::deliverCard(const TableRow& row) {
    // The cells are copied so that the number cell can hold the number taken, which differs from
    // the cell when it held several numbers.
    cardCells_.assign(row.cells.begin(), row.cells.end());
    // `number` must be set; readContactTable builds a table only once it is. The bound check is
    // needed because a row may be shorter than the number column.
    const std::size_t number = *columns_.number;
    if (number < cardCells_.size()) cardCells_[number] = contact_.number;
    Card card;
    card.name = contact_.name;
    // When the number column is itself a further field, addExtraCells adds it under its own kind,
    // so it is not added a second time as Mobile.
    const bool numberIsExtra =
        std::any_of(extras_.begin(), extras_.end(), [&](const ExtraColumn& e) { return e.index == number; });
    if (!numberIsExtra && !contact_.number.empty())
        card.phones.push_back({PhoneKind::Mobile, contact_.number});
    addExtraCells(card, extras_, cardCells_);
    // The problem is judged on the contact the finished card gives, and reported with the row's
    // line.
    const Contact contact = contactOf(card);
    if (const auto kind = problemOf(contact)) problems_.push_back({row.line, *kind, contact});
    (*cards_)(card);
}

// Three ways to a name: one column taken as it is, parts by their kind, or parts in the order
// given; no name columns leave the name empty.
bool contactFromRow(const TableRow& row, const Columns& columns, Contact& contact) {
    contact.name.clear();
    const auto& name = columns.name;
    if (name.size() == 1) {
        contact.name = row.cell(name.front().column);
    } else if (std::any_of(name.begin(), name.end(),
                           [](const NameColumn& n) { return n.part != NamePart::Whole; })) {
        // Indexed by the NamePart value (Whole 0 to Family 3); when two columns claim the same
        // part, the later one wins.
        std::string_view parts[4];
        for (const NameColumn& n : name)
            parts[static_cast<int>(n.part)] = row.cell(n.column);
        contact.name =
            joinNameParts(parts[static_cast<int>(NamePart::Given)], parts[static_cast<int>(NamePart::Middle)],
                          parts[static_cast<int>(NamePart::Family)]);
        // When the given, middle and family parts join to nothing, a column named as the whole
        // name is used instead.
        if (contact.name.empty()) contact.name = parts[static_cast<int>(NamePart::Whole)];
    } else {
        // Parts the user named without saying which is which: in the order given.
        bool eastAsian = false;
        // One East Asian cell makes all parts join without blanks: "张" and "三" give "张三", while
        // "Ann" and "Lee" give "Ann Lee". Empty parts are skipped, so no blank is doubled.
        for (const NameColumn& n : name)
            eastAsian = eastAsian || isEastAsianName(row.cell(n.column));
        for (const NameColumn& n : name) {
            const std::string& part = row.cell(n.column);
            if (part.empty()) continue;
            if (!contact.name.empty() && !eastAsian) contact.name += ' ';
            contact.name += part;
        }
    }

    const std::string* cell = columns.number ? &row.cell(*columns.number) : &row.cell(row.cells.size());
    // The first pair with a value and a label that says mobile wins over the number column.
    for (const LabelledNumber& pair : columns.labelled) {
        if (!row.cell(pair.value).empty() && saysMobile(row.cell(pair.label))) {
            cell = &row.cell(pair.value);
            break;
        }
    }
    // Only a cell with several numbers is replaced by the one taken; otherwise the cell is kept
    // exactly as read.
    const CellNumber number = contactNumberOf(*cell);
    if (number.more)
        contact.number.assign(number.text);
    else
        contact.number = *cell;
    return number.more;
}

bool ContactTable::row(const TableRow& row) {
    // The row's own problems are passed on even for header rows and rows that give no contact.
    problems_.insert(problems_.end(), row.problems.begin(), row.problems.end());
    if (row.line < columns_.firstLine) return false;
    moreNumbers_ = contactFromRow(row, columns_, contact_);
    // A blank line, or a row of empty cells as spreadsheets save them (quoted by those that quote
    // every cell), is no contact.
    if (contact_.name.empty() && contact_.number.empty()) return false;
    // A one-cell row with text is reported with what it held and left out.
    if (row.count < 2) {
        problems_.push_back({row.line, ReadProblem::Kind::TooFewFields, contact_});
        return false;
    }
    // In card mode the card goes to the card sink and `each` is not called for the row.
    if (!extras_.empty()) {
        deliverCard(row);
        return true;
    }
    if (const auto kind = problemOf(contact_)) problems_.push_back({row.line, *kind, contact_});
    // The MoreNumbers problem carries the whole original cell, so the user sees every number it
    // held.
    if (moreNumbers_)
        problems_.push_back(
            {row.line, ReadProblem::Kind::MoreNumbers, {contact_.name, row.cell(*columns_.number)}});
    // InvalidBytes is pushed after the contact is delivered, without a row, since the contact is
    // still kept.
    each_(contact_);
    // They would turn into U+FFFD on the way to a phone: the user hears of it here.
    if (checkBytes_ && !(codepage::readsCleanly(contact_.name) && codepage::readsCleanly(contact_.number)))
        problems_.push_back({row.line, ReadProblem::Kind::InvalidBytes});
    return true;
}

ColumnAnswer readContactTable(RowSource& source, const ColumnChoice& choice, const ContactSink& each,
                              std::vector<ReadProblem>& problems, bool checkBytes, const CardSink* cards) {
    ColumnAnswer answer;
    // Given columns need the header texts only for cards; the header is the last of the header
    // rows, below any titles, and is read only when that many rows exist.
    if (choice.given) {
        answer.columns = *choice.given;
        if (cards && answer.columns.headerRows > 0) {
            const std::vector<TableRow> top = rowsAtTop(source);
            if (answer.columns.headerRows <= top.size())
                answer.header = top[answer.columns.headerRows - 1].cells;
        }
    } else {
        const std::vector<TableRow> top = rowsAtTop(source);
        answer = findColumns(top, choice.request);
    }
    // An unknown column in the request means nothing is read; the answer goes back for the caller
    // to report.
    if (answer.unknown) return answer;
    if (!answer.columns.number) {
        problems.push_back({0, ReadProblem::Kind::NoNumberColumn});
        return answer;
    }
    // The table refers to answer.columns, which lives until this function returns.
    ContactTable table(answer.columns, each, problems, checkBytes, cards, answer.header, choice.reportDoubt);
    TableRow row;
    // Computed once, so each row is cut to the same width.
    const std::size_t used = table.columnsUsed();
    while (source.next(row, used))
        table.row(row);
    return answer;
}

}  // namespace quenlo
