/*
 * Splits text into list entries, which are trimmed lines that are not blank, either from a whole
 * string through EntryCursor or from a file read in pieces through EntryPieces. EntryPieces walks
 * only the held bytes that end after a whole line, asks the file for more when its cursor runs
 * dry, and carries line numbers and encoding checks across pieces. Repeated numbers are found by
 * comparing numberKey forms in a table of positions.
 */
#include "formats/entries.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "formats/text_file.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

using ascii::isBlank;
using ascii::trimBlanks;

// Calls `each` with every trimmed, non-blank line of `text`.
template <typename F>
void forEachEntry(std::string_view text, F&& each) {
    EntryCursor entries(text);
    std::string_view entry;
    while (entries.next(entry))
        each(entry);
}

}  // namespace

bool EntryCursor::next(std::string_view& entry) {
    for (std::string_view line; lines_.next(line);) {
        line = trimBlanks(line);
        if (!line.empty()) {
            entry = line;
            return true;
        }
    }
    return false;
}

namespace {

// The front of `held` that ends after a line end that is surely whole: a LF, or a CR with a byte
// after it; 0 when there is none.
std::size_t wholeLinesIn(std::string_view held) {
    const std::size_t lf = held.rfind('\n');
    // A CR in the very last byte is left out, since its LF may arrive with the next piece: held
    // "a\r\nb\r" gives LF at 2 and CR at 1, so the front is "a\r\n".
    const std::size_t cr = held.size() < 2 ? std::string_view::npos : held.rfind('\r', held.size() - 2);
    if (lf == std::string_view::npos && cr == std::string_view::npos) return 0;
    if (lf == std::string_view::npos) return cr + 1;
    if (cr == std::string_view::npos) return lf + 1;
    return std::max(lf, cr) + 1;
}

}  // namespace

EntryPieces::EntryPieces(file_io::FileInPieces& file) : file_(file) {
    // Enough for a byte-order mark.
    while (file_.bytes().size() < kUtf8ByteOrderMark.size() && !file_.atEnd())
        if (!file_.more(0)) return;
    const std::string_view front = file_.bytes();
    // A mark found here rules out code page 936 for the whole file, whatever the later bytes hold.
    marked_ = front.starts_with(kUtf8ByteOrderMark) || isUtf16Text(front);
    walkHeld();
}

void EntryPieces::walkHeld() {
    const std::string_view held = file_.bytes();
    // At the end of the file the last line needs no line end, so every held byte is walked.
    walked_ = file_.atEnd() ? held.size() : wholeLinesIn(held);
    const std::string_view part = held.substr(0, walked_);
    // Both flags only go from true to false, so after the last piece they cover every walked byte.
    // A cut after a line end never splits a UTF-8 character.
    ascii_ = ascii_ && codepage::isAscii(part);
    validUtf8_ = validUtf8_ && codepage::isValidUtf8(part);
    cursor_ = EntryCursor(part);
}

bool EntryPieces::next(std::string_view& entry) {
    for (;;) {
        if (cursor_.next(entry)) return true;
        if (file_.atEnd()) return false;
        // The lines of the part just walked are counted before the cursor is replaced, so line()
        // keeps numbering from the top of the file.
        linesBefore_ += cursor_.line();
        if (!file_.more(walked_)) return false;
        walkHeld();
    }
}

std::vector<std::string> splitEntries(std::string_view text) {
    std::vector<std::string> entries;
    forEachEntry(text, [&](std::string_view e) { entries.emplace_back(e); });
    return entries;
}

std::size_t countEntries(std::string_view text) {
    std::size_t n = 0;
    forEachEntry(text, [&](std::string_view) { ++n; });
    return n;
}

std::string joinEntries(const std::vector<std::string>& entries) {
    std::string out;
    std::size_t size = 0;
    for (const auto& e : entries)
        size += e.size() + 2;
    out.reserve(size);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += entries[i];
    }
    return out;
}

std::string numberKey(std::string_view number) {
    std::string key;
    key.reserve(number.size());
    for (char c : number)
        if (c != ' ' && c != '\t' && c != '-' && c != '(' && c != ')') key += c;
    // Separators are dropped first, so "(+86) 138-0013-8000" becomes "+8613800138000" and then
    // "13800138000".
    if (key.starts_with("+86"))
        key.erase(0, 3);
    else if (key.starts_with("0086"))
        key.erase(0, 4);
    return key;
}

std::vector<std::size_t> firstOccurrences(const std::vector<std::string>& numbers) {
    std::vector<std::string> keys;
    keys.reserve(numbers.size());
    for (const auto& n : numbers)
        keys.push_back(numberKey(n));
    // An open-addressing table of positions: a node-based set spends most of its time allocating and
    // chasing pointers once a list reaches a million numbers.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(keys.size() * 2, 16));
    std::vector<std::size_t> slots(capacity, 0);  // position + 1; 0 is an empty slot
    std::vector<std::size_t> keep;
    keep.reserve(keys.size());
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::size_t slot = hash(keys[i]) & (capacity - 1);
        // Linear probing stops at an empty slot or at one whose key is equal.
        while (slots[slot] != 0 && keys[slots[slot] - 1] != keys[i])
            slot = (slot + 1) & (capacity - 1);
        if (slots[slot] != 0) continue;  // seen before
        slots[slot] = i + 1;
        keep.push_back(i);
    }
    return keep;
}

}  // namespace quenlo
