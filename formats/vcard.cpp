#include "formats/vcard.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "formats/large_buffer.h"
#include "formats/number_check.h"
#include "formats/vcard30.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

using ascii::equalsNoCase;
using ascii::isBlank;
using ascii::startsWithNoCase;
using ascii::trimBlanks;

constexpr std::string_view kOpeningPiece =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
constexpr std::string_view kMiddlePiece = "\r\nTEL;CELL:";
constexpr std::string_view kClosingPiece = "\r\nBDAY:00000000\r\nEND:VCARD\r\n";
// Android's importer turns the constant birthday into a birthday event dated 00000000.
constexpr std::string_view kClosingPieceWithoutBirthday = "\r\nEND:VCARD\r\n";
constexpr char kHexDigits[] = "0123456789ABCDEF";

static_assert(kOpeningPiece.size() == 68 && kMiddlePiece.size() == 11 && kClosingPiece.size() == 28);

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii::toUpper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendVcardName(std::string& out, std::string_view name) {
    const std::string utf8 = codepage::gbkToUtf8(name);
    // Built in a local buffer and appended once: a name is short and a bulk list has a million.
    char buffer[256];
    std::size_t used = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (used + 3 > sizeof buffer) {
            out.append(buffer, used);
            used = 0;
        }
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool last = i + 1 == utf8.size();
        // ";" would split the name into vCard name components and "\" would start an escape; the
        // vCard escapes keep them whole in every importer we know, where "=3B" does not.
        if (byte == ';' || byte == '\\') {
            buffer[used++] = '\\';
            buffer[used++] = static_cast<char>(byte);
        } else if ((byte > 0x20 && byte < 0x7F && byte != '=') || (byte == ' ' && !last)) {
            buffer[used++] = static_cast<char>(byte);
        } else {
            buffer[used++] = '=';
            buffer[used++] = kHexDigits[byte >> 4];
            buffer[used++] = kHexDigits[byte & 0x0F];
        }
    }
    out.append(buffer, used);
}

