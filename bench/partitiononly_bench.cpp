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
#include <memory>
#include <string>
#include <vector>

#include "benchpartload.h"
#include "benchratio.h"
#include "sqlusFlagsWord.h"
#include "sqlusPartInfo.h"

namespace {

int64_t g_rows = 1000000;
constexpr int kNodes = 3;
constexpr const char* kSchema = "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";

using zqbench::secondsSince;

// Three in-process nodes with SALES over all three, the generated file,
// its size, and the map the load used.
struct Input {
    Input() {
        nodes.ddl("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')");
        nodes.ddl("CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) "
                  "IN SALESTS PARTITIONING KEY (C1, C2)");
        file = zqbench::generateDel(nodes.scratch(), kSchema, 3, g_rows);
        bytes = std::filesystem::file_size(file);
    }
    zqbench::InProcessNodes nodes{"partonlybench", kNodes, true};
    std::string file;
    uint64_t bytes = 0;
    std::vector<int16_t> map;
};

Input& input() {
    static Input in;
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
    const sqlca ca = zqbench::coordinatorLoad(in.nodes.harness(), "SALES", in.file, SQLUS_LOAD_MODE_PARTITION_ONLY, &in.map);
    const double took = secondsSince(start);
    if (ca.sqlcode != 0) zqbench::die("the load failed with " + std::to_string(ca.sqlcode));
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
        const std::string name = in.nodes.scratch().file("ref." + std::to_string(n));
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
    return secondsSince(start);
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
    g_rows = zqbench::takeSizeOption(&argc, argv, g_rows);
    return zqtest::runWithRatios(
        argc, argv,
        {{"partition-only load of a kvtgen DEL file over three in-process nodes beside a single-threaded crc32 "
          "partitioner",
          {"BM_PartitionOnlyBesideReference/iterations:3/real_time", "class_per_s"},
          {"BM_PartitionOnlyBesideReference/iterations:3/real_time", "raw_per_s"},
          0.3}});
}
