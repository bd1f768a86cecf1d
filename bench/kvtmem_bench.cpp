// The layer's memory pools beside malloc and free: batches of 32 blocks of
// 64 bytes, 1 KB and 16 KB taken and given back, by 1 thread and by 4
// threads sharing one pool, in alternating rounds; the ratios. malloc runs
// with heap trimming held off (M_TRIM_THRESHOLD), as a long-running server
// would tune it: with glibc's default, a batch of 16 KB blocks freed at the
// top of the heap gives its pages back and the next batch faults them in
// again, which measures the kernel rather than the allocator. The 16 KB
// sizes are also measured against malloc that trims, labelled apart.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>

#include "benchcrew.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace {

constexpr int kBatch = 32;
// A round is kSlices turns of both sides (zqtest::slicedRounds), each
// slice kPairsPerSlice blocks a thread, about a millisecond for 64 B. In
// rounds of one piece (5 to 6 ms a side) the machine's swings in speed
// met one side alone, and rounds fell to 0.6-0.7 with either side slow.
constexpr int kSlices = 8;
constexpr int kPairsPerSlice = 32 * 1024;

// kPairsPerSlice blocks of `size` bytes taken and given back in batches.
template <class Take, class Give>
void batches(size_t size, Take take, Give give) {
    void* blocks[kBatch];
    for (int done = 0; done < kPairsPerSlice; done += kBatch) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = take(size);
            static_cast<char*>(blocks[i])[0] = static_cast<char>(i);
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i) give(blocks[i]);
    }
}

// glibc's default trim threshold, and one that no batch here reaches.
constexpr int kDefaultTrim = 128 * 1024;
constexpr int kNoTrim = 256 * 1024 * 1024;

void BM_PoolBlocks(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const bool trims = state.range(2) != 0;
    mallopt(M_TRIM_THRESHOLD, trims ? kDefaultTrim : kNoTrim);
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 1, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) {
        state.SkipWithError("no pool");
        return;
    }
    // One processor a thread, the same for both sides round after round;
    // left to the scheduler, two of the four threads sometimes shared one
    // for a whole round, which took twice as long.
    zqtest::Crew crew(threads, 0, threads);
    const auto product = [&] {
        batches(
            size,
            [pool](size_t n) {
                void* block = nullptr;
                if (sqlogmblk(pool, n, 0, &block) != 0) std::abort();
                return block;
            },
            [](void* block) { sqlofmblkEx(block); });
    };
    const auto raw = [&] { batches(size, [](size_t n) { return std::malloc(n); }, [](void* block) { std::free(block); }); };
    const auto productSlice = [&] { crew.run(product); };
    const auto rawSlice = [&] { crew.run(raw); };
    // Untimed first: the first rounds on idle processors, with the pool's
    // caches and malloc's arenas still empty, run slower for both sides,
    // but not alike.
    zqtest::warmUp(std::chrono::milliseconds(100), productSlice, rawSlice);
    zqtest::slicedRounds(state, static_cast<double>(kPairsPerSlice) * threads, kSlices, productSlice, rawSlice,
                         [] {});
    sqlofpol(pool);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 4}) {
        for (int bytes : {64, 1024, 16384}) b->Args({bytes, threads, 0});
        b->Args({16384, threads, 1});
    }
}

// About 15 rounds a run, so that the spread of the shares means something.
BENCHMARK(BM_PoolBlocks)
    ->Apply(sizes)
    ->ArgNames({"bytes", "threads", "trims"})
    ->Iterations(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

zqtest::Comparison comparison(const char* label, const std::string& run, double goal = 0.8) {
    return {label, {run, "class_per_s"}, {run, "raw_per_s"}, goal};
}

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {comparison("memory pool blocks of 64 B, 1 thread, against malloc",
                    "BM_PoolBlocks/bytes:64/threads:1/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 1 KB, 1 thread, against malloc",
                    "BM_PoolBlocks/bytes:1024/threads:1/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 16 KB, 1 thread, against malloc",
                    "BM_PoolBlocks/bytes:16384/threads:1/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 64 B, 4 threads, against malloc",
                    "BM_PoolBlocks/bytes:64/threads:4/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 1 KB, 4 threads, against malloc",
                    "BM_PoolBlocks/bytes:1024/threads:4/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 16 KB, 4 threads, against malloc",
                    "BM_PoolBlocks/bytes:16384/threads:4/trims:0/iterations:15/real_time"),
         comparison("memory pool blocks of 16 KB, 1 thread, against malloc that trims",
                    "BM_PoolBlocks/bytes:16384/threads:1/trims:1/iterations:15/real_time", 0),
         comparison("memory pool blocks of 16 KB, 4 threads, against malloc that trims",
                    "BM_PoolBlocks/bytes:16384/threads:4/trims:1/iterations:15/real_time", 0)});
}
