/*
 * Turns vCard text into logical lines and splits a property line into its name, parameters and
 * value. UnfoldedLines::next pulls physical lines from a LineCursor and joins folded continuations
 * and quoted-printable soft breaks in its own buffer. splitProperty then cuts a line at its first
 * colon outside quotes, and readParams turns the parameter text into flags, first trying the exact
 * parameter strings this program writes. A thread-local counter adds up the bytes each unfolding
 * step scans, and quenlo::testing::unfoldingWork reads it.
 */
#include "formats/vcard_lines.h"

#include "formats/vcard_reader.h"
#include "platform/ascii.h"

namespace quenlo::vcard {
namespace {

using ascii::equalsNoCase;
using ascii::isBlank;
using ascii::trimBlanks;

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
        // A ";" inside double quotes does not end the parameter, so TYPE="CELL;VOICE" gives name
        // TYPE and value CELL;VOICE once the quotes are stripped.
        while (end < params.size() && (quoted || params[end] != ';')) {
            if (params[end] == '"') quoted = !quoted;
            ++end;
        }
        std::string_view param = trimBlanks(params.substr(i, end - i));
        std::string_view name;
        std::string_view value = param;
        // Only the first "=" splits, so a value may itself hold "=".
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
    // Each item is trimmed and compared without case. For "HOME, cell" and "CELL", HOME fails, the
    // prefix through the comma goes, and " cell" matches. An empty list holds nothing.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (equalsNoCase(trimBlanks(list.substr(0, comma)), word)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The parameters our own records carry, known without parsing them again a million times.
struct KnownParams {
    std::string_view text;
    Params params;
};
// Matched byte for byte against the whole parameter text, so any other case, order or spacing
// falls through to the full parse.
const KnownParams kKnownParams[] = {
    {"", {}},
    {";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE", {.quotedPrintable = true, .charset = "UTF-8"}},
    {";CELL", {.cell = true, .charset = {}}},
};

// Only ever grows; counts the bytes scanned on this thread.
thread_local std::size_t t_unfoldingWork = 0;

bool endsWithSoftBreak(std::string_view line) {
    t_unfoldingWork += line.size();
    line = trimBlanks(line);
    return !line.empty() && line.back() == '=';
}

// A soft break stops at these lines whatever their case or surrounding blanks.
bool isRecordBoundary(std::string_view line) {
    line = trimBlanks(line);
    return equalsNoCase(line, "BEGIN:VCARD") || equalsNoCase(line, "END:VCARD");
}

}  // namespace

std::optional<Property> splitProperty(std::string_view line) {
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':')
        ++nameEnd;
    bool quoted = false;
    // The search starts after the name, so only quotes in the parameters toggle.
    // item1.TEL;TYPE="a:b":123 gives name TEL, params ;TYPE="a:b" and value 123.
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
    // Only the part after the last dot stays: a.b.TEL gives TEL.
    if (std::size_t dot = p.name.rfind('.'); dot != std::string_view::npos) p.name.remove_prefix(dot + 1);
    p.params = line.substr(nameEnd, colon - nameEnd);
    p.value = line.substr(colon + 1);
    return p;
}

Params readParams(std::string_view params) {
    for (const auto& known : kKnownParams)
        if (params == known.text) return known.params;
    Params p;
    forEachParam(params, [&](std::string_view name, std::string_view value) {
        // A bare word counts both as an encoding and as a type, so ;QUOTED-PRINTABLE and ;CELL are
        // both understood.
        if (name.empty() || equalsNoCase(name, "ENCODING")) {
            if (equalsNoCase(value, "QUOTED-PRINTABLE")) p.quotedPrintable = true;
            if (equalsNoCase(value, "BASE64") || equalsNoCase(value, "B")) p.base64 = true;
        }
        if (equalsNoCase(name, "CHARSET")) p.charset = value;
        if (name.empty() || equalsNoCase(name, "TYPE")) {
            // Flags are only ever set, never cleared, so repeated TYPE parameters add up.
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

std::string_view UnfoldedLines::next(bool inBase64Block) {
    std::string_view first = lines_.next();
    std::string_view current = first;
    bool joined = false;
    bool softBreak = endsWithSoftBreak(first);
    // The line is split only once a soft break needs it. If it had no colon, it is not split again
    // until an appended line brings one.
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
        // Soft breaks are tried before folding, so a blank-led line after a quoted-printable "="
        // is joined whole, its blank kept.
        if (softBreak && !isRecordBoundary(next) && isQuotedPrintable()) {
            if (!joined) joined_.assign(first);
            joined = true;
            // The blanks after the "=" and the "=" itself go; each blank is passed over once.
            std::size_t end = joined_.size();
            while (end > 0 && isBlank(joined_[end - 1]))
                --end;
            t_unfoldingWork += joined_.size() - end;
            // Here joined_ ends in "=" plus blanks, so end is at least 1. For ...:ab= followed by
            // cd, the result is ...:abcd.
            joined_.resize(end - 1);
            added = next;
            softBreak = endsWithSoftBreak(added);
        } else if (!next.empty() && isBlank(next.front()) && !inBase64Block) {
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
        // A colon in the new text may complete the property head, so a line that failed to split
        // is tried again.
        if (added.find(':') != std::string_view::npos) colonUnseen = false;
        lines_.next();
        // Once anything is joined, the result views joined_ and stays valid only until the next
        // call. Otherwise it views the input text.
        current = joined_;
    }
    return current;
}

}  // namespace quenlo::vcard

namespace quenlo::testing {
std::size_t unfoldingWork() {
    return vcard::t_unfoldingWork;
}
}  // namespace quenlo::testing
