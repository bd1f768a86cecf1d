// sqloread and sqlowrite in 4 KB and 1 MB pieces beside raw read and write
// on the same file: the layer's whole-transfer loops and fault-hook checks
// against the bare system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "sqlofile.h"

namespace {

constexpr size_t kFileBytes = 16 * 1024 * 1024;

// One file for every run, in a scratch folder that goes with the program.
const std::string& benchFile() {
    static zqtest::ScratchFolder folder("kvtfilebench");
    static const std::string path = folder.file("data");
    return path;
}

// Writes the file in pieces of `piece` bytes, through the layer or raw.
void writeFile(benchmark::State& state, bool layer) {
    const size_t piece = static_cast<size_t>(state.range(0));
    std::vector<char> buffer(piece, 'w');
    for (auto _ : state) {
        int fd = open(benchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (size_t done = 0; done < kFileBytes; done += piece) {
            if (layer) {
                size_t n = 0;
                if (sqlowrite(fd, buffer.data(), piece, &n) != 0) state.SkipWithError("sqlowrite failed");
            } else if (write(fd, buffer.data(), piece) != static_cast<ssize_t>(piece)) {
                state.SkipWithError("write failed");
            }
        }
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Reads the whole file in pieces of `piece` bytes (it stays in the cache).
void readFile(benchmark::State& state, bool layer) {
    const size_t piece = static_cast<size_t>(state.range(0));
    std::vector<char> buffer(piece);
    for (auto _ : state) {
        int fd = open(benchFile().c_str(), O_RDONLY | O_CLOEXEC);
        for (;;) {
            size_t n = 0;
            if (layer) {
                if (sqloread(fd, buffer.data(), piece, &n) != 0) break;
            } else {
                ssize_t got = read(fd, buffer.data(), piece);
                if (got <= 0) break;
                n = static_cast<size_t>(got);
            }
            benchmark::DoNotOptimize(buffer.data());
        }
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_WriteLayer(benchmark::State& state) { writeFile(state, true); }
void BM_WriteRaw(benchmark::State& state) { writeFile(state, false); }
void BM_ReadLayer(benchmark::State& state) { readFile(state, true); }
void BM_ReadRaw(benchmark::State& state) { readFile(state, false); }

// The writes come first: the reads read what they wrote.
BENCHMARK(BM_WriteLayer)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRaw)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayer)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRaw)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* kind : {"Write", "Read"})
        for (const char* piece : {"4096", "1048576"}) {
            std::string suffix = std::string("/") + piece;
            comparisons.push_back({std::string("sqlo") + (kind[0] == 'W' ? "write" : "read") + " against raw, pieces of " +
                                       piece + " bytes",
                                   {std::string("BM_") + kind + "Layer" + suffix, "bytes_per_second"},
                                   {std::string("BM_") + kind + "Raw" + suffix, "bytes_per_second"}});
        }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
