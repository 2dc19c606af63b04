#include "formats/csv.h"

#include <algorithm>
#include <utility>

#include "formats/column_finder.h"
#include "formats/contact_table.h"
#include "formats/large_buffer.h"
#include "formats/spreadsheet.h"
#include "formats/vcard.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace quenlo {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Excel's and WPS's "Unicode text" is UTF-16 with a byte-order mark.
struct Utf16Mark {
    std::string_view mark;
    std::string_view charset;
};
constexpr Utf16Mark kUtf16Marks[] = {{"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};

const Utf16Mark* utf16MarkOf(std::string_view bytes) {
    for (const auto& m : kUtf16Marks)
        if (bytes.starts_with(m.mark)) return &m;
    return nullptr;
}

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
// with text; anything else is comma-separated.
char separatorOf(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            const bool tabs = line.find('\t') != std::string_view::npos;
            return tabs && line.find(',') == std::string_view::npos ? '\t' : ',';
        }
        start = end + 1;
    }
    return ',';
}

// An RFC 4180 reader over code page 936 text, with a comma or a tab between fields. Byte by byte
// is safe: the bytes it looks for (separator, double quote, CR, LF, blanks) never occur inside a
// code page 936 character.
class CsvReader : public RowSource {
  public:
    explicit CsvReader(std::string_view text) : text_(text), separator_(separatorOf(text)) {}

    bool next(TableRow& row, std::size_t columns) override {
        if (pos_ >= text_.size()) return false;
        row_ = &row;
        row.line = line_;
        row.problems.clear();
        if (row.cells.size() != columns) row.cells.resize(columns);
        readRecord(row, columns);
        return true;
    }

    void rewind() override {
        pos_ = 0;
        line_ = 1;
    }

