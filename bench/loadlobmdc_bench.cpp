// Long values and MDC tables in a load. LOB half: a DEL load (REPLACE,
// LOBSINFILE) of 10,000 BLOB values of 100 KB, each in a LOB file of its
// own, through the table driver into an SMS table of 4 KB pages, beside
// pwrite of the same bytes into one file and one fdatasync, in alternating
// rounds (goal: the load's value bytes at least 0.5 of the raw writes').
// Between rounds, untimed, both sides give back the gigabyte of the round
// before (a REPLACE of no rows, the raw file removed): on a file system
// mounted with discard, freeing it costs seconds that are the file
// system's, not the writes'. The MDC half (its own benchmarks, the same
// program) is described at its start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluvtld.h"
#include "sqlullong.h"

namespace {

constexpr int kValues = 10000;
constexpr size_t kValueBytes = 100000;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_loadlobmdc: %s\n", why.c_str());
    std::exit(2);
}

// A REPLACE of a table from a DEL file through the table driver, as the
// load's route-in issues it (the tests' request kit lives in a tests
// folder, which benchmarks may not include); `lobPath` empty: no LOB path.
void benchDriverLoad(zqtest::KvtEngineHarness& harness, const char* table, uint16_t pool, uint16_t tableId,
                     const std::string& file, const char* modifier, const std::string& lobPath,
                     uint32_t dataBufferPages = 0) {
    harness.run([&](sqle_agent_privatecb* agent) {
        SQLU_LOAD_DRIVER_REQ r{};
        r.kind = SQLU_LDKIND_TABLE;
        r.action = 'R';
        r.schema = "KVTOWNER";
        r.table = table;
        r.poolId = pool;
        r.tableId = tableId;
        r.newLoad = 1;
        r.options.mode = SQLU_LDMODE_NEW;
        r.options.restartPhase = ' ';
        r.options.statsOpt = ' ';
        r.options.dataBuffer = dataBufferPages;
        sqluTableInfo info;
        info.numTableSpaces = 1;
        info.tableSpaceIds[0] = int16_t(pool);
        r.options.table.tableInfo = &info;
        sqlu_location_entry entry{};
        std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", file.c_str());
        sqlu_media_list source{};
        source.media_type = 'S';
        source.sessions = 1;
        source.target.location = &entry;
        r.options.table.sourceList = &source;
        const char* paths[] = {lobPath.c_str()};
        r.options.modifierText = modifier;
        if (!lobPath.empty()) {
            r.options.lobPaths = paths;
            r.options.lobPathCount = 1;
        }
        sqlca ca;
        sqloinca(&ca);
        sqloinca(&r.catalogCa);
        r.ca = &ca;
        sqlu_loadapi_load_cb lb{};
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        void* saved = sd->loadControl;
        sd->loadControl = &lb;
        (void)sqluLoadDriverRun(&r, agent, &lb);
        sd->loadControl = saved;
        if (ca.sqlcode < 0) die(std::string("the load of ") + table + " failed with " + std::to_string(ca.sqlcode));
    });
}

// The LOB half's database, input and raw file, made once.
class LobLoad {
public:
    LobLoad() {
        sqlulSetLobHooks(hooks_);
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(sqlu_process_pending_operation);
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        kvtDatautilRegister(&hooks_);
        for (const char* text : {"CREATE TABLESPACE S4 MANAGED BY SYSTEM USING ('s4') EXTENTSIZE 32",
                                 "CREATE TABLE LB (ID INTEGER NOT NULL, B BLOB(1M)) IN S4"}) {
            sqlca ca{};
            if (kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca)) die(text);
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snap) ||
            kvtCatalogSnapshotFind(snap, "KVTOWNER", "LB", &pool_, &table_))
            die("the table is not in the catalog");
        kvtCatalogSnapshotRelease(snap);
        // The values: random bytes, one LOB file each, and the same bytes in memory.
        lobs_ = scratch_.folder("lobs");
        bytes_.resize(size_t(kValues) * kValueBytes);
        std::mt19937_64 random(7);
        for (size_t i = 0; i < bytes_.size(); i += 8) {
            const uint64_t r = random();
            std::memcpy(&bytes_[i], &r, std::min<size_t>(8, bytes_.size() - i));
        }
        std::string del;
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "v" + std::to_string(i);
            std::ofstream(lobs_ + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(&bytes_[size_t(i) * kValueBytes]), kValueBytes);
            del += std::to_string(i) + "," + name + "\n";
        }
        file_ = lobs_ + "/values.del";
        std::ofstream(file_) << del;
        none_ = lobs_ + "/none.del";
        std::ofstream{none_};
        raw_ = scratch_.file("raw.dat");
    }
    void load() { benchDriverLoad(*harness_, "LB", pool_, table_, file_, "LOBSINFILE", lobs_); }
    // Both sides' bytes of the round before given back.
    void empty() {
        benchDriverLoad(*harness_, "LB", pool_, table_, none_, "LOBSINFILE", lobs_);
        if (unlink(raw_.c_str()) != 0 && errno != ENOENT) die("unlink");
    }
    // The same bytes into one file in 100 KB writes, then one sync.
    void raw() {
        const int fd = open(raw_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) die("raw file");
        for (int i = 0; i < kValues; ++i)
            if (pwrite(fd, &bytes_[size_t(i) * kValueBytes], kValueBytes, off_t(i) * off_t(kValueBytes)) !=
                ssize_t(kValueBytes))
                die("pwrite");
        if (fdatasync(fd) != 0) die("fdatasync");
        close(fd);
    }

