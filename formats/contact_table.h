#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "formats/card.h"
#include "formats/column_finder.h"
#include "formats/contact.h"
#include "formats/extra_columns.h"
#include "formats/table_rows.h"

// The rules every table of contacts is read by, whatever it comes from (CSV, tab-separated text, a
// worksheet): the columns are found in its top rows (see findColumns) or given; the header rows are
// no contacts; a row without text in the name and number columns is no contact; a row of one cell is
// reported and skipped; a contact without a usable number is delivered and reported (see
// numberProblem), and so is one whose number cell held several numbers (MoreNumbers).
//
// A table of two columns whose second holds numbers is read as it always was: the first cell is the
// name, the second the number, and the first row with text is a header when it has two cells and its
// second holds no digit.
//
// A table whose header names further fields (see findExtraColumns) is read into cards when the
// reader takes them (`cards`): each row's name and number as above, and the cells of those columns.
// Without such a header every row goes to `each` as a contact, as it always has.
namespace quenlo {

class ContactTable {
  public:
    // `checkBytes`: the cells are a file's own code page 936, whose invalid bytes nobody has seen yet;
    // a contact holding some is reported (InvalidBytes).
    // `header`: the cells of the header row, where the further fields are named.
    // `reportDoubt`: numbers no plan gives out are reported too (see typedNumberProblem).
    ContactTable(const Columns& columns, const ContactSink& each, std::vector<ReadProblem>& problems,
                 bool checkBytes = false, const CardSink* cards = nullptr,
                 std::span<const std::string> header = {}, bool reportDoubt = false);

    // The columns a row must hold for this table: the name's, the number's and the further fields'.
    std::size_t columnsUsed() const;

    // One row, holding at least the columns' cells (Columns::columnsUsed); the problems met reading
    // it are passed on first. True when the row was handed on as a contact.
    bool row(const TableRow& row);

  private:
    void deliverCard(const TableRow& row);
    std::optional<ReadProblem::Kind> problemOf(const Contact& contact) const;

    const Columns& columns_;
    const ContactSink& each_;
    std::vector<ReadProblem>& problems_;
    Contact contact_;
    bool moreNumbers_ = false;
    bool checkBytes_ = false;
    bool reportDoubt_ = false;
    const CardSink* cards_ = nullptr;
    std::vector<ExtraColumn> extras_;
    std::vector<std::string> cardCells_;
};

// The contact a row gives with the columns: the name (its parts joined), and the number (of several
// in its cell the first mobile one). True when the number cell held several numbers.
bool contactFromRow(const TableRow& row, const Columns& columns, Contact& contact);

// How the columns of a table are chosen: as given, or found in its top rows as the request says.
struct ColumnChoice {
    ColumnRequest request;
    std::optional<Columns> given;
    // The sheet of a workbook (see listSheets); the one the spreadsheet program opens on without it.
    std::optional<std::size_t> sheet;
    // Whether rows whose numbers no plan gives out are reported too (DoubtfulNumber), as a
    // conversion's report wants them; without it only numbers that are missing or damaged are.
    bool reportDoubt = false;
};

// Reads a table's contacts into `each`, with the columns chosen; returns them. Nothing is read when
// the request names an unknown column, or when no column holds a digit (NoNumberColumn).
ColumnAnswer readContactTable(RowSource& source, const ColumnChoice& choice, const ContactSink& each,
                              std::vector<ReadProblem>& problems, bool checkBytes = false,
                              const CardSink* cards = nullptr);

}  // namespace quenlo
