#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gbk_tables.h"
#include "platform/memory.h"

namespace quenlo::codepage {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kReplacementInGbk = 0x37A43184;  // 84 31 A4 37, first byte lowest
constexpr std::size_t kLongestCharacter = 4;             // in bytes, or in UTF-16 units

// Per thread: an atomic count shared by the threads that read a long file side by side cost them
// more than the conversions.
thread_local std::size_t t_roomMade = 0;

// Room for converted text in `out` after what it already holds. Room is made ahead and only grows
// by doubling, so a text that turns out longer than expected costs a few copies, never one per
// character.
template <typename Unit>
class Writer {
  public:
    Writer(std::basic_string<Unit>& out, std::size_t expected) : out_(out), used_(out.size()) {
        grow(used_ + expected + kLongestCharacter);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Room for the longest character; called before each.
    void makeRoom() {
        if (static_cast<std::size_t>(end_ - next_) < kLongestCharacter) grow(out_.size() * 2);
    }
    void put(Unit u) { *next_++ = u; }
    // A run of ASCII bytes, each its own unit.
    void putAscii(const unsigned char* run, std::size_t size) {
        if (static_cast<std::size_t>(end_ - next_) < size + kLongestCharacter)
            grow(std::max(out_.size() * 2, out_.size() + size));
        std::copy(run, run + size, next_);
        next_ += size;
    }
    void finish() { out_.resize(static_cast<std::size_t>(next_ - out_.data())); }

  private:
    void grow(std::size_t size) {
        const std::size_t used = next_ ? static_cast<std::size_t>(next_ - out_.data()) : used_;
        if (size <= out_.size()) size = out_.size() + kLongestCharacter;
        t_roomMade += (size - out_.size()) * sizeof(Unit);
        out_.reserve(size);
        memory::preferHugePages(out_.data(), out_.capacity() * sizeof(Unit));
        out_.resize(size);
        next_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::basic_string<Unit>& out_;
    std::size_t used_;
    Unit* next_ = nullptr;
    Unit* end_ = nullptr;
};

void putUtf8(Writer<char>& out, char32_t c) {
    out.makeRoom();
    if (c < 0x80) {
        out.put(static_cast<char>(c));
    } else if (c < 0x800) {
        out.put(static_cast<char>(0xC0 | c >> 6));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.put(static_cast<char>(0xE0 | c >> 12));
        out.put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.put(static_cast<char>(0xF0 | c >> 18));
        out.put(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.put(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void putUtf16(Writer<char16_t>& out, char32_t c) {
    out.makeRoom();
    if (c < 0x10000) {
        out.put(static_cast<char16_t>(c));
    } else {
        out.put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

// UTF-16 units as bytes in either order, for files and for the charsets named by callers.
struct Utf16Bytes {
    std::endian order;
};

void putUtf16Bytes(Writer<char>& out, Utf16Bytes form, char32_t c) {
    auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out.put(form.order == std::endian::big ? high : low);
        out.put(form.order == std::endian::big ? low : high);
    };
    out.makeRoom();
    if (c < 0x10000) {
        unit(c);
    } else {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

void putGbk(Writer<char>& out, std::uint32_t bytes) {
    if (bytes == tables::kNothingWritten) return;
    out.makeRoom();
    const std::size_t n = tables::byteCount(bytes);
    for (std::size_t i = 0; i < n; ++i)
        out.put(static_cast<char>(bytes >> (8 * i)));
}

void count(std::size_t* invalid) {
    if (invalid) ++*invalid;
}

// How many bytes from `s` on are ASCII, looked at a word at a time: lists and VCF code are mostly
// ASCII.
std::size_t asciiRun(const unsigned char* s, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < size && s[i] < 0x80)
        ++i;
    return i;
}

// Calls each(c) for every character of code page 936 text, GB18030's two- and four-byte forms
// included, and each(U+FFFD) for every byte that starts none of them; reading goes on at the next
// byte, so a stray byte never takes a good character with it. Runs of ASCII go to ascii(run, size)
// whole.
template <typename Each, typename Ascii>
void decodeGbk(std::string_view gbk, std::size_t* invalid, Each&& each, Ascii&& ascii) {
    const tables::Decoding& t = tables::decoding();
    const auto* s = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t n = gbk.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (b < 0x80) {
            const std::size_t run = asciiRun(s + i, n - i);
            ascii(s + i, run);
            i += run;
            continue;
        }
        if (const char32_t c = t.single[b - 0x80]; c != tables::kNoCharacter) {
            each(c);
            ++i;
            continue;
        }
        if (i + 1 < n) {
            if (const char32_t c = t.twoByte[(b - 0x80) << 8 | s[i + 1]]; c != tables::kNoCharacter) {
                each(c);
                i += 2;
                continue;
            }
        }
        if (i + 3 < n && b >= 0x81 && b <= 0xFE && s[i + 1] >= 0x30 && s[i + 1] <= 0x39 && s[i + 2] >= 0x81 &&
            s[i + 2] <= 0xFE && s[i + 3] >= 0x30 && s[i + 3] <= 0x39) {
            const std::uint32_t index = tables::fourByteIndex(b, s[i + 1], s[i + 2], s[i + 3]);
            char32_t c = tables::kNoCharacter;
            if (index < std::size(t.fourByteBasic)) {
                if (t.fourByteBasic[index] != 0) c = t.fourByteBasic[index];
            } else if (index >= t.firstSupplementary && index - t.firstSupplementary < 0x100000) {
                c = 0x10000 + (index - t.firstSupplementary);
            }
            if (c != tables::kNoCharacter) {
                each(c);
                i += 4;
                continue;
            }
        }
        each(kReplacement);
        count(invalid);
        ++i;
    }
}

// The bytes of `c` in the code page, or in GB18030 where the code page lacks it; 0 when neither has
// it.
std::uint32_t gbkBytesOf(const tables::Encoding& t, char32_t c) {
    if (c < 0x10000) return t.basic[c];
    if (c > 0x10FFFF) return 0;
    if ((c >> 7) == (0xE0000 >> 7)) return t.tags[c & 0x7F];
    return tables::fourBytesOf(t.firstSupplementary + (c - 0x10000));
}

// A character read from UTF-8 and the bytes it took; 0 bytes when the input there is not
// well-formed UTF-8 (overlong, a surrogate, past U+10FFFF, or cut short).
struct Read {
    char32_t c;
    std::size_t length;
};

Read readUtf8(const unsigned char* s, std::size_t left) {
    const unsigned b = s[0];
    if (b < 0x80) return {b, 1};
    std::size_t length;
    unsigned lo = 0x80, hi = 0xBF;
    char32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return {0, 0};
    }
    if (left < length || s[1] < lo || s[1] > hi) return {0, 0};
    c = c << 6 | (s[1] & 0x3F);
    for (std::size_t k = 2; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return {0, 0};
        c = c << 6 | (s[k] & 0x3F);
    }
    return {c, length};
}

// Calls each(c) for every character of UTF-8 text, ascii(run, size) for runs of ASCII, and bad()
// for every byte that starts no well-formed character.
template <typename Each, typename Ascii, typename Bad>
void decodeUtf8(std::string_view utf8, Each&& each, Ascii&& ascii, Bad&& bad) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            const std::size_t run = asciiRun(s + i, n - i);
            ascii(s + i, run);
            i += run;
            continue;
        }
        const Read r = readUtf8(s + i, n - i);
        if (r.length == 0) {
            bad();
            ++i;
        } else {
            i += each(r);
        }
    }
}

// Calls each(Read) for every character of UTF-16 text (length in units) and bad() for every unit
// of a lone or cut-off surrogate; reading goes on at the next unit.
template <typename Unit, typename Each, typename Bad>
void decodeUtf16(std::size_t units, Unit&& unit, Each&& each, Bad&& bad) {
    std::size_t i = 0;
    while (i < units) {
        const char32_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF) {
            i += each(Read{u, 1});
            continue;
        }
        if (u <= 0xDBFF && i + 1 < units) {
            const char32_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += each(Read{0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), 2});
                continue;
            }
        }
        bad();
        ++i;
    }
}

// UTF-16 as bytes in the given order: an odd byte at the end is one bad unit.
template <typename Each, typename Bad>
void decodeUtf16Bytes(std::string_view bytes, Utf16Bytes form, Each&& each, Bad&& bad) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool big = form.order == std::endian::big;
    decodeUtf16(
        bytes.size() / 2,
        [&](std::size_t i) -> char32_t {
            const unsigned first = s[2 * i], second = s[2 * i + 1];
            return big ? (first << 8 | second) : (second << 8 | first);
        },
        each, bad);
    if (bytes.size() % 2) bad();
}

