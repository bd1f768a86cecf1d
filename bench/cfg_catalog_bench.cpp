// The configuration library's database directory: 1,000 entries changed
// through cfgica's code 72 in local mode (each an uncatalogue of the
// current entry and a catalogue of its replacement, with the session's
// cache kept in step), beside the same replacement entries added to the
// directory file with the store's addEntry. Before each round the directory
// holds the 1,000 current entries, catalogued and cached; each iteration
// runs both rounds, in alternating order. The ratio of the two rates is
// printed at the end.
//
//   build/release/bench/bench_cfg_catalog
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "benchratio.h"
#include "cfgica.h"
#include "dirstore.h"

namespace {

constexpr int kEntries = 1000;

cfgDB databaseEntry(const std::string& alias) {
    cfgDB entry;
    entry.setName(alias.c_str());
    entry.setDbname(alias.c_str());
    entry.setType('1');
    entry.setNodename("NODE1");
    entry.setComment("an entry of the benchmark");
    return entry;
}

// The directory store's form of the same entry.
kvt::inst::DirEntry storeEntry(const cfgDB& entry) {
    return {{"alias", entry.name}, {"database", entry.dbname}, {"comment", entry.comment},
            {"node", entry.nodename}, {"type", std::string(1, entry.type)}};
}

int must(int rc, const char* what) {
    if (rc < 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

void BM_CatalogThroughCode72(benchmark::State& state) {
    zqtest::KvtTestInstall install(1, {}, {});
    cfgSysInst descriptor;
    run(0, &descriptor);
    run(64);
    std::vector<cfgDB> current, replacement;
    for (int i = 0; i < kEntries; ++i) {
        current.push_back(databaseEntry("OLD" + std::to_string(i)));
        replacement.push_back(databaseEntry("NEW" + std::to_string(i)));
    }
    const std::string directory = install.layout().databaseDirectory();
    // The directory and the cache hold the current entries only.
    auto prepare = [&] {
        run(85);
        run(73);
        for (cfgDB& entry : current) run(8, &entry);
    };
    prepare();
    zqtest::alternateRounds(
        state, kEntries,
        [&] {
            for (int i = 0; i < kEntries; ++i) {
                cfgChgDB change{&current[i], replacement[i]};
                run(72, &change);
            }
        },
        [&] {
            for (const cfgDB& entry : replacement)
                must(kvt::inst::addEntry(directory, kvt::inst::DirectoryKind::Database, storeEntry(entry)), "addEntry");
        },
        prepare);
    run(1);
}

BENCHMARK(BM_CatalogThroughCode72)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"1,000 database entries changed through code 72 against the same entries added with addEntry, entries",
          {"BM_CatalogThroughCode72/iterations:4/real_time", "class_per_s"},
          {"BM_CatalogThroughCode72/iterations:4/real_time", "raw_per_s"}}});
}
