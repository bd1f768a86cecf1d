// Conversions between the 16-bit text and its 8-bit (UTF-8) form: every SQL
// statement, trace line and message field passes through them. Each runs in
// alternating rounds beside a bare loop doing the same conversion of valid
// text the shortest way (no checks of the input, which ZQSTRING makes); the
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <string>

#include "ZQSTRING.h"
#include "benchratio.h"

namespace {

constexpr int kPerRound = 20000;

const std::string kAscii(200, 'a');
const std::string kMixed = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "ab\xC3\xA4\xE2\x82\xAC";
    return s;
}();

// Valid UTF-8 of one to three bytes a character into units; the leading
// 7-bit run widened in one go, as ZQSTRING does it.
std::u16string bareFromUtf8(const std::string& in) {
    std::size_t ascii = 0;
    while (ascii < in.size() && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
    std::u16string out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii == in.size()) return out;
    out.reserve(in.size());
    for (std::size_t i = ascii; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            i += 1;
        } else if (b < 0xE0) {
            out += static_cast<char16_t>((b & 0x1F) << 6 | (in[i + 1] & 0x3F));
            i += 2;
        } else {
            out += static_cast<char16_t>((b & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F));
            i += 3;
        }
    }
    return out;
}

// Units below the surrogates into UTF-8.
std::string bareToUtf8(const std::u16string& in) {
    std::string out;
    out.reserve(in.size() * 3);
    for (const char16_t u : in) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

void fromUtf8(benchmark::State& state, const std::string& text) {
    if (bareFromUtf8(text) != std::u16string(ZQSTRING(text))) state.SkipWithError("the bare loop differs");
    zqtest::alternateRounds(
        state, kPerRound,
        [&] {
            for (int i = 0; i < kPerRound; ++i) benchmark::DoNotOptimize(ZQSTRING(text));
        },
        [&] {
            for (int i = 0; i < kPerRound; ++i) benchmark::DoNotOptimize(bareFromUtf8(text));
        });
}

void BM_FromUtf8Ascii(benchmark::State& state) { fromUtf8(state, kAscii); }
void BM_FromUtf8Mixed(benchmark::State& state) { fromUtf8(state, kMixed); }

void BM_ToUtf8Mixed(benchmark::State& state) {
    const ZQSTRING text(kMixed);
    const std::u16string units(text);
    if (bareToUtf8(units) != std::string(text.toAscii())) state.SkipWithError("the bare loop differs");
    zqtest::alternateRounds(
        state, kPerRound,
        [&] {
            for (int i = 0; i < kPerRound; ++i) benchmark::DoNotOptimize(text.toAscii());
        },
        [&] {
            for (int i = 0; i < kPerRound; ++i) benchmark::DoNotOptimize(bareToUtf8(units));
        });
}

BENCHMARK(BM_FromUtf8Ascii)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromUtf8Mixed)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToUtf8Mixed)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto both = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {both("ZQSTRING from 200 ASCII bytes, against a bare loop", "BM_FromUtf8Ascii/real_time"),
         both("ZQSTRING from mixed UTF-8, against a bare loop", "BM_FromUtf8Mixed/real_time"),
         both("ZQSTRING to UTF-8, mixed, against a bare loop", "BM_ToUtf8Mixed/real_time")});
}
