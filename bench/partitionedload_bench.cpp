// A partition-and-load of a 1,000,000-row kvtgen DEL file (10,000,000 with
// --size large) through the coordinator into a table over N in-process
// nodes (N = 1 to 4: tables over partition groups of the first N nodes of
// one four-node database; the catalog step, pre-partitioning, partitioning
// and the load sub-agents over loopback data sockets, each node's load
// committed), beside N concurrent PostgreSQL COPY FROM connections, one per
// slice of the same file, into one logged table (synchronous_commit on),
// and beside the single-partition load of the whole file through the table
// driver; the same load over three kvtinstd processes of a test instance
// (kvtstart, the request on node 0's channel) beside the three concurrent
// COPYs. Alternating rounds; rows/s and MB/s of each, the ratios (goal at
// N = 3: 0.5 of the N concurrent COPYs). The PostgreSQL legs run under
// scripts/pg (ZQ_PG_*), else they report that they were skipped; its
// server runs without fsync unless told, so for durable COPYs set
// ZQ_PG_SERVER_OPTIONS="fsync=on synchronous_commit=on" for scripts/pg
// (processors 0-3: scripts/bench pins it there).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "PartitionedNodeRig.h"
#include "benchloadkit.h"
#include "benchpartload.h"
#include "benchratio.h"
#include "loopbackports.h"
#include "programrun.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusReplyDescs.h"
#include "sqlzkrcb.h"
#include "targetpaths.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

int64_t g_rows = 1000000;
constexpr int kMaxNodes = 4;
constexpr int kProcessNodes = 3;
constexpr const char* kSchema = "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";
constexpr const char* kColumns = "(C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";

using zqbench::die;

// The rows the loading nodes' final replies say they loaded (the third of
// the load's six counters), read from the coordinator after its driver ran:
// a round whose load did not load every row is no figure.
uint64_t g_loaded = 0;
int countingDriver(LdReqDesc* request, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA* sd) {
    const int rc = int(sqluvtld(request, coordinator, sd));
    g_loaded = coordinator->stats ? coordinator->stats->loadTotals[2] : 0;
    return rc;
}

// The single-partition database (its hooks carry the router, so the
// partitioned nodes share one hook table), and four in-process nodes of a
// partitioned instance with table SALESn over the partition group of nodes
// 0 to n-1.
struct Engines {
    Engines() {
        single.ddl(std::string("CREATE TABLE SALES ") + kColumns);
        for (int n = 1; n <= kMaxNodes; ++n) {
            std::string members;
            for (int m = 0; m < n; ++m) members += (m ? "," : "") + std::to_string(m);
            const std::string k = std::to_string(n);
            nodes.ddl("CREATE DATABASE PARTITION GROUP G" + k + " ON DBPARTITIONNUMS (" + members + ")");
            nodes.ddl("CREATE TABLESPACE S" + k + " IN DATABASE PARTITION GROUP G" + k +
                      " MANAGED BY SYSTEM USING ('s" + k + "')");
            nodes.ddl("CREATE TABLE SALES" + k + " " + kColumns + " IN S" + k + " PARTITIONING KEY (C1, C2)");
        }
    }
    // A partition-and-load of `file` into SALESn: the load's sqlca.
    sqlca load(int n, const std::string& file) {
        return zqbench::coordinatorLoad(nodes.harness(), "SALES" + std::to_string(n), file,
                                        SQLUS_LOAD_MODE_PARTITION_AND_LOAD);
    }

    zqbench::LoadBenchEngine single{"partloadsingle", [](KVT_DATAUTIL_HOOKS& h) {
                                        h.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
                                    }};
    zqbench::InProcessNodes nodes{"partloadbench", kMaxNodes, false};
};

// The generated file, its size and its slices by N (whole lines), in a
// folder of their own: the process leg reads them before any in-process
// engine exists.
struct Input {
    Input() : file(zqbench::generateDel(scratch, kSchema, 5, g_rows)) { bytes = std::filesystem::file_size(file); }
    zqtest::ScratchFolder scratch{"partloadinput"};
    std::string file;
    uint64_t bytes = 0;
    std::vector<std::vector<std::string>> slices = std::vector<std::vector<std::string>>(kMaxNodes + 1);
};