// Both callbacks of a reader between the Unicode forms, where every character has a place: each
// character read is put as it is, and each bad piece as one U+FFFD, counted.
template <typename Put>
class Replacing {
  public:
    Replacing(Put put, std::size_t* invalid) : put_(put), invalid_(invalid) {}
    std::size_t operator()(Read r) const {
        put_(r.c);
        return r.length;
    }
    void operator()() const {
        put_(kReplacement);
        count(invalid_);
    }

  private:
    Put put_;
    std::size_t* invalid_;
};

std::string utf16BytesToUtf8(std::string_view bytes, Utf16Bytes form, std::size_t* invalid) {
    std::string out;
    Writer<char> w(out, bytes.size() + bytes.size() / 2);
    const Replacing write([&](char32_t c) { putUtf8(w, c); }, invalid);
    decodeUtf16Bytes(bytes, form, write, write);
    w.finish();
    return out;
}

std::string utf8ToUtf16Bytes(std::string_view utf8, Utf16Bytes form, std::size_t* invalid) {
    std::string out;
    Writer<char> w(out, 2 * utf8.size());
    const Replacing write([&](char32_t c) { putUtf16Bytes(w, form, c); }, invalid);
    const auto ascii = [&](const unsigned char* run, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k)
            putUtf16Bytes(w, form, run[k]);
    };
    decodeUtf8(utf8, write, ascii, write);
    w.finish();
    return out;
}

