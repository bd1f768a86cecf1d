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
#include "cfgdirectories.h"

namespace {

using cfgbench::run;
using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

constexpr int kNodes = 4000;
constexpr int kDatabases = 4000;
constexpr int kDcsEntries = 2000;
constexpr int kEntries = kNodes + kDatabases + kDcsEntries;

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
    cfgbench::makeDirectories(layout, kNodes, kDatabases, kDcsEntries);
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