private:
    zqtest::ScratchFolder scratch_{"loadlobmdc"};
    KVT_DATAUTIL_HOOKS hooks_{};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    std::vector<uint8_t> bytes_;
    std::string lobs_, file_, none_, raw_;
};

void BM_LobLoadRaw(benchmark::State& state) {
    LobLoad bench;
    zqtest::alternateRounds(state, double(kValues) * kValueBytes, [&] { bench.load(); }, [&] { bench.raw(); },
                            [&] { bench.empty(); });
}
BENCHMARK(BM_LobLoadRaw)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

std::vector<zqtest::Comparison> lobComparisons() {
    const std::string name = "BM_LobLoadRaw/iterations:5/real_time";
    return {{"10,000 LOB values of 100 KB loaded (REPLACE, LOBSINFILE) beside pwrite and fdatasync (goal: at least 0.5)",
             {name, "class_per_s"},
             {name, "raw_per_s"},
             0.5}};
}

// ------------------------------------------------------------- MDC half
// 1,000,000 rows in random cell order (1, 100 or 1,000 cells of two
// dimensions, one of them VARCHAR) loaded (REPLACE) into a table organized
// by those dimensions, beside the same rows into the same table without
// dimensions, in alternating rounds (goal: the MDC table's rows at least
// 0.5 of the plain table's). KVT_BENCH_MDC_ROWS sets another row count.

int mdcRows() {
    const char* v = std::getenv("KVT_BENCH_MDC_ROWS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 1000000;
}

class MdcLoad {
public:
    explicit MdcLoad(int cells) {
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(sqlu_process_pending_operation);
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        kvtDatautilRegister(&hooks_);
        for (const char* text :
             {"CREATE TABLESPACE SM MANAGED BY SYSTEM USING ('sm') EXTENTSIZE 8",
              "CREATE TABLE MD (REGION INTEGER NOT NULL, CITY VARCHAR(12), SEQ INTEGER NOT NULL) IN SM "
              "ORGANIZE BY DIMENSIONS (REGION, CITY)",
              "CREATE TABLE PL (REGION INTEGER NOT NULL, CITY VARCHAR(12), SEQ INTEGER NOT NULL) IN SM"}) {
            sqlca ca{};
            if (kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca)) die(text);
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snap) ||
            kvtCatalogSnapshotFind(snap, "KVTOWNER", "MD", &pool_, &mdc_) ||
            kvtCatalogSnapshotFind(snap, "KVTOWNER", "PL", &pool_, &plain_))
            die("the tables are not in the catalog");
        kvtCatalogSnapshotRelease(snap);
        std::mt19937 random{uint32_t(cells)};
        std::string del;
        for (int i = 0; i < mdcRows(); ++i) {
            const int cell = int(random() % uint32_t(cells));
            del += std::to_string(cell % 37) + ",\"c" + std::to_string(cell / 37) + "\"," + std::to_string(i) + "\n";
        }
        file_ = scratch_.file("rows.del");
        std::ofstream(file_) << del;
    }
    void mdc() { benchDriverLoad(*harness_, "MD", pool_, mdc_, file_, "", "", dataBuffer()); }
    void plain() { benchDriverLoad(*harness_, "PL", pool_, plain_, file_, "", "", dataBuffer()); }
    static uint32_t dataBuffer() {
        const char* v = std::getenv("KVT_BENCH_MDC_BUFFER");
        return v ? uint32_t(std::atoi(v)) : 0;
    }

private:
    zqtest::ScratchFolder scratch_{"loadmdc"};
    KVT_DATAUTIL_HOOKS hooks_{};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, mdc_ = 0, plain_ = 0;
    std::string file_;
};

void BM_MdcLoadPlain(benchmark::State& state) {
    MdcLoad bench(int(state.range(0)));
    zqtest::alternateRounds(state, double(mdcRows()), [&] { bench.mdc(); }, [&] { bench.plain(); });
}
BENCHMARK(BM_MdcLoadPlain)
    ->ArgName("cells")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

std::vector<zqtest::Comparison> mdcComparisons() {
    std::vector<zqtest::Comparison> out;
    for (const char* cells : {"1", "100", "1000"}) {
        const std::string name = std::string("BM_MdcLoadPlain/cells:") + cells + "/iterations:5/real_time";
        out.push_back({std::to_string(mdcRows()) + " rows loaded (REPLACE) into an MDC table of " + cells +
                           " cells beside the same table without dimensions (goal: at least 0.5)",
                       {name, "class_per_s"},
                       {name, "raw_per_s"},
                       0.5});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons = lobComparisons();
    for (zqtest::Comparison& c : mdcComparisons()) comparisons.push_back(std::move(c));
    return zqtest::runWithRatios(argc, argv, comparisons);
}