// Converted bytes from iconv, for the charsets the tables do not cover. Room is made ahead and
// only grows by doubling: a converter that stops at every bad byte and asks again for room for all
// the rest must not zero-fill that rest every time.
class Output {
  public:
    // At least `size` bytes of room after what is filled; returns where the room starts.
    char* room(std::size_t size) {
        if (bytes_.size() - used_ < size) {
            const std::size_t grown = std::max(bytes_.size() * 2, used_ + size);
            t_roomMade += grown - bytes_.size();
            bytes_.reserve(grown);
            memory::preferHugePages(bytes_.data(), bytes_.capacity());
            bytes_.resize(grown);
        }
        return bytes_.data() + used_;
    }
    std::size_t roomLeft() const { return bytes_.size() - used_; }
    void filled(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
    void append(std::string_view piece) {
        std::copy(piece.begin(), piece.end(), room(piece.size()));
        used_ += piece.size();
    }
    std::string take() && {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

  private:
    std::string bytes_;
    std::size_t used_ = 0;
};

// One iconv descriptor. iconv_open is costly and a descriptor is not safe to share between
// threads, so each thread keeps its own descriptors for the whole run (see converter()).
class Iconv {
  public:
    Iconv(const std::string& to, const std::string& from) : h_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (ok()) iconv_close(h_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return h_ != reinterpret_cast<iconv_t>(-1); }

    // Converts from `in` until the end or the first input it cannot take. Returns true at the end;
    // false with `in` at the offending input otherwise (the descriptor's shift state is reset).
    bool run(std::string_view& in, Output& out) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        bool done = true;
        while (srcLeft > 0) {
            // Room for about as much as is left: text in the scripts we meet grows by at most half on
            // the way, and the room made here is zero-filled. Too little only means another round.
            char* dst = out.room(srcLeft + 16);
            std::size_t dstLeft = out.roomLeft();
            tables::testing::countIconvCall();
            std::size_t r = iconv(h_, &src, &srcLeft, &dst, &dstLeft);
            out.filled(dst);
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            done = false;  // EILSEQ or EINVAL (sequence cut at the end)
            iconv(h_, nullptr, nullptr, nullptr, nullptr);
            break;
        }
        in.remove_prefix(in.size() - srcLeft);
        return done;
    }

  private:
    iconv_t h_;
};

// Looked up once per conversion, so the search makes no strings: a thread uses a handful of
// pairs, found by a short scan.
Iconv& converter(std::string_view to, std::string_view from) {
    struct Entry {
        std::string to;
        std::string from;
        std::unique_ptr<Iconv> iconv;
    };
    thread_local std::vector<Entry> cache;
    for (Entry& e : cache)
        if (e.to == to && e.from == from) return *e.iconv;
    // Built member by member: clang 14 has no aggregate initialisation from parentheses, which
    // emplace_back(to, from, nullptr) would need.
    Entry added;
    added.to = std::string(to);
    added.from = std::string(from);
    added.iconv = std::make_unique<Iconv>(added.to, added.from);
    cache.push_back(std::move(added));
    return *cache.back().iconv;
}

// Any charset to any other through iconv, replacing what cannot be read or written. Each
// replacement restarts iconv; these charsets are rare enough in contact lists that this is fine.
std::string convertWithReplacement(std::string_view in, const std::string& to, const std::string& from,
                                   std::size_t* invalid) {
    Output out;
    Iconv& cv = converter(to, from);
    std::string inTarget;
    while (!cv.run(in, out)) {
        if (inTarget.empty()) {
            std::string_view replacement = "\xEF\xBF\xBD";
            Output encoded;
            inTarget = to == "UTF-8"                                      ? std::string(replacement)
                       : converter(to, "UTF-8").run(replacement, encoded) ? std::move(encoded).take()
                                                                          : "?";
        }
        out.append(inTarget);
        count(invalid);
        in.remove_prefix(1);
    }
    return std::move(out).take();
}

struct Utf16Name {
    std::string_view name;
    Utf16Bytes form;
};
constexpr Utf16Name kUtf16Names[] = {{"UTF-16LE", {std::endian::little}}, {"UTF-16BE", {std::endian::big}}};

const Utf16Bytes* utf16FormNamed(std::string_view canonical) {
    for (const auto& n : kUtf16Names)
        if (n.name == canonical) return &n.form;
    return nullptr;
}

// Any charset but the system's own to UTF-8, and back.
std::string toUtf8(std::string_view bytes, const std::string& from, std::size_t* invalid) {
    if (from == "UTF-8") return std::string(bytes);
    if (const Utf16Bytes* form = utf16FormNamed(from)) return utf16BytesToUtf8(bytes, *form, invalid);
    return convertWithReplacement(bytes, "UTF-8", from, invalid);
}

std::string fromUtf8(std::string utf8, const std::string& to, std::size_t* invalid) {
    if (to == "UTF-8") return utf8;
    if (const Utf16Bytes* form = utf16FormNamed(to)) return utf8ToUtf16Bytes(utf8, *form, invalid);
    return convertWithReplacement(utf8, to, "UTF-8", invalid);
}

std::string canonicalName(std::string_view name) {
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kSystemCodePage[] = {"GBK",   "GB2312",      "CP936",  "GB18030", "936",
                                                  "MS936", "WINDOWS-936", "EUC-CN", "X-GBK"};
    for (const char* alias : kSystemCodePage)
        if (upper == alias) return "GBK";
    if (upper == "UTF8") return "UTF-8";
    return upper;
}

}  // namespace

