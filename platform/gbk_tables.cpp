/*
 * Builds the GBK and GB18030 lookup tables by asking the system's iconv about each code, on first
 * use. Probe wraps one iconv descriptor and converts one character at a time between native-order
 * UTF-32 and the codepage. buildDecoding maps lead bytes 0x80–0xFF, byte pairs and four-byte
 * sequences to characters, trying GBK first and falling back to GB18030. buildEncoding maps
 * characters back to packed bytes in the same order. decoding() and encoding() each build their
 * table once and keep it for later calls; the testing counter records every conversion made.
 */
#include "platform/gbk_tables.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <memory>
#include <optional>

namespace quenlo::codepage::tables {
namespace {

// Counted with relaxed order, since only tests read it.
std::atomic<std::size_t> g_iconvCalls{0};

// Native byte order lets a char32_t be handed to iconv, or read back from it, as is.
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// One descriptor asked about one code at a time. Short inputs keep a refusal cheap: glibc's cost
// for restarting after a refusal grows with the input still pending.
class Probe {
  public:
    Probe(const char* to, const char* from) : h_(iconv_open(to, from)) {}
    ~Probe() {
        if (ok()) iconv_close(h_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // iconv_open reports failure as (iconv_t)-1; convert then refuses everything, so a missing
    // codepage leaves tables of kNoCharacter and 0.
    bool ok() const { return h_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; returns the number of output bytes, or nothing when iconv refuses any
    // of it.
    std::optional<std::size_t> convert(const void* in, std::size_t size, void* out, std::size_t room) {
        if (!ok()) return std::nullopt;
        char* src = static_cast<char*>(const_cast<void*>(in));
        char* dst = static_cast<char*>(out);
        std::size_t dstLeft = room;
        testing::countIconvCall();
        const std::size_t r = iconv(h_, &src, &size, &dst, &dstLeft);
        // Input left over means part of `in` was not converted. Resetting the descriptor clears
        // any pending shift state, so the next probe starts clean.
        if (r == static_cast<std::size_t>(-1) || size != 0) {
            iconv(h_, nullptr, nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        return room - dstLeft;
    }

    // The one character `bytes` decode to, or kNoCharacter.
    char32_t character(const unsigned char* bytes, std::size_t size) {
        char32_t out[2];
        // Room for two characters: a pair decoding to two yields 8 bytes, which fails the
        // comparison and counts as no character.
        return convert(bytes, size, out, sizeof out) == sizeof(char32_t) ? out[0] : kNoCharacter;
    }

    // The bytes `c` encodes to, first byte lowest; kNothingWritten when it is taken without output,
    // 0 when refused.
    std::uint32_t bytes(char32_t c) {
        unsigned char out[8];
        const std::optional<std::size_t> n = convert(&c, sizeof c, out, sizeof out);
        // More than 4 bytes cannot be packed into the 32-bit result.
        if (!n || *n > 4) return 0;
        if (*n == 0) return kNothingWritten;
        // For example, bytes 0x81 0x30 pack to 0x3081.
        std::uint32_t packed = 0;
        for (std::size_t i = 0; i < *n; ++i)
            packed |= std::uint32_t{out[i]} << (8 * i);
        return packed;
    }

  private:
    iconv_t h_;
};

std::uint32_t indexOfFourBytes(std::uint32_t bytes) {
    // Unpacks lowest byte first, matching how Probe::bytes packs.
    return fourByteIndex(bytes & 0xFF, (bytes >> 8) & 0xFF, (bytes >> 16) & 0xFF, bytes >> 24);
}

// U+10000 in GB18030, as iconv writes it.
std::uint32_t firstSupplementaryIndex() {
    Probe gb18030("GB18030", kUtf32);
    const std::uint32_t bytes = gb18030.bytes(0x10000);
    return byteCount(bytes) == 4 ? indexOfFourBytes(bytes) : 0;
}

std::unique_ptr<Decoding> buildDecoding() {
    auto t = std::make_unique<Decoding>();
    Probe gbk(kUtf32, "GBK");
    Probe gb18030(kUtf32, "GB18030");
    // Bytes below 0x80 are ASCII and need no table. A pair's slot is (lead − 0x80) << 8 | trail,
    // so 0x81 0x40 lands at 0x140.
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const unsigned char single[] = {static_cast<unsigned char>(b)};
        t->single[b - 0x80] = gbk.character(single, 1);
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const unsigned char pair[] = {static_cast<unsigned char>(b), static_cast<unsigned char>(trail)};
            char32_t c = gbk.character(pair, 2);
            if (c == kNoCharacter) c = gb18030.character(pair, 2);
            t->twoByte[(b - 0x80) << 8 | trail] = c;
        }
    }
    for (std::uint32_t index = 0; index < std::size(t->fourByteBasic); ++index) {
        const std::uint32_t packed = fourBytesOf(index);
        const unsigned char bytes[] = {
            static_cast<unsigned char>(packed), static_cast<unsigned char>(packed >> 8),
            static_cast<unsigned char>(packed >> 16), static_cast<unsigned char>(packed >> 24)};
        const char32_t c = gb18030.character(bytes, 4);
        // Entries are 16-bit, so a character above U+FFFF is stored as 0.
        t->fourByteBasic[index] = c < 0x10000 ? static_cast<char16_t>(c) : u'\0';
    }
    t->firstSupplementary = firstSupplementaryIndex();
    return t;
}

std::unique_ptr<Encoding> buildEncoding() {
    auto t = std::make_unique<Encoding>();
    Probe gbk("GBK", kUtf32);
    Probe gb18030("GB18030", kUtf32);
    auto bytesOf = [&](char32_t c) {
        const std::uint32_t bytes = gbk.bytes(c);
        return bytes != 0 ? bytes : gb18030.bytes(c);
    };
    for (char32_t c = 0; c < 0x10000; ++c)
        t->basic[c] = c < 0x80 ? c : bytesOf(c);
    t->firstSupplementary = firstSupplementaryIndex();
    for (char32_t c = 0; c < std::size(t->tags); ++c)
        t->tags[c] = bytesOf(0xE0000 + c);
    return t;
}

}  // namespace

const Decoding& decoding() {
    // Function-local static: built on the first call and reused by later calls, with
    // initialization safe across threads.
    static const std::unique_ptr<Decoding> tables = buildDecoding();
    return *tables;
}

const Encoding& encoding() {
    static const std::unique_ptr<Encoding> tables = buildEncoding();
    return *tables;
}

namespace testing {
std::size_t iconvCalls() {
    return g_iconvCalls.load();
}
void countIconvCall() {
    g_iconvCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace testing

}  // namespace quenlo::codepage::tables