  private:
    // A blank is trimmed around fields; a tab only where it does not separate them.
    bool isBlank(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

    bool atLineEnd() const { return pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n'; }

    void skipLineEnd() {
        if (pos_ >= text_.size()) return;
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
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
        while (pos_ < text_.size() && text_[pos_] != separator_ && !atLineEnd())
            ++pos_;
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

    static std::size_t countLineEnds(std::string_view s) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\n')
                ++n;
            else if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
                ++n;
        }
        return n;
    }

    void problem(std::size_t line, ReadProblem::Kind kind) { row_->problems.push_back({line, kind}); }

    std::string_view text_;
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

bool isUtf8Text(std::string_view bytes) {
    // Code page 936 text that happens to be valid UTF-8 exists, but only in short texts of a few
    // rare characters; a UTF-8 file read as code page 936 would lose every name.
    return bytes.starts_with(kUtf8ByteOrderMark) ||
           (!codepage::isAscii(bytes) && codepage::isValidUtf8(bytes));
}

// Calls each(line, number) for every physical line (CR LF, LF or a lone CR ending it).
template <typename F>
void forEachLine(std::string_view text, F&& each) {
    std::size_t number = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        each(text.substr(start, end - start), number++);
        if (end == text.size()) break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

// Reports every line of converted text that holds a replacement for bytes that could not be read.
void reportReplacedLines(std::string_view gbk, std::vector<ReadProblem>& problems) {
    forEachLine(gbk, [&](std::string_view line, std::size_t number) {
        if (!codepage::readsCleanly(line)) problems.push_back({number, ReadProblem::Kind::InvalidBytes});
    });
}

// A code page 936 export saved with a UTF-8 byte-order mark: most of its lines with non-ASCII bytes
// are not UTF-8, while the whole reads cleanly as code page 936. Converting it as UTF-8 would
// replace every name.
bool isMislabelledGbk(std::string_view body) {
    if (codepage::isValidUtf8(body)) return false;
    std::size_t nonAscii = 0, notUtf8 = 0;
    forEachLine(body, [&](std::string_view line, std::size_t) {
        if (codepage::isAscii(line)) return;
        ++nonAscii;
        notUtf8 += !codepage::isValidUtf8(line);
    });
    return notUtf8 * 2 > nonAscii && codepage::readsCleanly(body);
}

}  // namespace

std::string textFileToGbk(std::string_view bytes, std::vector<ReadProblem>* problems) {
    if (const Utf16Mark* utf16 = utf16MarkOf(bytes)) {
        std::size_t invalid = 0;
        std::string gbk;
        codepage::convertCharset(bytes.substr(utf16->mark.size()), utf16->charset, "GBK", gbk, &invalid);
        if (invalid > 0 && problems) reportReplacedLines(gbk, *problems);
        return gbk;
    }
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
        if (isMislabelledGbk(bytes)) {
            if (problems) problems->push_back({0, ReadProblem::Kind::NotUtf8});
            return std::string(bytes);
        }
    } else if (!isUtf8Text(bytes)) {
        return std::string(bytes);
    }
    std::size_t invalid = 0;
    std::string gbk = codepage::utf8ToGbk(bytes, &invalid);
    if (invalid > 0 && problems) reportReplacedLines(gbk, *problems);
    return gbk;
}

namespace {

ColumnAnswer readTable(std::string_view text, const ColumnChoice& choice, const ContactSink& each,
                       std::vector<ReadProblem>& problems, const CardSink* cards) {
    if (spreadsheetKind(text) != SpreadsheetKind::None)
        return readSpreadsheet(text, choice, each, problems, cards);
    if (!isUtf8Text(text) && !utf16MarkOf(text)) {  // read in place: most files are code page 936 already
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

Conversion convertCsvToVcf(std::string_view csv) {
    return convertCsvToVcf(csv, VcardTarget::Vcard21);
}

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target) {
    return convertCsvToVcf(csv, target, ColumnChoice{});
}

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice) {
    return convertCsvToVcf(csv, target, choice, {});
}

namespace {

// Thrown out of the readers by a conversion's own sink when it is told to stop: the readers hand
// contacts on from their loops, never from inside a library's callbacks, so it leaves them cleanly.
struct ConversionStopped {};

// Counts a contact, and stops the conversion when `keepGoing` says so.
void countContact(Conversion& conversion, const ConversionProgress& keepGoing) {
    ++conversion.contacts;
    if (keepGoing && !keepGoing(conversion.contacts)) throw ConversionStopped{};
}

// Nothing of a stopped conversion is kept: no contact, no text.
Conversion stopped(Conversion conversion) {
    conversion.contacts = 0;
    conversion.text = std::string();
    return conversion;
}

}  // namespace

Conversion convertCsvToVcf(std::string_view csv, VcardTarget target, const ColumnChoice& choice,
                           const ConversionProgress& keepGoing) {
    Conversion conversion;
    // Most lines of a contact file become one record of our layout; untouched room costs nothing.
    const auto lines = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
    reserveLarge(conversion.text, lines * vcardRecordSizeHint({}) + csv.size() * 5);
    try {
        conversion.columns = readCsvContactsAndCards(
            csv, choice,
            [&](const Contact& c) {
                appendVcardRecord(conversion.text, c, target);
                countContact(conversion, keepGoing);
            },
            [&](const Card& c) {
                appendVcardRecord(conversion.text, c, target);
                countContact(conversion, keepGoing);
            },
            conversion.problems);
    } catch (const ConversionStopped&) {
        return stopped(std::move(conversion));
    }
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

Conversion convertVcfToCsv(std::string_view vcf) {
    return convertVcfToCsv(vcf, {});
}

Conversion convertVcfToCsv(std::string_view vcf, const ConversionProgress& keepGoing) {
    Conversion conversion;
    reserveLarge(conversion.text, vcf.size() / 4);
    conversion.text += kCsvHeaderLine;
    try {
        readVcfCode(
            vcf,
            [&](const Contact& c) {
                appendCsvLine(conversion.text, c);
                countContact(conversion, keepGoing);
            },
            conversion.problems);
    } catch (const ConversionStopped&) {
        return stopped(std::move(conversion));
    }
    if (!conversion.succeeded()) conversion.text.clear();
    return conversion;
}

std::filesystem::path sampleCsvFilePath(const std::filesystem::path& folder) {
    return folder / std::filesystem::path(kSampleCsvFileName);
}

bool writeSampleCsvFile(const std::filesystem::path& folder, int* error) {
    return file_io::writeFileAtomically(sampleCsvFilePath(folder), kSampleCsvText, error);
}

}  // namespace quenlo