std::u16string gbkToUtf16(std::string_view gbk, std::size_t* invalid) {
    std::u16string out;
    Writer<char16_t> w(out, gbk.size());
    decodeGbk(
        gbk, invalid, [&](char32_t c) { putUtf16(w, c); },
        [&](const unsigned char* run, std::size_t size) { w.putAscii(run, size); });
    w.finish();
    return out;
}

// A unit that GB18030 cannot carry (a lone surrogate, a private-use character given to a standard
// one in its 2005 edition) is one replacement, and reading goes on at the next character.
std::string utf16ToGbk(std::u16string_view text, std::size_t* invalid) {
    const tables::Encoding& t = tables::encoding();
    std::string out;
    Writer<char> w(out, 2 * text.size());
    decodeUtf16(
        text.size(), [&](std::size_t i) -> char32_t { return text[i]; },
        [&](Read r) {
            const std::uint32_t bytes = gbkBytesOf(t, r.c);
            if (bytes == 0 && r.c != 0) {
                putGbk(w, kReplacementInGbk);
                count(invalid);
            } else {
                putGbk(w, bytes);
            }
            return r.length;
        },
        [&] {
            putGbk(w, kReplacementInGbk);
            count(invalid);
        });
    w.finish();
    return out;
}

std::string gbkToUtf8(std::string_view gbk, std::size_t* invalid) {
    if (isAscii(gbk)) return std::string(gbk);
    std::string out;
    appendGbkAsUtf8(out, gbk, invalid);
    return out;
}

