// Compiles the skin's text source into the binary ".she" file the skin library reads.
// Usage: she_compile SOURCE.txt OUTPUT.she
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "skin/she_format.h"

namespace {

using quenlo::she::Gradient;
using quenlo::she::Kind;
using quenlo::she::Rgb;

// regex_match needs the whole text to match, so only "#" followed by exactly six hex digits is
// accepted. Each pair is read in base 16, so "#1A2B3C" gives 26, 43 and 60. A shorter form, a
// colour name or any trailing text gives nullopt.
std::optional<Rgb> parseColour(const std::string& text) {
    static const std::regex hex("#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})");
    std::smatch m;
    if (!std::regex_match(text, m, hex)) return std::nullopt;
    auto part = [&](int i) { return static_cast<std::uint8_t>(std::stoi(m[i].str(), nullptr, 16)); };
    return Rgb{part(1), part(2), part(3)};
}

// Strips spaces, tabs and carriage returns from both ends, and gives an empty string when nothing
// else is left. The carriage return matters because getline leaves it on each line of a source
// saved with CRLF line ends.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// A build step: an exception ends it with its message, and the build stops there.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    if (argc != 3) {
        std::cerr << "usage: she_compile SOURCE.txt OUTPUT.she\n";
        return 2;
    }
    // Opened in text mode and read line by line, unlike the binary output.
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    quenlo::she::Skin skin;
    // The names set so far: it rejects a name given twice, and after the loop it finds the fields
    // never given.
    std::set<std::string> seen;
    std::string line;
    // Counted for every line read, blank and comment lines included, so an error points at the
    // source's real 1-based line.
    int lineNumber = 0;
    // Prints "SOURCE:LINE: why" and returns 1, so each check can end main with return fail(...).
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << lineNumber << ": " << why << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Only whole lines are comments: colours themselves begin with '#'.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        // The first word is the field name and the second is its kind; the rest of the line,
        // trimmed, is the value, so a text or a gradient may hold spaces.
        std::istringstream words(line);
        std::string name, kindWord;
        words >> name >> kindWord;
        std::string value;
        std::getline(words, value);
        value = trim(value);

        const quenlo::she::FieldInfo* field = quenlo::she::fieldByName(name);
        if (!field) return fail("unknown field \"" + name + "\"");
        if (!seen.insert(name).second) return fail("field \"" + name + "\" appears twice");
        // A kind word not in this table leaves kind empty, and an empty kind never equals
        // field->kind. So an unknown word fails with the same message as a known but wrong one.
        static const std::pair<const char*, Kind> kinds[] = {{"colour", Kind::colour},
                                                             {"gradient", Kind::gradient},
                                                             {"metric", Kind::metric},
                                                             {"text", Kind::text}};
        std::optional<Kind> kind;
        for (const auto& [word, k] : kinds)
            if (kindWord == word) kind = k;
        if (kind != field->kind) return fail("field \"" + name + "\" is not of kind \"" + kindWord + "\"");

        switch (field->kind) {
            case Kind::colour: {
                auto colour = parseColour(value);
                if (!colour) return fail("a colour is written #RRGGBB");
                // The field table holds a pointer to member for each field, so the value goes
                // straight into that member of skin.
                skin.*field->colour = *colour;
                break;
            }
            case Kind::gradient: {
                // For "#000000 -> #FFFFFF" the top colour comes from before the arrow and the
                // bottom from after it. Without an arrow, substr(0, npos) takes the whole value as
                // the top colour and the bottom stays empty, so the line fails.
                const auto arrow = value.find("->");
                auto top = parseColour(trim(value.substr(0, arrow)));
                auto bottom =
                    arrow == std::string::npos ? std::nullopt : parseColour(trim(value.substr(arrow + 2)));
                if (!top || !bottom) return fail("a gradient is written #RRGGBB -> #RRGGBB");
                skin.*field->gradient = Gradient{*top, *bottom};
                break;
            }
            case Kind::metric: {
                // An optional minus and one to four digits, so -9999 to 9999; stoi can then never
                // overflow.
                static const std::regex number("-?[0-9]{1,4}");
                if (!std::regex_match(value, number)) return fail("a metric is a whole number of pixels");
                skin.*field->metric = std::stoi(value);
                break;
            }
            case Kind::text:
                // The size counts both quotes, so 257 leaves at most 255 bytes between them;
                // "\"ab\"" stores ab. Only the first and last characters are checked, so a quote
                // inside the text is kept as it is.
                if (value.size() < 2 || value.front() != '"' || value.back() != '"' || value.size() > 257)
                    return fail("a text is written in double quotes, at most 255 bytes");
                skin.*field->text = value.substr(1, value.size() - 2);
                break;
        }
    }
    // A skin is written only when every field in the table has been given once.
    for (std::size_t i = 0; i < quenlo::she::fieldCount(); ++i) {
        const auto& field = quenlo::she::fieldAt(i);
        if (!seen.count(std::string(field.name))) {
            std::cerr << argv[1] << ": field \"" << field.name << "\" is missing\n";
            return 1;
        }
    }
    const std::string bytes = quenlo::she::writeSkin(skin);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failure to flush the last bytes show up in the stream
    // state.
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        // Removes the half-written output, so a later build step does not pick up a damaged skin.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
