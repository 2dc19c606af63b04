#include "formats/vcard_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "formats/large_buffer.h"
#include "formats/line_cursor.h"
#include "formats/number_check.h"
#include "formats/quoted_printable.h"
#include "formats/text_file.h"
#include "formats/vcard_lines.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

using ascii::equalsNoCase;
using ascii::isBlank;
using ascii::startsWithNoCase;
using ascii::trimBlanks;
using vcard::decodeQuotedPrintable;
using vcard::Params;
using vcard::Property;
using vcard::readParams;
using vcard::splitProperty;
using vcard::UnfoldedLines;

// Undoes the vCard backslash escapes in UTF-8 text, in place; "\n" stands for a line break. A
// backslash before anything else is kept, since older writers did not escape it.
void unescapeValue(std::string& text) {
    if (text.find('\\') == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == ';' || next == ',' || next == '\\' || next == ':') {
            out += next;
        } else if (next == 'n' || next == 'N') {
            out += '\n';
        } else {
            out += '\\';
            out += next;
        }
        ++i;
    }
    text = std::move(out);
}

// Splits a structured value at the semicolons that are not escaped, leaving escapes in place.
std::vector<std::string> splitComponents(const std::string& value) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value[i];
            parts.back() += value[++i];
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    return parts;
}

// The column a number goes to: a fax, home or work, is a fax; iPhone's own kind is a mobile one; a
// number of no kind we know (VOICE, PAGER, MAIN, none) is another number.
PhoneKind phoneKindOf(const Params& params) {
    if (params.fax) return PhoneKind::Fax;
    if (params.cell || params.iphone) return PhoneKind::Mobile;
    if (params.home) return PhoneKind::Home;
    if (params.work) return PhoneKind::Work;
    return PhoneKind::Other;
}

// Scripts whose names are written family name first with no space between the parts: Han, Kana and
// Hangul, in UTF-16 code units (the planes of rarer ideographs by their high surrogates).
struct CodeRange {
    char16_t first;
    char16_t last;
};
constexpr CodeRange kEastAsianNameRanges[] = {
    {0x1100, 0x11FF},  // Hangul Jamo
    {0x2E80, 0x2FDF},  // CJK and Kangxi radicals
    {0x3005, 0x3007},  // ideographic iteration mark, closing mark, number zero
    {0x3040, 0x30FF},  // Hiragana, Katakana
    {0x3130, 0x318F},  // Hangul compatibility Jamo
    {0x31F0, 0x31FF},  // Katakana phonetic extensions
    {0x3400, 0x4DBF},  // CJK extension A
    {0x4E00, 0x9FFF},  // CJK unified ideographs
    {0xA960, 0xA97F},  // Hangul Jamo extended A
    {0xAC00, 0xD7FF},  // Hangul syllables, Jamo extended B
    {0xD840, 0xD8BF},  // planes 2 and 3: CJK extensions B and on
    {0xF900, 0xFAFF},  // CJK compatibility ideographs
    {0xFF66, 0xFFDC},  // half-width Katakana and Hangul
};

bool holdsEastAsianScript(std::string_view utf8) {
    if (codepage::isAscii(utf8)) return false;
    for (const char16_t unit : codepage::utf8ToUtf16(utf8))
        for (const auto& range : kEastAsianNameRanges)
            if (unit >= range.first && unit <= range.last) return true;
    return false;
}

bool isBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isBlank(c) || c == '\r' || c == '\n'; });
}

// A line end inside a value (an escaped "\n", "=0D=0A") would split one card over two CSV rows and
// two box lines: each CR LF, CR or LF becomes one space.
void flattenLineEnds(std::string& text) {
    // A plain test, since find_first_of calls memchr per byte and this runs on every name and number.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; })) return;
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t end = lineEndAt(text, i)) {
            text[to++] = ' ';
            i += end - 1;
        } else {
            text[to++] = text[i];
        }
    }
    text.resize(to);
}

