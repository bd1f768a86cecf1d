// Conversions between the 16-bit text and its 8-bit (UTF-8) form: every SQL
// statement, trace line and message field passes through them.
#include <benchmark/benchmark.h>

#include "ZQSTRING.h"

namespace {

const std::string kAscii(200, 'a');
const std::string kMixed = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "ab\xC3\xA4\xE2\x82\xAC";
    return s;
}();

void BM_FromUtf8Ascii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZQSTRING(kAscii));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kAscii.size()));
}
BENCHMARK(BM_FromUtf8Ascii);

void BM_FromUtf8Mixed(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZQSTRING(kMixed));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMixed.size()));
}
BENCHMARK(BM_FromUtf8Mixed);

void BM_ToUtf8Mixed(benchmark::State& state) {
    const ZQSTRING text(kMixed);
    for (auto _ : state) benchmark::DoNotOptimize(text.toAscii());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMixed.size()));
}
BENCHMARK(BM_ToUtf8Mixed);

}  // namespace
