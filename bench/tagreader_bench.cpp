// The tag-file reader on the inputs whose cost grows with their size: one
// line (a value) of 4 to 64 MB, and 0.25 to 4 million empty lines inside a
// tag. Both are read in time linear in the file's size: the report's
// complexity line fits O(N), and the bytes per second stay level.
//
//   build/release/bench/bench_tagreader
#include <benchmark/benchmark.h>

#include <string>

#include "ScratchFolder.h"
#include "TagFileRun.h"

namespace {

void readWhole(benchmark::State& state, const std::string& text) {
    const zqtest::ScratchFolder folder("tagbench");
    const std::string path = folder.write("bench.tag", text);
    const std::string logDir = folder.folder("log");
    for (auto _ : state) {
        const zqtest::TagFileRun run = zqtest::readTagFile(path, logDir);
        if (run.sets != 1 || run.end != 13004) state.SkipWithError("the file was not read to its end");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}

void OneLongLine(benchmark::State& state) {
    const std::string value(static_cast<std::size_t>(state.range(0)) << 20, 'v');
    readWhole(state, ":COMMENT.x\n:ACTION.OBJINST(MERGE)\n:INSTANCE.NAME(" + value + ")\n");
}

void ManyEmptyLines(benchmark::State& state) {
    const std::string lines(static_cast<std::size_t>(state.range(0)) << 10, '\n');
    readWhole(state, ":COMMENT.x\n:ACTION.OBJINST(MERGE)\n:INSTANCE.NAME(a" + lines + ")\n" + lines);
}

BENCHMARK(OneLongLine)->RangeMultiplier(4)->Range(4, 64)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ManyEmptyLines)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
