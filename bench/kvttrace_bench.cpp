// A routine with its trace call sites (entry, data, exit) while its
// component's flag word is off, beside the same routine without them: what a
// call site costs when tracing is off. Usage: bench_kvttrace [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>

#include "benchratio.h"
#include "sqlt.h"

namespace {

constexpr int kWord = 95;
constexpr uint32_t kId = 0x1AF80162;

// The routine's own work: a little arithmetic on its argument.
__attribute__((noinline)) uint64_t plainRoutine(uint64_t value) {
    uint64_t result = value * 2654435761u;
    return result ^ (result >> 13);
}

__attribute__((noinline)) uint64_t tracedRoutine(uint64_t value) {
    if (SQLT_WANTS_ENTRY(kWord)) sqltEntry(kId);
    if (SQLT_WANTS_DATA(kWord)) sqltData(kId, 10, sizeof value, &value);
    uint64_t result = value * 2654435761u;
    result ^= result >> 13;
    if (SQLT_WANTS_EXIT(kWord)) sqltExit(kId, static_cast<int64_t>(result));
    return result;
}

template <uint64_t (*Routine)(uint64_t)>
void calls(benchmark::State& state) {
    sqltSetTraceFlags(kWord, 0);
    uint64_t value = 1;
    for (auto _ : state) {
        value = Routine(value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(calls<tracedRoutine>)->Name("TraceOff");
BENCHMARK(calls<plainRoutine>)->Name("NoTrace");

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv, {{"Trace call sites, flag off", {"TraceOff"}, {"NoTrace"}}});
}
