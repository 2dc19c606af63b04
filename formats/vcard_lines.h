#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/line_cursor.h"

// The first stages of reading a vCard: physical lines (the shared LineCursor), logical lines
// (folding and quoted-printable soft breaks undone), and a property line split into its name,
// parameters and value. Internal to formats/.
namespace quenlo::vcard {

// ---- Stage 2: logical lines, over the physical lines of stage 1.

class UnfoldedLines {
  public:
    explicit UnfoldedLines(std::string_view text) : lines_(text, {.crCrLfIsOneEnd = true}) {}

    bool atEnd() const { return lines_.atEnd(); }
    // The 1-based number of the physical line the next logical line starts on.
    std::size_t nextNumber() const { return lines_.nextNumber(); }

    // One logical line: vCard 3.0/4.0 folding (a line that starts with a blank continues the one
    // before, less that blank) and quoted-printable soft breaks (a value ending in "=" continues on
    // the next line as it stands). A soft break never swallows a BEGIN or END line, so a broken value
    // cannot eat the rest of the file.
    //
    // Each physical line is looked at once: what is known of the joined line (whether it ends in a
    // soft break, whether it is quoted-printable) is kept rather than found again in the growing
    // text, which made long runs of continuation lines take seconds.
    //
    // Inside a vCard 2.1 base64 block a line that starts with a blank is a line of the block, not
    // a continuation.
    std::string_view next(bool inBase64Block);

  private:
    LineCursor lines_;
    std::string joined_;
};

// ---- Stage 3: a property line split into name, parameters and value.

struct Property {
    std::string_view name;    // without a group prefix ("item1.TEL" gives "TEL")
    std::string_view params;  // everything between the name and the colon, ";" first
    std::string_view value;
};

// Parameter values may be quoted and may then hold ";" and ":", so the colon that starts the value is
// the first one outside quotes.
std::optional<Property> splitProperty(std::string_view line);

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

// The parameters as the reader uses them.
Params readParams(std::string_view params);

}  // namespace quenlo::vcard
