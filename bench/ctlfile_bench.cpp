// The load control file's updates (a consistency point with DAT page 0, a
// written flag) beside a raw loop of one 4096-byte write plus fdatasync on
// the same folder and beside sqlite3 single-row transactions with
// synchronous=FULL, in alternating rounds: updates per second, each side's
// latencies, and the ratios. An update makes three syncs (the target copy,
// its header, the MIN file); the goal is at least 0.3 of the raw loop's
// rate and at least sqlite3's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchlatency.h"
#include "benchratio.h"
#include "sqlulCtrlFileMgr.h"

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr int kUpdates = 20;  // per slice

zqtest::ScratchFolder& folder() {
    static zqtest::ScratchFolder f("ctlfilebench");
    return f;
}

// One manager on a control file of the folder, created once.
sqlulCtrlFileMgr& manager() {
    static sqlulCtrlFileMgr* mgr = [] {
        auto* m = new sqlulCtrlFileMgr();
        const std::string prefix = folder().file("LOADCTL"), min = folder().file("LOADCTL.min");
        m->init(nullptr, nullptr, prefix.c_str(), 1, min.c_str());
        if (m->create(1, 3, 7, 'I', kPageSize, 0, nullptr, nullptr, "bench.del") != 0) std::abort();
        return m;
    }();
    return *mgr;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A side's updates, each timed into its latencies.
template <class Update>
double timedUpdates(zqtest::Latencies& latencies, Update update) {
    double total = 0;
    for (int i = 0; i < kUpdates; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (update(i) != 0) std::abort();
        const double s = seconds(start);
        latencies.millis.push_back(1e3 * s);
        total += s;
    }
    return total;
}

// The raw loop: one 4096-byte page written in place and synced.
struct RawLoop {
    int fd = open(folder().file("raw").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    std::vector<char> page = std::vector<char>(kPageSize, 'r');
    int operator()(int i) {
        page[0] = (char)i;
        return pwrite(fd, page.data(), page.size(), 0) == (ssize_t)page.size() && fdatasync(fd) == 0 ? 0 : 1;
    }
};

// sqlite3: one single-row update per transaction, synchronous=FULL.
struct SqliteLoop {
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    SqliteLoop() {
        sqlite3_open(folder().file("bench.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v INTEGER);"
                         "INSERT OR IGNORE INTO t VALUES(1, 0);", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "UPDATE t SET v = ? WHERE k = 1", -1, &update, nullptr);
    }
    int operator()(int i) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(update, 1, i);
        const bool done = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
        return done && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
    }
};

int consistencyPoint(int i) {
    static std::vector<uint8_t> dat(kPageSize, 0x11);
    std::vector<uint8_t> progress(72, 0);
    progress[0] = (uint8_t)i;
    return manager().writeConsistencyPoint(dat.data(), nullptr, nullptr, (uint32_t)i, 0, progress.data(), 1, 0);
}

int writtenFlag(int i) { return manager().setFlag(SQLUL_CTL_BIT_COPY_YES, 1, i % 2); }

template <class System, class Baseline>
void compare(benchmark::State& state, const char* systemName, System system, const char* baselineName,
             Baseline baseline) {
    zqtest::Latencies mine, theirs;
    auto systemSlice = [&] { return timedUpdates(mine, system); };
    auto baselineSlice = [&] { return timedUpdates(theirs, baseline); };
    zqtest::warmUp(std::chrono::milliseconds(200), systemSlice, baselineSlice);
    mine.millis.clear();
    theirs.millis.clear();
    zqtest::alternateMeasuredRounds(state, kUpdates, systemSlice, baselineSlice, [] {});
    mine.print(systemName);
    theirs.print(baselineName);
}

void BM_ConsistencyPointVsRaw(benchmark::State& state) {
    RawLoop raw;
    compare(state, "ctl cpt", consistencyPoint, "raw sync", raw);
}
void BM_SetFlagVsRaw(benchmark::State& state) {
    RawLoop raw;
    compare(state, "ctl flag", writtenFlag, "raw sync", raw);
}
void BM_SetFlagVsSqlite(benchmark::State& state) {
    SqliteLoop sqlite;
    compare(state, "ctl flag", writtenFlag, "sqlite3", sqlite);
}

BENCHMARK(BM_ConsistencyPointVsRaw)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFlagVsRaw)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFlagVsSqlite)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* run : {"BM_ConsistencyPointVsRaw", "BM_SetFlagVsRaw", "BM_SetFlagVsSqlite"}) {
        const std::string name = std::string(run) + "/iterations:10";
        const bool sqlite = std::string(run).find("Sqlite") != std::string::npos;
        comparisons.push_back({std::string(run) + (sqlite ? ": updates against sqlite3 transactions"
                                                          : ": updates against 4096-byte write plus fdatasync"),
                               {name, "class_per_s"}, {name, "raw_per_s"}, sqlite ? 1.0 : 0.3});
    }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
