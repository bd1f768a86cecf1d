// A partition-only load of a 1,000,000-row kvtgen DEL file (10,000,000 with
// --size large) over three in-process nodes through the coordinator (the
// catalog step, the pre-partitioning, partitioning and partition-file
// sub-agents, their data sockets, three synced partition files), beside a
// single-threaded reference partitioner written here: the file read, each
// line's key field (the INTEGER) as its 4 big-endian bytes through zlib's
// crc32, the line appended to one of three files by the table's map, each
// file fdatasync'ed at the end. Alternating rounds; MB/s of both and the
// ratio (goal: 0.3).
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "benchpartload.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "loopbackports.h"
#include "programrun.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusPartInfo.h"
#include "sqlzkrcb.h"
#include "targetpaths.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

int64_t g_rows = 1000000;
constexpr int kNodes = 3;
constexpr const char* kSchema = "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_partitiononly: %s\n", why.c_str());
    std::exit(2);
}

// Three in-process nodes of a partitioned instance with SALES over all
// three, and a partition-only load of a file issued on node 0 through the
// coordinator's entry.
struct Nodes {
    Nodes() {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        for (int n = 0; n < kNodes; ++n) {
            if (harness.openCode(n) != 0) die("a node did not open");
            harness.krcb(n).instanceType = SQLZ_INSTANCE_PARTITIONED;
            harness.application(n).catalogNode = 0;
        }
        if (harness.servePartitions() != 0) die("the nodes are not served");
        for (const char* text : {"CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')",
                                 "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) "
                                 "IN SALESTS PARTITIONING KEY (C1, C2)"})
            harness.run(
                [&](sqle_agent_privatecb*) {
                    sqlca ca{};
                    if (kvtCatalogExecute(harness.database(0).catalog, "KVTOWNER", text, &ca) != 0) die(text);
                },
                0);
    }
    // The load's sqlca; the map it used into `map`.
    sqlca load(const std::string& file, std::vector<int16_t>* map) {
        return zqbench::coordinatorLoad(harness, "SALES", file, SQLUS_LOAD_MODE_PARTITION_ONLY, map);
    }

    KVT_DATAUTIL_HOOKS hooks{};
    zqtest::KvtTestInstall install{kNodes, {}, {}};
    zqtest::ScratchFolder scratch{"partonlybench"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), kNodes};
};

struct Input {
    std::unique_ptr<Nodes> nodes;
    std::string file;
    uint64_t bytes = 0;
    std::vector<int16_t> map;
};

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Input& input() {
    static Input in = [] {
        Input i;
        i.nodes = std::make_unique<Nodes>();
        const std::string schema = i.nodes->scratch.write("sales.sql", kSchema);
        const std::string stem = i.nodes->scratch.file("data");
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(i.nodes->scratch, "kvtgen", std::chrono::minutes(30))
                                           .run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "3", "--rows",
                                                 std::to_string(g_rows), "--format", "del", "--csv-subset", "--out",
                                                 stem},
                                                {});
        if (gen.status != 0) die("kvtgen: " + gen.err);
        i.file = stem + ".del";
        i.bytes = std::filesystem::file_size(i.file);
        return i;
    }();
    return in;
}

void writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w <= 0) std::abort();
        data += w;
        n -= size_t(w);
    }
}

// The load through the coordinator: its seconds.
double systemRound() {
    Input& in = input();
    const auto start = std::chrono::steady_clock::now();
    const sqlca ca = in.nodes->load(in.file, &in.map);
    const double took = seconds(start);
    if (ca.sqlcode != 0) die("the load failed with " + std::to_string(ca.sqlcode));
    return took;
}

// The reference partitioner: its seconds.
double referenceRound() {
    Input& in = input();
    if (in.map.size() < SQLUS_PINFO_MAP_ENTRIES) in.map.assign(SQLUS_PINFO_MAP_ENTRIES, 0);
    const auto start = std::chrono::steady_clock::now();
    int fds[kNodes];
    std::vector<std::string> out(kNodes);
    for (int n = 0; n < kNodes; ++n) {
        const std::string name = in.nodes->scratch.file("ref." + std::to_string(n));
        fds[n] = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fds[n] < 0) std::abort();
    }
    const int fd = open(in.file.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    std::string carry;
    std::vector<char> buffer(1 << 20);
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) {
        carry.append(buffer.data(), size_t(got));
        size_t at = 0;
        for (size_t end; (end = carry.find('\n', at)) != std::string::npos; at = end + 1) {
            const uint32_t v = uint32_t(int32_t(std::strtol(carry.data() + at, nullptr, 10)));
            const uint8_t k[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            const int node = in.map[uint32_t(crc32(0L, k, 4)) & 0xFFF] % kNodes;
            std::string& b = out[size_t(node)];
            b.append(carry, at, end + 1 - at);
            if (b.size() >= (1 << 16)) {
                writeAll(fds[node], b.data(), b.size());
                b.clear();
            }
        }
        carry.erase(0, at);
    }
    close(fd);
    for (int n = 0; n < kNodes; ++n) {
        writeAll(fds[n], out[size_t(n)].data(), out[size_t(n)].size());
        if (fdatasync(fds[n]) != 0) std::abort();
        close(fds[n]);
    }
    return seconds(start);
}

void BM_PartitionOnlyBesideReference(benchmark::State& state) {
    Input& in = input();
    zqtest::alternateMeasuredRounds(state, double(g_rows), systemRound, referenceRound, [] {});
    const double bytesPerRow = double(in.bytes) / double(g_rows);
    state.counters["MB_per_s"] = state.counters["class_per_s"] * bytesPerRow / 1e6;
    state.counters["ref_MB_per_s"] = state.counters["raw_per_s"] * bytesPerRow / 1e6;
}

BENCHMARK(BM_PartitionOnlyBesideReference)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // "--size large": ten million rows.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::strcmp(argv[++i], "large") == 0) g_rows = 10000000;
            continue;
        }
        rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    return zqtest::runWithRatios(
        n, rest.data(),
        {{"partition-only load of a kvtgen DEL file over three in-process nodes beside a single-threaded crc32 "
          "partitioner",
          {"BM_PartitionOnlyBesideReference/iterations:3/real_time", "class_per_s"},
          {"BM_PartitionOnlyBesideReference/iterations:3/real_time", "raw_per_s"},
          0.3}});
}
