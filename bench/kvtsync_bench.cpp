// The layer's synchronisation beside the standard library's: barrier rounds
// of eight threads through a synchronisation set (both kinds) beside
// std::barrier and beside a plain central futex barrier with the set's
// spin and yield budget, and latch takes and releases by 1, 4 and 8
// threads beside std::mutex (a pthread mutex), in rounds of slices that
// alternate the two. Run it under a stated processor count, as
// scripts/bench does: taskset -c 0-3 build/release/bench/bench_kvtsync
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>

#include "benchcrew.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "kvtsyncbudget.h"
#include "sqlolatch.h"
#include "sqlosync.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 1000;

// Eight threads of one crew meet `kRounds` times through a set of the kind,
// beside the same through std::barrier, in slices of kRounds / kSlices
// meetings that alternate the two. The crew's threads keep their
// processors (two to a processor on four): a meeting takes a few
// microseconds, and where the scheduler put the threads for a round swung
// its time by a factor of two or more on either side.
constexpr int kSlices = 10;

// A plain central barrier: an arrival count and a round word; the last
// arrival starts the next round and wakes the sleepers; the others look at
// the round with the set's budget (spins for a spinning set, then yields)
// and then sleep on it with a futex.
class FutexBarrier {
public:
    FutexBarrier(uint32_t members, bool spins) : members_(members), spins_(spins) {}

    void arriveAndWait() {
        const uint32_t round = round_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == members_) {
            arrived_.store(0, std::memory_order_relaxed);
            round_.fetch_add(1, std::memory_order_seq_cst);
            if (sleepers_.load(std::memory_order_seq_cst) != 0) futex(FUTEX_WAKE_PRIVATE, INT_MAX);
            return;
        }
        if (spins_)
            for (int i = 0; i < KVT_SYNC_SPIN_LOOKS && round_.load(std::memory_order_acquire) == round; ++i)
                __builtin_ia32_pause();
        for (int i = 0; i < KVT_SYNC_YIELD_LOOKS && round_.load(std::memory_order_acquire) == round; ++i)
            sched_yield();
        if (round_.load(std::memory_order_acquire) != round) return;
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        while (round_.load(std::memory_order_seq_cst) == round) futex(FUTEX_WAIT_PRIVATE, round);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    void futex(int op, uint32_t value) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&round_), op, value, nullptr, nullptr, 0);
    }
    const uint32_t members_;
    const bool spins_;
    alignas(64) std::atomic<uint32_t> arrived_{0};
    alignas(64) std::atomic<uint32_t> round_{0};
    std::atomic<uint32_t> sleepers_{0};
};

// The set's rounds beside a baseline barrier's (std::barrier, or the plain
// futex barrier with the set's budget).
enum class Baseline { StdBarrier, FutexBarrier };

void barrierRounds(benchmark::State& state, uint32_t kind, Baseline against) {
    zqtest::Crew crew(kThreads, 0, static_cast<int>(zqtest::startProcessors().size()));
    SQLO_SYNC_OBJ set;
    sqloInitSyncObj(&set, kThreads, kind);
    std::barrier<> barrier(kThreads);
    FutexBarrier plain(kThreads, kind == static_cast<uint32_t>(SQLO_SYNC_SPIN));
    auto system = [&] {
        crew.run([&] {
            for (int r = 0; r < kRounds / kSlices; ++r) sqloSyncUp(&set);
        });
    };
    auto baseline = [&] {
        crew.run([&] {
            for (int r = 0; r < kRounds / kSlices; ++r) {
                if (against == Baseline::StdBarrier) barrier.arrive_and_wait();
                else plain.arriveAndWait();
            }
        });
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::slicedRounds(state, kRounds / kSlices, kSlices, system, baseline, [] {});
    sqloTermSyncObj(&set);
}

void BM_SyncSetSleep(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SLEEP, Baseline::StdBarrier); }
void BM_SyncSetSpin(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SPIN, Baseline::StdBarrier); }
void BM_SyncSetSleepFutex(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SLEEP, Baseline::FutexBarrier); }
void BM_SyncSetSpinFutex(benchmark::State& state) { barrierRounds(state, SQLO_SYNC_SPIN, Baseline::FutexBarrier); }

// Each of the threads takes and releases the latch kTakes times around a
// short piece of shared work; one thread is the uncontended case.
void BM_Latch(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int kTakes = threads == 1 ? 1000000 : 200000;
    // Each side's lock and the count it guards share a cache line of their
    // own, laid out alike: on the stack side by side, where the line
    // boundaries fell changed from run to run, and with them the share.
    struct alignas(64) {
        SQLO_LATCH latch{};
        long shared = 0;
    } mine;
    struct alignas(64) {
        std::mutex mutex;
        long shared = 0;
    } theirs;
    // The threads keep their processors, shared out in turn, round after
    // round: left to the scheduler, the medians of runs spread over
    // 0.87-1.10; pinned, 0.94-0.99.
    zqtest::Crew crew(threads, 0, static_cast<int>(zqtest::startProcessors().size()));
    // A round is four turns of both sides, a quarter of the takes each.
    constexpr int kLatchSlices = 4;
    const int takes = kTakes / kLatchSlices;
    auto system = [&] {
        crew.run([&] {
            for (int i = 0; i < takes; ++i) {
                sqloxltcEx(&mine.latch);
                ++mine.shared;
                benchmark::ClobberMemory();
                sqloxultEx(&mine.latch);
            }
        });
    };
    auto baseline = [&] {
        crew.run([&] {
            for (int i = 0; i < takes; ++i) {
                theirs.mutex.lock();
                ++theirs.shared;
                benchmark::ClobberMemory();
                theirs.mutex.unlock();
            }
        });
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::slicedRounds(state, static_cast<double>(takes) * threads, kLatchSlices, system, baseline, [] {});
    benchmark::DoNotOptimize(mine.shared);
    benchmark::DoNotOptimize(theirs.shared);
}

// A fixed number of rounds: left to itself, a slow first round under load
// made the whole measurement one round, its min, median and max alike.
BENCHMARK(BM_SyncSetSleep)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncSetSpin)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncSetSleepFutex)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncSetSpinFutex)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latch)->Arg(1)->Arg(4)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto both = [](const char* label, const char* run, double goal) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}, goal};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {both("synchronisation set, sleeping, 8 threads, against std::barrier", "BM_SyncSetSleep/iterations:15/real_time", 0.8),
         both("synchronisation set, spinning, 8 threads, against std::barrier", "BM_SyncSetSpin/iterations:15/real_time", 0.8),
         both("synchronisation set, sleeping, 8 threads, against a futex barrier with its budget",
              "BM_SyncSetSleepFutex/iterations:15/real_time", 0.8),
         both("synchronisation set, spinning, 8 threads, against a futex barrier with its budget",
              "BM_SyncSetSpinFutex/iterations:15/real_time", 0.8),
         both("latch, uncontended, against std::mutex", "BM_Latch/threads:1/real_time", 0.9),
         both("latch, 4 threads, against std::mutex", "BM_Latch/threads:4/real_time", 0.9),
         both("latch, 8 threads, against std::mutex", "BM_Latch/threads:8/real_time", 0.9)});
}
