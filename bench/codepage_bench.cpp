// Speed of the code page conversions one name at a time, as the writers and the window use them,
// and over text of nothing but bad input, which must cost no more than the same size of names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/codepage.h"

namespace cp = quenlo::codepage;

namespace {

constexpr std::size_t kNames = 100'000;

// Three-character names from a pool of common characters, one in fifty holding a rare character
// that only the four-byte forms carry.
std::vector<std::string> makeGbkNames() {
    const std::string pool =
        cp::utf8ToGbk("张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗伟芳娜秀敏静丽强磊军洋勇艳杰涛明超");
    const std::string rare = cp::utf8ToGbk("\xE4\xB6\xB5");  // U+4DB5
    std::vector<std::string> names;
    names.reserve(kNames);
    const std::size_t characters = pool.size() / 2;
    for (std::size_t i = 0; i < kNames; ++i) {
        std::string name;
        // Three strides through the pool, so that neighbouring names share few characters.
        for (std::size_t k = 0; k < 3; ++k)
            name += pool.substr(2 * ((i * (2 * k + 7) + 11 * k) % characters), 2);
        if (i % 50 == 49) name += rare;
        names.push_back(std::move(name));
    }
    return names;
}

const std::vector<std::string>& gbkNames() {
    static const std::vector<std::string> names = makeGbkNames();
    return names;
}

template <typename Text, typename Convert>
void convertEach(benchmark::State& state, const std::vector<Text>& names, Convert convert) {
    std::size_t bytes = 0;
    for (const auto& n : names)
        bytes += n.size() * sizeof(typename Text::value_type);
    for (auto _ : state)
        for (const auto& n : names) {
            auto out = convert(n);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_gbkToUtf8(benchmark::State& state) {
    convertEach(state, gbkNames(), [](const std::string& n) { return cp::gbkToUtf8(n); });
}

void BM_utf8ToGbk(benchmark::State& state) {
    std::vector<std::string> names;
    for (const auto& n : gbkNames())
        names.push_back(cp::gbkToUtf8(n));
    convertEach(state, names, [](const std::string& n) { return cp::utf8ToGbk(n); });
}

void BM_gbkToUtf16(benchmark::State& state) {
    convertEach(state, gbkNames(), [](const std::string& n) { return cp::gbkToUtf16(n); });
}

void BM_utf16ToGbk(benchmark::State& state) {
    std::vector<std::u16string> names;
    for (const auto& n : gbkNames())
        names.push_back(cp::gbkToUtf16(n));
    convertEach(state, names, [](const std::u16string& n) { return cp::utf16ToGbk(n); });
}

// Names of emoji, none of which the code page has.
void BM_emojiToGbk(benchmark::State& state) {
    const std::vector<std::string> names(kNames, "\xF0\x9F\x98\x80\xF0\x9F\x8C\xB8\xF0\x9F\x90\xBC");
    convertEach(state, names, [](const std::string& n) { return cp::utf8ToGbk(n); });
}

// One long text of the given kind, state.range(0) bytes, converted whole.
void convertWhole(benchmark::State& state, const std::string& text,
                  std::string (*convert)(const std::string&)) {
    for (auto _ : state) {
        std::string out = convert(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

std::string joinedNames(std::size_t size) {
    std::string text;
    while (text.size() < size)
        for (const auto& n : gbkNames()) {
            text += n;
            text += "\r\n";
            if (text.size() >= size) break;
        }
    text.resize(size);
    return text;
}

void BM_namesTextToUtf8(benchmark::State& state) {
    convertWhole(state, joinedNames(static_cast<std::size_t>(state.range(0))),
                 [](const std::string& t) { return cp::gbkToUtf8(t); });
}

void BM_badBytesToUtf8(benchmark::State& state) {
    convertWhole(state, std::string(static_cast<std::size_t>(state.range(0)), '\xFF'),
                 [](const std::string& t) { return cp::gbkToUtf8(t); });
}

void BM_badUtf8ToGbk(benchmark::State& state) {
    convertWhole(state, std::string(static_cast<std::size_t>(state.range(0)), '\xFF'),
                 [](const std::string& t) { return cp::utf8ToGbk(t); });
}

// A "Unicode text" file of nothing but lone surrogates, read as the list readers read it.
void BM_loneSurrogatesToGbk(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += std::string("\xD8\x3D", 2);
    convertWhole(state, text, [](const std::string& t) {
        std::string out;
        if (!cp::convertCharset(t, "UTF-16BE", "GBK", out)) out.clear();
        return out;
    });
}

BENCHMARK(BM_gbkToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf8ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbkToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf16ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_emojiToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_namesTextToUtf8)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_badBytesToUtf8)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_badUtf8ToGbk)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loneSurrogatesToGbk)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