// The name a phone shows for an N value (UTF-8, escapes in place; taken over). East Asian names are family
// name then given name, glued; others are prefix, given, additional names, family name and suffix, with one
// space between the parts that are there.
std::string nameFromParts(std::string& value) {
    enum { kFamily, kGiven, kAdditional, kPrefix, kSuffix, kParts };
    // Our own records hold the name whole, without components: it reads back exactly as written.
    if (value.find(';') == std::string::npos) {
        unescapeValue(value);
        return std::move(value);
    }
    std::vector<std::string> parts = splitComponents(value);
    if (parts.size() == 1) {  // only escaped semicolons: the whole name, as written
        unescapeValue(parts.front());
        return std::move(parts.front());
    }
    parts.resize(kParts);
    for (auto& part : parts) {
        unescapeValue(part);
        const std::string_view kept = trimBlanks(part);
        part = std::string(kept);
    }
    std::string name;
    if (holdsEastAsianScript(parts[kFamily]) || holdsEastAsianScript(parts[kGiven]))
        return parts[kFamily] + parts[kGiven];
    for (const int i : {kPrefix, kGiven, kAdditional, kFamily, kSuffix}) {
        if (parts[i].empty()) continue;
        if (!name.empty()) name += ' ';
        name += parts[i];
    }
    return name;
}

// ---- The reader: stages 4 (decoding) and 5 (charset) around the records.

class VcfReader {
  public:
    VcfReader(const ContactSink& each, std::vector<ReadProblem>& problems)
        : each_(each), problems_(problems) {}
    // Every field of every record, handed on as cards.
    VcfReader(const CardSink& cards, std::vector<ReadProblem>& problems)
        : each_(noContacts()), cards_(&cards), problems_(problems) {}