void appendNumber(std::string& out, std::string_view number) {
    const std::size_t start = out.size();
    appendTelValue(out, number);
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

// Undoes quoted-printable: "=XX" in either case, soft breaks ("=" and the line end, with blanks
// that some writers leave after the "="), and blanks at the end of an encoded line, which RFC 2045
// has decoders drop (an encoder writes a meant blank there as "=20"). Returns false when an "="
// stood for nothing; it is then kept as it is, as the decoders of mail programs do.
bool decodeQuotedPrintable(std::string_view in, std::string& out) {
    bool clean = true;
    out.resize(in.size());  // decoding never lengthens
    char* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (isBlank(c)) {
            std::size_t end = i;
            while (end < in.size() && isBlank(in[end]))
                ++end;
            if (end < in.size() && in[end] != '\r' && in[end] != '\n')
                to = std::copy(in.data() + i, in.data() + end, to);
            i = end - 1;
            continue;
        }
        if (c != '=') {
            *to++ = c;
            continue;
        }
        if (i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            *to++ = static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < in.size() && isBlank(in[j]))
            ++j;
        if (j == in.size()) break;  // a soft break at the very end
        if (in[j] == '\r' || in[j] == '\n') {
            if (in[j] == '\r' && j + 1 < in.size() && in[j + 1] == '\n') ++j;
            i = j;
            continue;
        }
        *to++ = c;
        clean = false;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return clean;
}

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

// ---- Stage 1: physical lines, CR LF, LF or a lone CR each ending one.

class LineSource {
  public:
    explicit LineSource(std::string_view text) : text_(text) { scan(); }

    bool atEnd() const { return pos_ >= text_.size(); }
    // The 1-based number of the line that next() returns next.
    std::size_t nextNumber() const { return number_ + 1; }

    std::string_view peek() const { return line_; }

    std::string_view next() {
        const std::string_view line = line_;
        pos_ = after_;
        ++number_;
        scan();
        return line;
    }

  private:
    // Finds the line that starts at pos_; a plain loop, since find_first_of calls memchr per byte.
    void scan() {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        line_ = pos_ < text_.size() ? text_.substr(pos_, end - pos_) : std::string_view();
        after_ = end;
        if (end < text_.size()) {
            after_ = end + 1;
            // iOS 5 and 6 end lines with CR CR LF: one line end, or every folded line would break.
            if (text_[end] == '\r' && after_ + 1 < text_.size() && text_[after_] == '\r' &&
                text_[after_ + 1] == '\n')
                ++after_;
            if (text_[end] == '\r' && after_ < text_.size() && text_[after_] == '\n') ++after_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t after_ = 0;
    std::size_t number_ = 0;
    std::string_view line_;
};

// ---- Stage 3: a property line split into name, parameters and value.

struct Property {
    std::string_view name;    // without a group prefix ("item1.TEL" gives "TEL")
    std::string_view params;  // everything between the name and the colon, ";" first
    std::string_view value;
};

// Parameter values may be quoted and may then hold ";" and ":", so the colon that starts the value is
// the first one outside quotes.
std::optional<Property> splitProperty(std::string_view line) {
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':')
        ++nameEnd;
    bool quoted = false;
    std::size_t colon = nameEnd;
    for (; colon < line.size(); ++colon) {
        if (line[colon] == '"')
            quoted = !quoted;
        else if (line[colon] == ':' && !quoted)
            break;
    }
    if (colon >= line.size()) return std::nullopt;
    Property p;
    p.name = trimBlanks(line.substr(0, nameEnd));
    if (std::size_t dot = p.name.rfind('.'); dot != std::string_view::npos) p.name.remove_prefix(dot + 1);
    p.params = line.substr(nameEnd, colon - nameEnd);
    p.value = line.substr(colon + 1);
    return p;
}

// Calls each(name, value) for every parameter; a bare parameter ("CELL", "QUOTED-PRINTABLE", the
// vCard 2.1 short form) has an empty name. Quotes around values are removed.
template <typename F>
void forEachParam(std::string_view params, F&& each) {
    std::size_t i = 0;
    while (i < params.size()) {
        if (params[i] == ';') {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool quoted = false;
        while (end < params.size() && (quoted || params[end] != ';')) {
            if (params[end] == '"') quoted = !quoted;
            ++end;
        }
        std::string_view param = trimBlanks(params.substr(i, end - i));
        std::string_view name;
        std::string_view value = param;
        if (std::size_t eq = param.find('='); eq != std::string_view::npos) {
            name = trimBlanks(param.substr(0, eq));
            value = trimBlanks(param.substr(eq + 1));
        }
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        each(name, value);
        i = end;
    }
}

// True when the comma-separated list holds `word`.
bool listHolds(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (equalsNoCase(trimBlanks(list.substr(0, comma)), word)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

struct Params {
    bool quotedPrintable = false;
    bool base64 = false;
    bool cell = false;
    bool uri = false;
    std::string_view charset;
    // The kind words of a number besides CELL, for the cards that keep every number.
    bool iphone = false;
    bool home = false;
    bool work = false;
    bool fax = false;
};

// The parameters our own records carry, known without parsing them again a million times.
struct KnownParams {
    std::string_view text;
    Params params;
};
const KnownParams kKnownParams[] = {
    {"", {}},
    {";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", {.quotedPrintable = true, .charset = "UTF-8"}},
    {";CELL", {.cell = true, .charset = {}}},
};

Params readParams(std::string_view params) {
    for (const auto& known : kKnownParams)
        if (params == known.text) return known.params;
    Params p;
    forEachParam(params, [&](std::string_view name, std::string_view value) {
        if (name.empty() || equalsNoCase(name, "ENCODING")) {
            if (equalsNoCase(value, "QUOTED-PRINTABLE")) p.quotedPrintable = true;
            if (equalsNoCase(value, "BASE64") || equalsNoCase(value, "B")) p.base64 = true;
        }
        if (equalsNoCase(name, "CHARSET")) p.charset = value;
        if (name.empty() || equalsNoCase(name, "TYPE")) {
            p.cell = p.cell || listHolds(value, "CELL");
            p.iphone = p.iphone || listHolds(value, "IPHONE");
            p.home = p.home || listHolds(value, "HOME");
            p.work = p.work || listHolds(value, "WORK");
            p.fax = p.fax || listHolds(value, "FAX");
        }
        if (equalsNoCase(name, "VALUE") && equalsNoCase(value, "uri")) p.uri = true;
    });
    return p;
}

thread_local std::size_t t_unfoldingWork = 0;

bool endsWithSoftBreak(std::string_view line) {
    t_unfoldingWork += line.size();
    line = trimBlanks(line);
    return !line.empty() && line.back() == '=';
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

bool isRecordBoundary(std::string_view line) {
    line = trimBlanks(line);
    return equalsNoCase(line, "BEGIN:VCARD") || equalsNoCase(line, "END:VCARD");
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
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[to++] = text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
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

// ---- The reader: stages 2 (unfolding), 4 (decoding) and 5 (charset) around the records.

class VcfReader {
  public:
    VcfReader(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems)
        : lines_(text), each_(each), problems_(problems) {}
    // Every field of every record, handed on as cards.
    VcfReader(std::string_view text, const CardSink& cards, std::vector<ReadProblem>& problems)
        : lines_(text), each_(noContacts()), cards_(&cards), problems_(problems) {}

    void read() {
        while (!lines_.atEnd()) {
            const std::size_t number = lines_.nextNumber();
            const std::string_view line = logicalLine();
            handle(line, number);
        }
        if (open_) {
            problem(beginLine_, ReadProblem::Kind::UnclosedRecord);
            finishRecord();
        }
    }

  private:
    // One logical line: vCard 3.0/4.0 folding (a line that starts with a blank continues the one
    // before, less that blank) and quoted-printable soft breaks (a value ending in "=" continues on
    // the next line as it stands). A soft break never swallows a BEGIN or END line, so a broken value
    // cannot eat the rest of the file.
    //
    // Each physical line is looked at once: what is known of the joined line (whether it ends in a
    // soft break, whether it is quoted-printable) is kept rather than found again in the growing
    // text, which made long runs of continuation lines take seconds.
    std::string_view logicalLine() {
        std::string_view first = lines_.next();
        std::string_view current = first;
        bool joined = false;
        bool softBreak = endsWithSoftBreak(first);
        std::optional<bool> quotedPrintable;  // known once the colon before the value is read
        bool colonUnseen = false;             // looked for it already, and nothing new came since
        auto isQuotedPrintable = [&] {
            if (!quotedPrintable && !colonUnseen) {
                t_unfoldingWork += current.size();
                if (auto p = splitProperty(current))
                    quotedPrintable = readParams(p->params).quotedPrintable;
                else
                    colonUnseen = true;
            }
            return quotedPrintable.value_or(false);
        };
        while (!lines_.atEnd()) {
            const std::string_view next = lines_.peek();
            std::string_view added;
            if (softBreak && !isRecordBoundary(next) && isQuotedPrintable()) {
                if (!joined) joined_.assign(first);
                joined = true;
                // The blanks after the "=" and the "=" itself go; each blank is passed over once.
                std::size_t end = joined_.size();
                while (end > 0 && isBlank(joined_[end - 1]))
                    --end;
                t_unfoldingWork += joined_.size() - end;
                joined_.resize(end - 1);
                added = next;
                softBreak = endsWithSoftBreak(added);
            } else if (!next.empty() && isBlank(next.front()) && !inBase64Block_) {
                if (!joined) joined_.assign(first);
                joined = true;
                added = next.substr(1);
                t_unfoldingWork += added.size();
                // A line of blanks leaves the end of the joined line as it was.
                if (!trimBlanks(added).empty()) softBreak = endsWithSoftBreak(added);
            } else {
                break;
            }
            joined_ += added;
            if (added.find(':') != std::string_view::npos) colonUnseen = false;
            lines_.next();
            current = joined_;
        }
        return current;
    }

    void handle(std::string_view line, std::size_t number) {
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
            beginLine_ = number;
            return;
        }
        if (end) {
            if (open_)
                finishRecord();
            else
                problem(number, ReadProblem::Kind::EndWithoutBegin);
            return;
        }
        if (!open_) {
            if (!bare.empty() && !outsideReported_) problem(number, ReadProblem::Kind::OutsideRecord);
            outsideReported_ = !bare.empty();
            return;
        }
        if (bare.empty()) return;
        auto property = splitProperty(line);
        if (!property) {
            problem(number, ReadProblem::Kind::MissingColon);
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
                (this->*handler.handle)(*property, params, number);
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
    void onFormattedName(const Property& property, const Params& params, std::size_t number) {
        if (hasFormattedName_) return;
        valueAsUtf8(property, params, number, formattedName_);
        unescapeValue(formattedName_);
        hasFormattedName_ = !isBlankText(formattedName_);
        formattedNameLine_ = number;
    }

    void onName(const Property& property, const Params& params, std::size_t number) {
        if (hasName_) return;
        valueAsUtf8(property, params, number, name_);
        hasName_ = true;
        nameLine_ = number;
    }

    void onOrganization(const Property& property, const Params& params, std::size_t number) {
        if (hasOrganization_) return;
        std::string value;
        valueAsUtf8(property, params, number, value);
        std::vector<std::string> units = splitComponents(value);
        organization_ = std::move(units.front());
        unescapeValue(organization_);
        hasOrganization_ = true;
        organizationLine_ = number;
        if (cards_) {
            card_.organization = oneLineText(organization_, number);
            // The department is the first unit under the organisation.
            if (units.size() > 1) {
                unescapeValue(units[1]);
                card_.department = oneLineText(units[1], number);
            }
        }
    }

    // Of several numbers the first non-empty mobile one, else the first non-empty of any kind. A
    // card keeps them all, each with its kind.
    void onTelephone(const Property& property, const Params& params, std::size_t number) {
        if (cards_) {
            std::string value = telephoneNumber(property, params, number);
            flattenLineEnds(value);
            if (!isBlankText(value)) card_.phones.push_back({phoneKindOf(params), value});
        }
        if (hasCellNumber_ || (hasNumber_ && !params.cell)) return;
        std::string value = telephoneNumber(property, params, number);
        if (isBlankText(value)) return;
        number_ = std::move(value);
        flattenLineEnds(number_);
        hasNumber_ = true;
        hasCellNumber_ = params.cell;
    }

    // The fields only cards keep. Of each the first that holds text, of e-mail addresses every one.
    void onEmail(const Property& property, const Params& params, std::size_t number) {
        if (!cards_) return;
        std::string value = textValue(property, params, number);
        if (!value.empty()) card_.emails.push_back(std::move(value));
    }

    void onTitle(const Property& property, const Params& params, std::size_t number) {
        if (cards_ && card_.title.empty()) card_.title = textValue(property, params, number);
    }

    // A note keeps its line ends, each one LF whatever the source wrote, so that it reads back the
    // same from either record.
    void onNote(const Property& property, const Params& params, std::size_t number) {
        if (!cards_ || !card_.note.empty()) return;
        std::string utf8;
        valueAsUtf8(property, params, number, utf8);
        unescapeValue(utf8);
        std::string note;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] == '\r') {
                if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
                note += '\n';
            } else {
                note += utf8[i];
            }
        }
        const std::string_view kept = trimBlanks(note);
        if (!kept.empty()) card_.note = toSystemText(std::string(kept), number);
    }

    // The address's parts (post office box, extended address, street, city, region, postal code,
    // country) that hold text, one space between them.
    void onAddress(const Property& property, const Params& params, std::size_t number) {
        if (!cards_ || !card_.address.empty()) return;
        std::string value;
        valueAsUtf8(property, params, number, value);
        std::string address;
        for (std::string& part : splitComponents(value)) {
            unescapeValue(part);
            const std::string_view kept = trimBlanks(part);
            if (kept.empty()) continue;
            if (!address.empty()) address += ' ';
            address += kept;
        }
        card_.address = oneLineText(address, number);
    }

    void onBirthday(const Property& property, const Params& params, std::size_t number) {
        if (cards_ && card_.birthday.empty())
            card_.birthday = normalBirthday(textValue(property, params, number));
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
    std::string textValue(const Property& property, const Params& params, std::size_t number) {
        std::string utf8;
        valueAsUtf8(property, params, number, utf8);
        unescapeValue(utf8);
        return oneLineText(utf8, number);
    }

    std::string oneLineText(std::string utf8, std::size_t number) {
        flattenLineEnds(utf8);
        const std::string_view kept = trimBlanks(utf8);
        return kept.empty() ? std::string() : toSystemText(std::string(kept), number);
    }

    // The value's bytes as UTF-8 in `utf8`, quoted-printable undone, escapes still in place.
    void valueAsUtf8(const Property& property, const Params& params, std::size_t number, std::string& utf8) {
        std::string_view bytes = property.value;
        if (params.quotedPrintable) {
            if (!decodeQuotedPrintable(bytes, decoded_))
                problem(number, ReadProblem::Kind::BadQuotedPrintable);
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
            if (!params.charset.empty()) problem(number, ReadProblem::Kind::UnknownCharset);
            // Without a charset, vCard 3.0/4.0 text is UTF-8; older phones wrote their own code page.
            if (codepage::isValidUtf8(bytes))
                utf8.assign(bytes);
            else
                utf8 = codepage::gbkToUtf8(bytes, &invalid);
        }
        if (invalid > 0) problem(number, ReadProblem::Kind::InvalidBytes);
    }

    std::string toSystemText(const std::string& utf8, std::size_t number) {
        std::size_t invalid = 0;
        std::string text = codepage::utf8ToGbk(utf8, &invalid);
        if (invalid > 0) problem(number, ReadProblem::Kind::InvalidBytes);
        return text;
    }

    // vCard 2.1 knows no escapes in a number and no "tel:" addresses, and a 2.1 number without a
    // charset is in the writer's own code page (ours among them): it is taken exactly as it stands.
    // Guessing UTF-8 there would turn a number like "13800138000转123" into another character, since
    // many code page 936 pairs are valid UTF-8 too.
    std::string telephoneNumber(const Property& property, const Params& params, std::size_t number) {
        if (version21_ && params.charset.empty() && !params.quotedPrintable)
            return std::string(property.value);
        std::string value;
        valueAsUtf8(property, params, number, value);
        if (!version21_) {
            unescapeValue(value);
            if ((params.uri || version40_) && startsWithNoCase(value, "tel:")) value.erase(0, 4);
        }
        return toSystemText(value, number);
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
            if (const auto kind = numberProblem(contact_)) problems_.push_back({beginLine_, *kind, contact_});
            if (cards_) {
                card_.name = contact_.name;
                (*cards_)(card_);
            } else {
                each_(contact_);
            }
        }
        card_ = Card{};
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

    void problem(std::size_t line, ReadProblem::Kind kind) { problems_.push_back({line, kind}); }

    LineSource lines_;
    const ContactSink& each_;
    const CardSink* cards_ = nullptr;
    std::vector<ReadProblem>& problems_;
    Card card_;
    Contact contact_;
    std::string joined_;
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

std::string encodeVcardName(std::string_view name) {
    std::string out;
    out.reserve(name.size() * 5);
    appendVcardName(out, name);
    return out;
}

std::string decodeVcardName(std::string_view value, std::size_t* invalid) {
    std::string utf8;
    decodeQuotedPrintable(value, utf8);
    unescapeValue(utf8);
    return codepage::utf8ToGbk(utf8, invalid);
}

void appendVcardRecord(std::string& out, std::string_view name, std::string_view number, VcardTarget target) {
    if (target == VcardTarget::Vcard30) {
        vcard30::appendRecord(out, name, number);
        return;
    }
    out += kOpeningPiece;
    appendVcardName(out, name);
    out += kMiddlePiece;
    appendNumber(out, number);
    out += target == VcardTarget::Vcard21 ? kClosingPiece : kClosingPieceWithoutBirthday;
}

void appendVcardRecord(std::string& out, const Contact& contact, VcardTarget target) {
    appendVcardRecord(out, contact.name, contact.number, target);
}

namespace {

// The kind words of a number in a 2.1 record, as Android writes them.
constexpr std::string_view kPhoneKindWords21[] = {"CELL", "HOME", "WORK", "VOICE", "FAX"};

// Values written as themselves when they are printable ASCII; anything else (Chinese text, a line
// end, "=") goes as quoted-printable UTF-8 with its charset, as the name does.
bool needsQuotedPrintable(std::string_view value) {
    return std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F || c == '=';
    });
}

// A text property of a 2.1 record: "NAME:value" or "NAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:value";
// the parts of a structured value are joined by unescaped semicolons.
void appendText21(std::string& out, std::string_view property,
                  std::initializer_list<std::string_view> parts) {
    const bool encoded = std::any_of(parts.begin(), parts.end(), needsQuotedPrintable);
    out += "\r\n";
    out += property;
    out += encoded ? ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" : ":";
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) out += ';';
        first = false;
        appendVcardName(out, part);
    }
}

void appendCard21(std::string& out, const Card& card, VcardTarget target) {
    out += kOpeningPiece;
    appendVcardName(out, card.name);
    for (const Phone& phone : card.phones) {
        out += "\r\nTEL;";
        out += kPhoneKindWords21[static_cast<std::size_t>(phone.kind)];
        out += ':';
        appendNumber(out, phone.number);
    }
    for (const std::string& email : card.emails) {
        if (needsQuotedPrintable(email))
            appendText21(out, "EMAIL;INTERNET", {email});
        else
            (out += "\r\nEMAIL;INTERNET:") += email;
    }
    if (!card.organization.empty() || !card.department.empty()) {
        if (card.department.empty())
            appendText21(out, "ORG", {card.organization});
        else
            appendText21(out, "ORG", {card.organization, card.department});
    }
    if (!card.title.empty()) appendText21(out, "TITLE", {card.title});
    // The whole address as the street, where every phone shows it.
    if (!card.address.empty()) appendText21(out, "ADR", {"", "", card.address, "", "", "", ""});
    if (!card.note.empty()) appendText21(out, "NOTE", {card.note});
    if (!card.birthday.empty())
        (out += "\r\nBDAY:") += card.birthday;
    else if (target == VcardTarget::Vcard21)
        out += "\r\nBDAY:00000000";
    out += "\r\nEND:VCARD\r\n";
}

}  // namespace

void appendVcardRecord(std::string& out, const Card& card, VcardTarget target) {
    if (isPlainCard(card))
        appendVcardRecord(out, contactOf(card), target);
    else if (target == VcardTarget::Vcard30)
        vcard30::appendCardRecord(out, card);
    else
        appendCard21(out, card, target);
}

std::size_t vcardRecordSizeHint(const Contact& contact) {
    return kOpeningPiece.size() + contact.name.size() * 5 + kMiddlePiece.size() + contact.number.size() +
           kClosingPiece.size();
}

std::string formatVcardRecord(const Contact& contact, VcardTarget target) {
    std::string out;
    out.reserve(vcardRecordSizeHint(contact));
    appendVcardRecord(out, contact, target);
    return out;
}

std::string formatVcfCode(std::span<const Contact> contacts, VcardTarget target) {
    std::size_t size = 0;
    for (const auto& c : contacts)
        size += vcardRecordSizeHint(c);
    std::string out;
    reserveLarge(out, size);
    for (const auto& c : contacts)
        appendVcardRecord(out, c, target);
    return out;
}

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
}

void readVcfCode(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    VcfReader(text, each, problems).read();
}

void readVcfCards(std::string_view text, const CardSink& each, std::vector<ReadProblem>& problems) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    VcfReader(text, each, problems).read();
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

namespace testing {
std::size_t unfoldingWork() {
    return t_unfoldingWork;
}
}  // namespace testing

}  // namespace quenlo
