#include "formats/vcard30.h"

#include "formats/number_check.h"
#include "platform/codepage.h"

namespace quenlo::vcard30 {
namespace {

// RFC 2426 asks for lines of at most 75 octets, line break not counted; a continuation line's
// leading space counts.
constexpr std::size_t kLineOctets = 75;

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True when the backslash at `at` starts an escape, that is when an even number of backslashes
// stands before it.
bool startsEscape(std::string_view line, std::size_t at) {
    if (line[at] != '\\') return false;
    std::size_t before = 0;
    while (before < at && line[at - 1 - before] == '\\')
        ++before;
    return before % 2 == 0;
}

// A text value: the escapes RFC 2426 gives for text, every kind of line end one "\n".
void appendTextValue(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
            case ',':
            case ';':
                out += '\\';
                out += c;
                break;
            case '\r':
                if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

// A number is a phone-number value, not text: only a backslash would be read as an escape, and a
// line end must not add a line to the record (the 2.1 record makes it a space too).
void appendNumberValue(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        if (c == '\r' || c == '\n')
            out += ' ';
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
}

}  // namespace

void appendFoldedLine(std::string& out, std::string_view line) {
    std::size_t room = kLineOctets;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 1 && isUtf8Continuation(line[cut]))
            --cut;
        if (startsEscape(line, cut - 1)) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = kLineOctets - 1;
    }
    out.append(line);
    out += "\r\n";
}

namespace {

// The N and FN lines every record opens with; the name is its one part.
void appendNameLines(std::string& out, std::string& line, std::string_view utf8Name) {
    line.assign("N:");
    appendTextValue(line, utf8Name);
    line += ";;;;";
    appendFoldedLine(out, line);
    line.assign("FN:");
    appendTextValue(line, utf8Name);
    appendFoldedLine(out, line);
}

}  // namespace

void appendRecord(std::string& out, std::string_view name, std::string_view number) {
    const std::string utf8Name = codepage::gbkToUtf8(name);
    std::string telNumber;
    appendTelValue(telNumber, number);
    // Names are short: the lines are built here and folded only in the rare case they need it.
    thread_local std::string line;
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    appendNameLines(out, line, utf8Name);
    line.assign("TEL;TYPE=CELL:");
    appendNumberValue(line, telNumber);
    appendFoldedLine(out, line);
    out += "END:VCARD\r\n";
}

void appendCardRecord(std::string& out, const Card& card) {
    static constexpr std::string_view kKindWords[] = {"CELL", "HOME", "WORK", "VOICE", "FAX"};
    const std::string utf8Name = codepage::gbkToUtf8(card.name);
    std::string line;
    auto text = [&](std::string_view property, std::initializer_list<std::string_view> parts) {
        line.assign(property);
        line += ':';
        bool first = true;
        for (std::string_view part : parts) {
            if (!first) line += ';';
            first = false;
            appendTextValue(line, codepage::gbkToUtf8(part));
        }
        appendFoldedLine(out, line);
    };
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    appendNameLines(out, line, utf8Name);
    for (const Phone& phone : card.phones) {
        line.assign("TEL;TYPE=");
        line += kKindWords[static_cast<std::size_t>(phone.kind)];
        line += ':';
        std::string telNumber;
        appendTelValue(telNumber, phone.number);
        appendNumberValue(line, telNumber);
        appendFoldedLine(out, line);
    }
    for (const std::string& email : card.emails)
        text("EMAIL;TYPE=INTERNET", {email});
    if (!card.organization.empty() || !card.department.empty()) {
        if (card.department.empty())
            text("ORG", {card.organization});
        else
            text("ORG", {card.organization, card.department});
    }
    if (!card.title.empty()) text("TITLE", {card.title});
    if (!card.address.empty()) text("ADR", {"", "", card.address, "", "", "", ""});
    if (!card.note.empty()) text("NOTE", {card.note});
    if (!card.birthday.empty()) text("BDAY", {card.birthday});
    out += "END:VCARD\r\n";
}

}  // namespace quenlo::vcard30