    // The text, or the next piece of it (see VcfPiece).
    void read(std::string_view text) {
        if (text.empty()) return;
        if (atStart_ && text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
        atStart_ = false;
        UnfoldedLines lines(text);
        while (!lines.atEnd()) {
            const std::size_t lineNumber = linesBefore_ + lines.nextNumber();
            const std::string_view line = lines.next(inBase64Block_);
            handle(line, lineNumber);
        }
        linesBefore_ += lines.nextNumber() - 1;
    }

    // After the last piece.
    void finish() {
        if (open_) {
            problem(beginLine_, ReadProblem::Kind::UnclosedRecord);
            finishRecord();
        }
    }

    // For a reader that starts at a piece of the file other than its first, where no byte-order
    // mark can stand.
    void startAfterFileStart() { atStart_ = false; }
    // Whether the text read ended inside a record: what follows reads differently for it.
    bool insideRecord() const { return open_; }
    // The lines of the file before what this reader read, once known; added to every line number
    // given from then on.
    void setLineBase(std::size_t lines) { lineBase_ = lines; }
    std::size_t lineBase() const { return lineBase_; }
    // The lines read so far.
    std::size_t linesRead() const { return linesBefore_; }

  private:
    void handle(std::string_view line, std::size_t lineNumber) {
        const std::string_view bare = trimBlanks(line);
        if (inBase64Block_) {
            // vCard 2.1 writers put a photo's base64 lines under its property, often without
            // indenting them, and end the block with a blank line.
            if (bare.empty()) {
                inBase64Block_ = false;
                return;
            }
            if (bare.find(':') == std::string_view::npos) return;
            inBase64Block_ = false;
        }
        const bool begin = equalsNoCase(bare, "BEGIN:VCARD");
        const bool end = equalsNoCase(bare, "END:VCARD");
        if (nestedDepth_ > 0) {  // an agent's card: none of its lines belong to the outer card
            nestedDepth_ += begin ? 1 : end ? -1 : 0;
            return;
        }
        if (begin) {
            if (open_ && agentPending_) {
                nestedDepth_ = 1;
                agentPending_ = false;
                return;
            }
            if (open_) {
                problem(beginLine_, ReadProblem::Kind::UnclosedRecord);
                finishRecord();
            }
            open_ = true;
            outsideReported_ = false;
            beginLine_ = lineNumber;
            return;
        }
        if (end) {
            if (open_)
                finishRecord();
            else
                problem(lineNumber, ReadProblem::Kind::EndWithoutBegin);
            return;
        }
        if (!open_) {
            if (!bare.empty() && !outsideReported_) problem(lineNumber, ReadProblem::Kind::OutsideRecord);
            outsideReported_ = !bare.empty();
            return;
        }
        if (bare.empty()) return;
        auto property = splitProperty(line);
        if (!property) {
            problem(lineNumber, ReadProblem::Kind::MissingColon);
            return;
        }
        agentPending_ = false;
        const Params params = readParams(property->params);
        if (params.base64) {
            inBase64Block_ = true;
            return;
        }
        for (const auto& handler : kPropertyHandlers) {
            if (equalsNoCase(property->name, handler.name)) {
                (this->*handler.handle)(*property, params, lineNumber);
                return;
            }
        }
    }

    void onVersion(const Property& property, const Params&, std::size_t) {
        const std::string_view version = trimBlanks(property.value);
        version21_ = version == "2.1";
        version40_ = version == "4.0";
    }

    // The first FN that holds more than blanks.
    void onFormattedName(const Property& property, const Params& params, std::size_t lineNumber) {
        if (hasFormattedName_) return;
        valueAsUtf8(property, params, lineNumber, formattedName_);
        unescapeValue(formattedName_);
        hasFormattedName_ = !isBlankText(formattedName_);
        formattedNameLine_ = lineNumber;
    }

    void onName(const Property& property, const Params& params, std::size_t lineNumber) {
        if (hasName_) return;
        valueAsUtf8(property, params, lineNumber, name_);
        hasName_ = true;
        nameLine_ = lineNumber;
    }

    void onOrganization(const Property& property, const Params& params, std::size_t lineNumber) {
        if (hasOrganization_) return;
        std::string value;
        valueAsUtf8(property, params, lineNumber, value);
        std::vector<std::string> units = splitComponents(value);
        organization_ = std::move(units.front());
        unescapeValue(organization_);
        hasOrganization_ = true;
        organizationLine_ = lineNumber;
        if (cards_) {
            card_.organization = oneLineText(organization_, lineNumber);
            // The department is the first unit under the organisation.
            if (units.size() > 1) {
                unescapeValue(units[1]);
                card_.department = oneLineText(units[1], lineNumber);
            }
        }
    }

    // Of several numbers the first non-empty mobile one, else the first non-empty of any kind. A
    // card keeps them all, each with its kind.
    void onTelephone(const Property& property, const Params& params, std::size_t lineNumber) {
        if (cards_) {
            std::string value = telephoneNumber(property, params, lineNumber);
            flattenLineEnds(value);
            if (!isBlankText(value)) card_.phones.push_back({phoneKindOf(params), value});
        }
        if (hasCellNumber_ || (hasNumber_ && !params.cell)) return;
        std::string value = telephoneNumber(property, params, lineNumber);
        if (isBlankText(value)) return;
        number_ = std::move(value);
        flattenLineEnds(number_);
        hasNumber_ = true;
        hasCellNumber_ = params.cell;
    }

    // The fields only cards keep. Of each the first that holds text, of e-mail addresses every one.
    void onEmail(const Property& property, const Params& params, std::size_t lineNumber) {
        if (!cards_) return;
        std::string value = textValue(property, params, lineNumber);
        if (!value.empty()) card_.emails.push_back(std::move(value));
    }

    void onTitle(const Property& property, const Params& params, std::size_t lineNumber) {
        if (cards_ && card_.title.empty()) card_.title = textValue(property, params, lineNumber);
    }

    // A note keeps its line ends, each one LF whatever the source wrote, so that it reads back the
    // same from either record.
    void onNote(const Property& property, const Params& params, std::size_t lineNumber) {
        if (!cards_ || !card_.note.empty()) return;
        std::string utf8;
        valueAsUtf8(property, params, lineNumber, utf8);
        unescapeValue(utf8);
        std::string note;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (const std::size_t end = lineEndAt(utf8, i)) {
                note += '\n';
                i += end - 1;
            } else {
                note += utf8[i];
            }
        }
        const std::string_view kept = trimBlanks(note);
        if (!kept.empty()) card_.note = toSystemText(std::string(kept), lineNumber);
    }