void appendGbkAsUtf8(std::string& out, std::string_view gbk, std::size_t* invalid) {
    Writer<char> w(out, gbk.size() + gbk.size() / 2);
    decodeGbk(
        gbk, invalid, [&](char32_t c) { putUtf8(w, c); },
        [&](const unsigned char* run, std::size_t size) { w.putAscii(run, size); });
    w.finish();
}

// A character GB18030 cannot carry is replaced byte by byte: its first byte becomes a replacement
// and the rest, which start nothing, each another, as the converters before the tables did.
std::string utf8ToGbk(std::string_view utf8, std::size_t* invalid) {
    if (isAscii(utf8)) return std::string(utf8);
    const tables::Encoding& t = tables::encoding();
    std::string out;
    Writer<char> w(out, utf8.size());
    decodeUtf8(
        utf8,
        [&](Read r) -> std::size_t {
            if (const std::uint32_t bytes = gbkBytesOf(t, r.c); bytes != 0) {
                putGbk(w, bytes);
                return r.length;
            }
            putGbk(w, kReplacementInGbk);
            count(invalid);
            return 1;
        },
        [&](const unsigned char* run, std::size_t size) { w.putAscii(run, size); },
        [&] {
            putGbk(w, kReplacementInGbk);
            count(invalid);
        });
    w.finish();
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8, std::size_t* invalid) {
    std::u16string out;
    Writer<char16_t> w(out, utf8.size());
    const Replacing write([&](char32_t c) { putUtf16(w, c); }, invalid);
    decodeUtf8(
        utf8, write, [&](const unsigned char* run, std::size_t size) { w.putAscii(run, size); }, write);
    w.finish();
    return out;
}

std::string utf16ToUtf8(std::u16string_view text, std::size_t* invalid) {
    std::string out;
    Writer<char> w(out, 2 * text.size());
    const Replacing write([&](char32_t c) { putUtf8(w, c); }, invalid);
    decodeUtf16(
        text.size(), [&](std::size_t i) -> char32_t { return text[i]; }, write, write);
    w.finish();
    return out;
}

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isValidUtf8(std::string_view s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const Read r = readUtf8(bytes + i, s.size() - i);
        if (r.length == 0) return false;
        i += r.length;
    }
    return true;
}

bool readsCleanly(std::string_view gbk) {
    // Asked of every name and number read from a list; most numbers are plain digits.
    if (isAscii(gbk)) return true;
    std::size_t invalid = 0;
    bool replacement = false;
    decodeGbk(
        gbk, &invalid, [&](char32_t c) { replacement |= c == kReplacement; },
        [](const unsigned char*, std::size_t) {});
    return invalid == 0 && !replacement;
}

bool convertCharset(std::string_view bytes, std::string_view fromCharset, std::string_view toCharset,
                    std::string& out, std::size_t* invalid) {
    const std::string from = canonicalName(fromCharset);
    const std::string to = canonicalName(toCharset);
    if (from == to && (from == "GBK" || from == "UTF-8")) {
        out.assign(bytes);
        return true;
    }
    if (!converter(to == "GBK" ? "UTF-8" : to, from == "GBK" ? "UTF-8" : from).ok()) return false;
    if (from == "GBK") {
        out = fromUtf8(gbkToUtf8(bytes, invalid), to, invalid);
        return true;
    }
    if (to == "GBK") {
        out = utf8ToGbk(toUtf8(bytes, from, invalid), invalid);
        return true;
    }
    if (from == "UTF-8" || to == "UTF-8" || utf16FormNamed(from) || utf16FormNamed(to)) {
        out = fromUtf8(toUtf8(bytes, from, invalid), to, invalid);
        return true;
    }
    out = convertWithReplacement(bytes, to, from, invalid);
    return true;
}

namespace testing {
std::size_t roomMade() {
    return t_roomMade;
}
}  // namespace testing

}  // namespace quenlo::codepage
