// The layer's synchronisation beside the standard library's: barrier rounds
// of eight threads through a synchronisation set (both kinds) beside
// std::barrier, and an uncontended latch take and release beside
// std::mutex.
#include <benchmark/benchmark.h>

#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlosync.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

// Eight threads meet `kRounds` times through `meet`.
template <class Meet>
void rounds(Meet meet) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) meet();
        });
    for (std::thread& t : threads) t.join();
}

void barrierRounds(benchmark::State& state, uint32_t kind) {
    zqtest::alternateRounds(
        state, kRounds,
        [kind] {
            SQLO_SYNC_OBJ set;
            sqloInitSyncObj(&set, kThreads, kind);
            rounds([&] { sqloSyncUp(&set); });
            sqloTermSyncObj(&set);
        },
        [] {
            std::barrier<> barrier(kThreads);
            rounds([&] { barrier.arrive_and_wait(); });
        });
}

void BM_SyncSetSleep(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SLEEP); }
void BM_SyncSetSpin(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SPIN); }

void BM_Latch(benchmark::State& state) {
    constexpr int kTakes = 100000;
    SQLO_LATCH latch{};
    std::mutex mutex;
    zqtest::alternateRounds(
        state, kTakes,
        [&] {
            for (int i = 0; i < kTakes; ++i) {
                sqloxltcEx(&latch);
                benchmark::ClobberMemory();
                sqloxultEx(&latch);
            }
        },
        [&] {
            for (int i = 0; i < kTakes; ++i) {
                mutex.lock();
                benchmark::ClobberMemory();
                mutex.unlock();
            }
        });
}

BENCHMARK(BM_SyncSetSleep)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncSetSpin)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Barrier rounds of 8 threads, sleeping set against std::barrier", {"BM_SyncSetSleep/real_time", "class_per_s"},
          {"BM_SyncSetSleep/real_time", "raw_per_s"}},
         {"Barrier rounds of 8 threads, spinning set against std::barrier", {"BM_SyncSetSpin/real_time", "class_per_s"},
          {"BM_SyncSetSpin/real_time", "raw_per_s"}},
         {"Uncontended latch take and release against std::mutex", {"BM_Latch", "class_per_s"},
          {"BM_Latch", "raw_per_s"}}});
}