    // The address's parts (post office box, extended address, street, city, region, postal code,
    // country) that hold text, one space between them.
    void onAddress(const Property& property, const Params& params, std::size_t lineNumber) {
        if (!cards_ || !card_.address.empty()) return;
        std::string value;
        valueAsUtf8(property, params, lineNumber, value);
        std::string address;
        for (std::string& part : splitComponents(value)) {
            unescapeValue(part);
            const std::string_view kept = trimBlanks(part);
            if (kept.empty()) continue;
            if (!address.empty()) address += ' ';
            address += kept;
        }
        card_.address = oneLineText(address, lineNumber);
    }

    void onBirthday(const Property& property, const Params& params, std::size_t lineNumber) {
        if (cards_ && card_.birthday.empty())
            card_.birthday = normalBirthday(textValue(property, params, lineNumber));
    }

    // A vCard 2.1 agent's card follows its AGENT line, or starts on it.
    void onAgent(const Property& property, const Params&, std::size_t) {
        const std::string_view value = trimBlanks(property.value);
        if (equalsNoCase(value, "BEGIN:VCARD"))
            nestedDepth_ = 1;
        else
            agentPending_ = value.empty();
    }

    struct PropertyHandler {
        std::string_view name;
        void (VcfReader::*handle)(const Property&, const Params&, std::size_t);
    };
    static constexpr PropertyHandler kPropertyHandlers[] = {
        {"VERSION", &VcfReader::onVersion},  {"N", &VcfReader::onName},
        {"FN", &VcfReader::onFormattedName}, {"ORG", &VcfReader::onOrganization},
        {"TEL", &VcfReader::onTelephone},    {"AGENT", &VcfReader::onAgent},
        {"EMAIL", &VcfReader::onEmail},      {"TITLE", &VcfReader::onTitle},
        {"NOTE", &VcfReader::onNote},        {"ADR", &VcfReader::onAddress},
        {"BDAY", &VcfReader::onBirthday},
    };

    static const ContactSink& noContacts() {
        static const ContactSink none = [](const Contact&) {};
        return none;
    }

    // A text value in code page 936: escapes undone, line ends made spaces, blanks around trimmed.
    std::string textValue(const Property& property, const Params& params, std::size_t lineNumber) {
        std::string utf8;
        valueAsUtf8(property, params, lineNumber, utf8);
        unescapeValue(utf8);
        return oneLineText(utf8, lineNumber);
    }

    std::string oneLineText(std::string utf8, std::size_t lineNumber) {
        flattenLineEnds(utf8);
        const std::string_view kept = trimBlanks(utf8);
        return kept.empty() ? std::string() : toSystemText(std::string(kept), lineNumber);
    }

    // The value's bytes as UTF-8 in `utf8`, quoted-printable undone, escapes still in place.
    void valueAsUtf8(const Property& property, const Params& params, std::size_t lineNumber,
                     std::string& utf8) {
        std::string_view bytes = property.value;
        if (params.quotedPrintable) {
            if (!decodeQuotedPrintable(bytes, decoded_))
                problem(lineNumber, ReadProblem::Kind::BadQuotedPrintable);
            bytes = decoded_;
        }
        std::size_t invalid = 0;
        bool converted = false;
        if (codepage::isAscii(bytes) || equalsNoCase(params.charset, "UTF-8")) {  // checked when converted
            utf8.assign(bytes);
            converted = true;
        } else if (!params.charset.empty()) {
            converted = codepage::convertCharset(bytes, params.charset, "UTF-8", utf8, &invalid);
        }
        if (!converted) {
            if (!params.charset.empty()) problem(lineNumber, ReadProblem::Kind::UnknownCharset);
            // Without a charset, vCard 3.0/4.0 text is UTF-8; older phones wrote their own code page.
            if (codepage::isValidUtf8(bytes))
                utf8.assign(bytes);
            else
                utf8 = codepage::gbkToUtf8(bytes, &invalid);
        }
        if (invalid > 0) problem(lineNumber, ReadProblem::Kind::InvalidBytes);
    }

