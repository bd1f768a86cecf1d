// The configuration library's reload of the session's caches: cfgica's code
// 60 in local mode on an instance whose directories hold 10,000 entries
// (4,000 nodes, 4,000 databases, 2,000 DCS entries), beside reading the
// same directory files with the directory store's scanDirectory. The
// reload does its other loads as well (instances, registry, configuration,
// data sources, protocols); the ratio of the two rates, in directory
// entries per second, is printed at the end.
//
//   build/release/bench/bench_cfg_reload
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgica.h"
#include "dirstore.h"

namespace {

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

constexpr int kNodes = 4000;
constexpr int kDatabases = 4000;
constexpr int kDcsEntries = 2000;
constexpr int kEntries = kNodes + kDatabases + kDcsEntries;

int must(int rc, const char* what) {
    if (rc < 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

// The entry the class library wrote for one record, as the store holds it.
DirEntry storedTemplate(const std::string& path, DirectoryKind kind) {
    std::vector<DirEntry> entries;
    must(kvt::inst::scanDirectory(path, kind, entries), "scanDirectory");
    if (entries.size() != 1) std::abort();
    return entries.front();
}

// Writes `count` copies of the file's one entry, each under a name of its own.
void fill(const std::string& path, DirectoryKind kind, const char* prefix, int count) {
    const DirEntry model = storedTemplate(path, kind);
    std::vector<DirEntry> entries;
    for (int i = 0; i < count; ++i) {
        DirEntry entry = model;
        entry.set(kvt::inst::keyField(kind), prefix + std::to_string(i));
        entries.push_back(entry);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kvt::inst::formatDirectory(entries);
}

// The three directories, made from one entry catalogued through cfgica each.
void makeDirectories(const kvt::inst::InstanceLayout& layout) {
    run(60);
    cfgNode node;
    node.setName("N0");
    node.setTCPIPInfo("db.example", "50000", 0);
    run(9, &node);
    cfgDB database;
    database.setName("A0");
    database.setDbname("DB0");
    database.setType('1');
    database.setNodename("N0");
    run(8, &database);
    cfgDCS dcs;
    dcs.setName("DB0");
    dcs.setTdb("HOSTDB");
    run(88, &dcs);
    fill(layout.nodeDirectory(), DirectoryKind::Node, "N", kNodes);
    fill(layout.databaseDirectory(), DirectoryKind::Database, "A", kDatabases);
    fill(layout.dcsDirectory(), DirectoryKind::Dcs, "D", kDcsEntries);
}

void BM_ReloadThroughCode60(benchmark::State& state) {
    zqtest::KvtTestInstall install(1, {}, {});
    // The data sources and the user's CLI settings of the benchmark's own.
    const zqtest::ScratchFolder settings{"cfgreloadbench"};
    setenv("ODBCSYSINI", settings.folder("odbc").c_str(), 1);
    setenv("ODBCINI", settings.file("odbc/user.odbc.ini").c_str(), 1);
    setenv("KVT_USER_CLI_INI", settings.file("user.kvtcli.ini").c_str(), 1);
    cfgSysInst descriptor;
    run(0, &descriptor);
    run(64);
    const kvt::inst::InstanceLayout& layout = install.layout();
    makeDirectories(layout);
    size_t scanned = 0;
    zqtest::alternateRounds(
        state, kEntries, [&] { run(60); },
        [&] {
            std::vector<DirEntry> entries;
            scanned = 0;
            for (const auto& [path, kind] : {std::pair{layout.databaseDirectory(), DirectoryKind::Database},
                                             std::pair{layout.dcsDirectory(), DirectoryKind::Dcs},
                                             std::pair{layout.nodeDirectory(), DirectoryKind::Node},
                                             std::pair{layout.adminNodeDirectory(), DirectoryKind::AdminNode}}) {
                kvt::inst::scanDirectory(path, kind, entries);  // the administration nodes' is missing
                scanned += entries.size();
            }
        });
    if (scanned != static_cast<size_t>(kEntries)) {
        std::fprintf(stderr, "scanDirectory read %zu entries\n", scanned);
        std::abort();
    }
    run(1);
    for (const char* name : {"ODBCSYSINI", "ODBCINI", "KVT_USER_CLI_INI"}) unsetenv(name);
}

BENCHMARK(BM_ReloadThroughCode60)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"code 60 on 10,000 directory entries against scanDirectory of the same files, entries",
          {"BM_ReloadThroughCode60/iterations:10/real_time", "class_per_s"},
          {"BM_ReloadThroughCode60/iterations:10/real_time", "raw_per_s"}}});
}
