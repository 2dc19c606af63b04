#include "formats/csv.h"

#include <algorithm>
#include <utility>

#include "formats/column_finder.h"
#include "formats/contact_table.h"
#include "formats/large_buffer.h"
#include "formats/line_cursor.h"
#include "formats/spreadsheet.h"
#include "formats/text_file.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace quenlo {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool needsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (isBlank(field.front()) || isBlank(field.back())) return true;
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

void appendField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Tab-separated text (what spreadsheets save as "text") has tabs and no commas in its first line
// with text; anything else is comma-separated. Nothing while that line may go on past `front`, the
// first bytes of the text (all of it when `whole`).
std::optional<char> separatorIn(std::string_view front, bool whole) {
    LineCursor lines(front);
    for (std::string_view line; lines.next(line);) {
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            if (!whole && lines.lineEnd().empty()) return std::nullopt;
            const bool tabs = line.find('\t') != std::string_view::npos;
            return tabs && line.find(',') == std::string_view::npos ? '\t' : ',';
        }
    }
    if (!whole) return std::nullopt;
    return ',';
}

char separatorOf(std::string_view text) {
    return *separatorIn(text, true);
}

// An RFC 4180 reader over code page 936 text, with a comma or a tab between fields. Byte by byte
// is safe: the bytes it looks for (separator, double quote, CR, LF, blanks) never occur inside a
// code page 936 character.
//
// Read through a file in pieces, a record that runs to the end of the bytes held may go on past
// them: it is read again once more are held, so the rows are those of the whole text.
class CsvReader : public RowSource {
  public:
    explicit CsvReader(std::string_view text) : text_(text), separator_(separatorOf(text)) {}
    CsvReader(file_io::FileInPieces& file, char separator)
        : text_(file.bytes()), file_(&file), separator_(separator) {}

    bool next(TableRow& row, std::size_t columns) override {
        for (;;) {
            if (pos_ >= text_.size()) {
                if (!file_ || file_->atEnd() || !takeMore()) return false;
                continue;
            }
            const std::size_t start = pos_;
            const std::size_t line = line_;
            row_ = &row;
            row.line = line_;
            row.problems.clear();
            if (row.cells.size() != columns) row.cells.resize(columns);
            readRecord(row, columns);
            if (pos_ < text_.size() || !file_ || file_->atEnd()) return true;
            pos_ = start;
            line_ = line;
            if (!takeMore()) return false;
        }
    }

    void rewind() override {
        pos_ = 0;
        line_ = 1;
        if (!file_ || !moved_) return;  // the top rows were all in the first bytes held
        moved_ = false;
        [[maybe_unused]] const bool read = file_->rewind();
        text_ = file_->bytes();
    }

  private:
    // Drops the bytes before pos_ and reads more; false when the file could not be read.
    bool takeMore() {
        const bool read = file_->more(pos_);
        moved_ = moved_ || pos_ > 0;
        text_ = file_->bytes();
        pos_ = 0;
        return read;
    }

    // A blank is trimmed around fields; a tab only where it does not separate them.
    bool isBlank(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

    bool atLineEnd() const { return pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n'; }

    void skipLineEnd() {
        if (pos_ >= text_.size()) return;
        pos_ += lineEndAt(text_, pos_);
        ++line_;
    }

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
    }

    void readRecord(TableRow& row, std::size_t columns) {
        std::size_t fields = 0;
        for (;;) {
            std::string& field = fields < columns ? row.cells[fields] : ignored_;
            field.clear();
            readField(field);
            ++fields;
            if (pos_ < text_.size() && text_[pos_] == separator_) {
                ++pos_;
                continue;
            }
            skipLineEnd();
            break;
        }
        row.count = fields;
        for (std::size_t i = fields; i < columns; ++i)
            row.cells[i].clear();
    }

    // Reads one field up to the comma or line end that follows it, leaving that separator.
    void readField(std::string& field) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '"') {
            readQuotedField(field);
            return;
        }
        const std::size_t start = pos_;
        pos_ = fieldEndFrom(text_, pos_, separator_);
        std::size_t end = pos_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        field.assign(text_.substr(start, end - start));
    }

    void readQuotedField(std::string& field) {
        const std::size_t startLine = line_;
        ++pos_;
        for (;;) {
            const std::size_t quote = text_.find('"', pos_);
            const std::size_t end = quote == std::string_view::npos ? text_.size() : quote;
            const std::string_view piece = text_.substr(pos_, end - pos_);
            line_ += countLineEnds(piece);
            field += piece;
            pos_ = end;
            if (quote == std::string_view::npos) {
                problem(startLine, ReadProblem::Kind::UnclosedQuote);
                return;
            }
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                field += '"';
                ++pos_;
                continue;
            }
            break;
        }
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] != separator_ && !atLineEnd()) {
            // Excel keeps such text; so do we, rather than lose part of a name.
            problem(line_, ReadProblem::Kind::TextAfterQuote);
            const std::size_t start = pos_;
            while (pos_ < text_.size() && text_[pos_] != separator_ && !atLineEnd())
                ++pos_;
            field += text_.substr(start, pos_ - start);
        }
    }

    void problem(std::size_t line, ReadProblem::Kind kind) { row_->problems.push_back({line, kind}); }

    std::string_view text_;
    file_io::FileInPieces* file_ = nullptr;
    bool moved_ = false;  // bytes before the front of the file were dropped
    const char separator_;
    TableRow* row_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::string ignored_;
};

}  // namespace