    std::string toSystemText(const std::string& utf8, std::size_t lineNumber) {
        std::size_t invalid = 0;
        std::string text = codepage::utf8ToGbk(utf8, &invalid);
        if (invalid > 0) problem(lineNumber, ReadProblem::Kind::InvalidBytes);
        return text;
    }

    // vCard 2.1 knows no escapes in a number and no "tel:" addresses, and a 2.1 number without a
    // charset is in the writer's own code page (ours among them): it is taken exactly as it stands.
    // Guessing UTF-8 there would turn a number like "13800138000转123" into another character, since
    // many code page 936 pairs are valid UTF-8 too.
    std::string telephoneNumber(const Property& property, const Params& params, std::size_t lineNumber) {
        if (version21_ && params.charset.empty() && !params.quotedPrintable)
            return std::string(property.value);
        std::string value;
        valueAsUtf8(property, params, lineNumber, value);
        if (!version21_) {
            unescapeValue(value);
            if ((params.uri || version40_) && startsWithNoCase(value, "tel:")) value.erase(0, 4);
        }
        return toSystemText(value, lineNumber);
    }

    // The name a phone shows: FN, else N, else the company of a company's card.
    void chooseName() {
        std::size_t line = 0;
        if (hasFormattedName_) {
            chosen_ = std::move(formattedName_);
            line = formattedNameLine_;
        } else {
            if (hasName_) {
                // Our own records' names, whole: swapped rather than moved, so that neither buffer
                // is given up and a million records need no new ones.
                if (name_.find(';') == std::string::npos) {
                    unescapeValue(name_);
                    chosen_.swap(name_);
                } else {
                    chosen_ = nameFromParts(name_);
                }
                line = nameLine_;
            }
            if (isBlankText(chosen_) && hasOrganization_) {
                chosen_.assign(trimBlanks(organization_));
                line = organizationLine_;
            }
        }
        flattenLineEnds(chosen_);
        contact_.name = chosen_.empty() ? std::string() : toSystemText(chosen_, line);
    }

    void finishRecord() {
        chooseName();
        contact_.number = std::move(number_);
        if (contact_.name.empty() && contact_.number.empty()) {
            problem(beginLine_, ReadProblem::Kind::EmptyRecord);
        } else {
            if (const auto kind = numberProblem(contact_))
                problems_.push_back({lineBase_ + beginLine_, *kind, contact_});
            if (cards_) {
                card_.name = contact_.name;
                (*cards_)(card_);
            } else {
                each_(contact_);
            }
        }
        if (cards_) card_ = Card{};  // only cards fill it
        open_ = false;
        hasName_ = hasFormattedName_ = hasOrganization_ = hasNumber_ = hasCellNumber_ = false;
        version21_ = version40_ = agentPending_ = false;
        nestedDepth_ = 0;
        name_.clear();
        formattedName_.clear();
        organization_.clear();
        chosen_.clear();
        number_.clear();
    }

    void problem(std::size_t line, ReadProblem::Kind kind) { problems_.push_back({lineBase_ + line, kind}); }

    bool atStart_ = true;
    std::size_t linesBefore_ = 0;  // in the pieces read before
    std::size_t lineBase_ = 0;     // lines of the file before the first piece this reader read
    const ContactSink& each_;
    const CardSink* cards_ = nullptr;
    std::vector<ReadProblem>& problems_;
    Card card_;
    Contact contact_;
    std::string decoded_;

    bool open_ = false;
    bool inBase64Block_ = false;
    bool outsideReported_ = false;
    bool agentPending_ = false;
    int nestedDepth_ = 0;
    std::size_t beginLine_ = 0;
    bool version21_ = false;
    bool version40_ = false;
    bool hasName_ = false;
    bool hasFormattedName_ = false;
    bool hasOrganization_ = false;
    bool hasNumber_ = false;
    bool hasCellNumber_ = false;
    std::size_t nameLine_ = 0;
    std::size_t formattedNameLine_ = 0;
    std::size_t organizationLine_ = 0;
    std::string name_;           // the first N, UTF-8, escapes in place
    std::string formattedName_;  // the first FN with text, UTF-8
    std::string organization_;   // the first ORG's first component, UTF-8
    std::string chosen_;
    std::string number_;
};

}  // namespace