Input& input() {
    static Input in;
    return in;
}

// Made at their first use, after the process leg ended: a test instance
// sets the process's instance variables, so that the in-process nodes'
// instance and the kvtinstd processes' cannot be served at once.
Engines& engines() {
    static Engines e;
    return e;
}

// N files of about equal size, cut at line ends.
const std::vector<std::string>& slicesOf(int n) {
    Input& in = input();
    std::vector<std::string>& out = in.slices[size_t(n)];
    if (!out.empty()) return out;
    std::ifstream from(in.file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(from)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (int k = 0; k < n; ++k) {
        size_t end = k + 1 == n ? all.size() : all.find('\n', all.size() * size_t(k + 1) / size_t(n));
        end = end == std::string::npos ? all.size() : std::min(all.size(), end + 1);
        out.push_back(in.scratch.write("slice" + std::to_string(n) + "." + std::to_string(k), all.substr(at, end - at)));
        at = end;
    }
    return out;
}

// N connections to the server of scripts/pg, each with synchronous commit,
// and the one logged table they copy into.
class Postgres {
public:
    Postgres() {
        for (auto& c : connections_) {
            c = std::make_unique<zqbench::PgConnection>();
            if (!c->ready()) return;
            c->exec("SET synchronous_commit = on");
        }
        connections_[0]->exec("DROP TABLE IF EXISTS partload_t");
        connections_[0]->exec("CREATE TABLE partload_t (c1 integer not null, c2 varchar(20) not null, c3 varchar(30))");
        ready_ = true;
    }
    bool ready() const { return ready_; }
    void truncate() { connections_[0]->exec("TRUNCATE partload_t"); }
    // The slices at once, one connection each, each COPY its own commit.
    void copySlices(const std::vector<std::string>& slices) {
        std::vector<std::thread> copies;
        for (size_t k = 0; k < slices.size(); ++k)
            copies.emplace_back([&, k] {
                connections_[k]->copyIn("COPY partload_t FROM STDIN WITH (FORMAT csv)", slices[k]);
            });
        for (std::thread& t : copies) t.join();
    }

private:
    std::unique_ptr<zqbench::PgConnection> connections_[kMaxNodes];
    bool ready_ = false;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

double partitionedRound(int n) {
    Input& in = input();
    const auto start = std::chrono::steady_clock::now();
    g_loaded = 0;
    const sqlca ca = engines().load(n, in.file);
    const double took = zqbench::secondsSince(start);
    if (ca.sqlcode < 0) die("the partitioned load over " + std::to_string(n) + " nodes failed: " +
                            std::to_string(ca.sqlcode));
    if (g_loaded != uint64_t(g_rows))
        die("the partitioned load over " + std::to_string(n) + " nodes loaded " + std::to_string(g_loaded) + " of " +
            std::to_string(g_rows) + " rows");
    return took;
}

// Three kvtinstd processes of a test instance started by kvtstart, the
// database made on all of them and SALES over its default group (every
// node); each round a partition-and-load of the file sent to node 0 as a
// client sends it, the nodes' data sockets over loopback.
class ProcessNodes {
public:
    ProcessNodes()
        : rig_("partloadprocs",
               {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM, KVT_SYS_LIBRARY, DATAUTIL_LIBRARY},
               kProcessNodes) {
        if (const std::string why = rig_.startWithDatabase(); !why.empty()) die(why);
        // The variables the database's creation needed would reach the
        // in-process engines made after it.
        zqtest::forgetDatabaseVariables();
        for (const std::string& text : {std::string("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')"),
                                       std::string("CREATE TABLE KVTOWNER.SALES ") + kColumns +
                                           " IN SALESTS PARTITIONING KEY (C1, C2)"})
            if (const int32_t rc = rig_.ddl(text); rc != 0) die(text + ": " + std::to_string(rc));
    }
    double round(const std::string& file) {
        const auto start = std::chrono::steady_clock::now();
        const zqtest::PartitionedNodeRig::Loaded l = rig_.load("SALES", 'I', file);
        const double took = zqbench::secondsSince(start);
        if (!l.answer.answered) die("node 0 did not answer the partitioned load\n" + rig_.diagnostics());
        if (l.answer.ca.sqlcode < 0)
            die("the partitioned load over the processes failed: " + std::to_string(l.answer.ca.sqlcode) + "\n" +
                rig_.diagnostics());
        if (l.counts.size() < 3 || l.counts[2] != uint64_t(g_rows))
            die("the partitioned load over the processes did not load every row");
        return took;
    }

private:
    zqtest::PartitionedNodeRig rig_;
};

std::unique_ptr<ProcessNodes> g_processNodes;

void perByte(benchmark::State& state) {
    const double bytesPerRow = double(input().bytes) / double(g_rows);
    state.counters["MB_per_s"] = state.counters["class_per_s"] * bytesPerRow / 1e6;
    state.counters["ref_MB_per_s"] = state.counters["raw_per_s"] * bytesPerRow / 1e6;
}

void BM_PartitionedLoadVsConcurrentCopy(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    const std::vector<std::string>& slices = slicesOf(n);
    zqtest::alternateMeasuredRounds(
        state, double(g_rows), [&] { return partitionedRound(n); },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            postgres().copySlices(slices);
            const double took = zqbench::secondsSince(start);
            postgres().truncate();
            return took;
        },
        [] {});
    perByte(state);
}

void BM_PartitionedLoadVsSinglePartition(benchmark::State& state) {
    const int n = int(state.range(0));
    Input& in = input();
    zqtest::alternateMeasuredRounds(
        state, double(g_rows), [&] { return partitionedRound(n); },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            zqbench::DriverLoadSpec spec;
            spec.table = "SALES";
            spec.file = in.file;
            spec.action = 'R';
            engines().single.driverLoad(spec);
            return zqbench::secondsSince(start);
        },
        [] {});
    perByte(state);
}