void appendCsvField(std::string& out, std::string_view field) {
    appendField(out, field);
}

void appendCsvLine(std::string& out, const Contact& contact) {
    appendField(out, contact.name);
    out += ',';
    appendField(out, contact.number);
    out += "\r\n";
}

std::string formatCsvFile(std::span<const Contact> contacts) {
    std::size_t size = kCsvHeaderLine.size();
    for (const auto& c : contacts)
        size += c.name.size() + c.number.size() + 3;
    std::string out;
    reserveLarge(out, size);
    out += kCsvHeaderLine;
    for (const auto& c : contacts)
        appendCsvLine(out, c);
    return out;
}

namespace {

ColumnAnswer readTable(std::string_view text, const ColumnChoice& choice, const ContactSink& each,
                       std::vector<ReadProblem>& problems, const CardSink* cards) {
    if (spreadsheetKind(text) != SpreadsheetKind::None)
        return readSpreadsheet(text, choice, each, problems, cards);
    if (!isUtf8Text(text) && !isUtf16Text(text)) {  // read in place: most files are code page 936 already
        CsvReader reader(text);
        return readContactTable(reader, choice, each, problems, true, cards);
    }
    const std::size_t before = problems.size();
    const std::string gbk = textFileToGbk(text, &problems);
    const bool mislabelled = problems.size() > before && problems[before].kind == ReadProblem::Kind::NotUtf8;
    CsvReader reader(gbk);
    ColumnAnswer answer = readContactTable(reader, choice, each, problems, mislabelled, cards);
    // The lines of replaced bytes were found first; the user reads them in the order of the file.
    std::stable_sort(problems.begin() + static_cast<std::ptrdiff_t>(before), problems.end(),
                     [](const ReadProblem& a, const ReadProblem& b) { return a.line < b.line; });
    return answer;
}

}  // namespace

ColumnAnswer readCsvFile(std::string_view text, const ColumnChoice& choice, const ContactSink& each,
                         std::vector<ReadProblem>& problems) {
    return readTable(text, choice, each, problems, nullptr);
}

void readCsvFile(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems) {
    readTable(text, ColumnChoice{}, each, problems, nullptr);
}

void readCsvContactsAndCards(std::string_view text, const ContactSink& each, const CardSink& cards,
                             std::vector<ReadProblem>& problems) {
    readTable(text, ColumnChoice{}, each, problems, &cards);
}

ColumnAnswer readCsvContactsAndCards(std::string_view text, const ColumnChoice& choice,
                                     const ContactSink& each, const CardSink& cards,
                                     std::vector<ReadProblem>& problems) {
    return readTable(text, choice, each, problems, &cards);
}

bool isCodePageText(std::string_view front, bool whole) {
    if (spreadsheetKind(front) != SpreadsheetKind::None || isUtf16Text(front)) return false;
    if (whole) return !isUtf8Text(front);
    // Text in code page 936 stops being valid UTF-8 at its first characters, and where it does
    // settles it for the whole file; up to the last line end, no character is cut off.
    const std::size_t lastAscii = front.find_last_of("\r\n");
    if (front.starts_with(kUtf8ByteOrderMark) || lastAscii == std::string_view::npos) return false;
    return !codepage::isValidUtf8(front.substr(0, lastAscii + 1));
}

ColumnAnswer readCsvContactsAndCards(file_io::FileInPieces& file, const ColumnChoice& choice,
                                     const ContactSink& each, const CardSink& cards,
                                     std::vector<ReadProblem>& problems) {
    std::optional<char> separator;
    while (!(separator = separatorIn(file.bytes(), file.atEnd())))
        if (!file.more(0)) return {};
    CsvReader reader(file, *separator);
    return readContactTable(reader, choice, each, problems, true, &cards);
}

std::vector<TableRow> contactFileTop(std::string_view bytes, std::optional<std::size_t> sheet,
                                     std::vector<ReadProblem>& problems) {
    if (spreadsheetKind(bytes) != SpreadsheetKind::None) return spreadsheetTop(bytes, sheet, problems);
    const std::string gbk = textFileToGbk(bytes, &problems);
    CsvReader reader(gbk);
    return rowsAtTop(reader);
}

ReadResult parseCsvFile(std::string_view text) {
    ReadResult result;
    reserveLarge(result.contacts, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    readCsvFile(
        text, [&](const Contact& c) { result.contacts.push_back(c); }, result.problems);
    return result;
}

}  // namespace quenlo