std::string decodeVcardName(std::string_view value, std::size_t* invalid) {
    std::string utf8;
    decodeQuotedPrintable(value, utf8);
    unescapeValue(utf8);
    return codepage::utf8ToGbk(utf8, invalid);
}

void readVcfCode(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems) {
    VcfReader reader(each, problems);
    reader.read(text);
    reader.finish();
}

void readVcfCards(std::string_view text, const CardSink& each, std::vector<ReadProblem>& problems) {
    VcfReader reader(each, problems);
    reader.read(text);
    reader.finish();
}

namespace {

// A reader's own contacts and problems, gathered for a later hand-on. (A base class, so that they
// are made before the reader that fills them.)
struct ReaderOutput {
    ReaderOutput() = default;
    ReaderOutput(const ReaderOutput&) = delete;
    ReaderOutput& operator=(const ReaderOutput&) = delete;

    std::vector<Contact> contacts;
    std::vector<ReadProblem> problems;
    ContactSink sink = [this](const Contact& c) { contacts.push_back(c); };
};

}  // namespace

struct VcfPiece::Reader : ReaderOutput, VcfReader {
    Reader() : VcfReader(sink, problems) {}
};

VcfPiece::VcfPiece() = default;

VcfPiece::~VcfPiece() = default;

void VcfPiece::read(bool fileStart) {
    auto fresh = std::make_unique<Reader>();
    if (reader_) {  // the lists of the one before, emptied, keep their room: no fresh memory to fill
        fresh->contacts.swap(reader_->contacts);
        fresh->problems.swap(reader_->problems);
    }
    reader_ = std::move(fresh);
    if (!fileStart) reader_->startAfterFileStart();
    reader_->read(text_);
}

VcfPiecesInOrder::VcfPiecesInOrder(ContactSink each, std::vector<ReadProblem>& problems)
    : each_(std::move(each)), problems_(problems) {}

VcfPiecesInOrder::~VcfPiecesInOrder() = default;

void VcfPiecesInOrder::add(VcfPiece& piece) {
    if (last_ && last_->insideRecord()) {
        last_->read(piece.text_);
    } else {
        // Read as if the file began at the piece: its line numbers start at its own first line.
        const std::size_t linesBefore = last_ ? last_->lineBase() + last_->linesRead() : 0;
        std::swap(last_, piece.reader_);  // the piece keeps the reader before, for its lists' room
        for (ReadProblem& problem : last_->problems)
            problem.line += linesBefore;
        last_->setLineBase(linesBefore);
    }
    handOn();
}

void VcfPiecesInOrder::finish() {
    if (!last_) return;
    last_->finish();
    handOn();
}

void VcfPiecesInOrder::handOn() {
    for (const Contact& contact : last_->contacts)
        each_(contact);
    problems_.insert(problems_.end(), last_->problems.begin(), last_->problems.end());
    last_->contacts.clear();
    last_->problems.clear();
}

std::size_t VcfPiece::wholeRecordsIn(std::string_view text) {
    // From the end back: a line that begins a record, whole with its line end, behind a line end.
    // Nothing before it reads differently for what follows it: a folded line goes on only on a line
    // that starts with a blank, and a soft break never swallows a BEGIN line.
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t at = text.find_last_of("\r\n", end - 1);
        if (at == std::string_view::npos || at == 0) break;
        const std::size_t start = at + 1;
        if (start < end && startsWithNoCase(text.substr(start), kBegin)) {
            const std::size_t lineEnd = lineBreakFrom(text, start);
            if (lineEnd < text.size() &&
                equalsNoCase(trimBlanks(text.substr(start, lineEnd - start)), kBegin))
                return start;
        }
        end = at;
    }
    return 0;
}

ReadResult parseVcfCode(std::string_view text) {
    ReadResult result;
    // Records of our own layout take some 140 bytes; reserving for them spares the copies of a
    // growing list (the untouched part of an overestimate costs address space only).
    reserveLarge(result.contacts, text.size() / 128);
    readVcfCode(
        text, [&](const Contact& c) { result.contacts.push_back(c); }, result.problems);
    return result;
}

}  // namespace quenlo