// Registered first, so that it runs before any in-process engine is made;
// its instance is stopped and gone when it ends.
void BM_ProcessesVsConcurrentCopy(benchmark::State& state) {
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    const std::vector<std::string>& slices = slicesOf(kProcessNodes);
    g_processNodes = std::make_unique<ProcessNodes>();
    zqtest::alternateMeasuredRounds(
        state, double(g_rows), [&] { return g_processNodes->round(input().file); },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            postgres().copySlices(slices);
            const double took = zqbench::secondsSince(start);
            postgres().truncate();
            return took;
        },
        [] {});
    g_processNodes.reset();
    perByte(state);
}

BENCHMARK(BM_ProcessesVsConcurrentCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartitionedLoadVsConcurrentCopy)->DenseRange(1, kMaxNodes)->Iterations(3)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PartitionedLoadVsSinglePartition)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // "--size large": ten million rows; "--size small": a hundred thousand
    // (a quick look, no figure to report).
    g_rows = zqbench::takeSizeOption(&argc, argv, g_rows);
    const auto run = [](const char* name, int n) {
        return std::string(name) + "/" + std::to_string(n) + "/iterations:3/real_time";
    };
    std::vector<zqtest::Comparison> comparisons;
    for (int n = 1; n <= kMaxNodes; ++n) {
        const std::string r = run("BM_PartitionedLoadVsConcurrentCopy", n);
        comparisons.push_back({"PARTITION_AND_LOAD over " + std::to_string(n) + " in-process node(s) / " +
                                   std::to_string(n) + " concurrent PostgreSQL COPY FROM (logged, synchronous_commit on)",
                               {r, "class_per_s"}, {r, "raw_per_s"}, n == 3 ? 0.5 : 0});
    }
    const std::string single = run("BM_PartitionedLoadVsSinglePartition", 3);
    comparisons.push_back({"PARTITION_AND_LOAD over 3 in-process nodes / the single-partition load of the whole file",
                           {single, "class_per_s"}, {single, "raw_per_s"}, 0});
    const std::string procs = "BM_ProcessesVsConcurrentCopy/iterations:3/real_time";
    comparisons.push_back({"PARTITION_AND_LOAD over 3 kvtinstd processes / 3 concurrent PostgreSQL COPY FROM (logged, "
                           "synchronous_commit on)",
                           {procs, "class_per_s"}, {procs, "raw_per_s"}, 0.5});
    sqlusSetCoordinatorDriver(&countingDriver);
    return zqtest::runWithRatios(argc, argv, comparisons);
}
