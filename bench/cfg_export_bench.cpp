// The configuration library's profile export: cfgica's code 47 (kind 3) of
// a session whose caches hold 10,000 remote databases, each at a node of
// its own and with a registered data source, beside one buffered write of
// the same bytes (the new file written whole in one call, synced and
// renamed over the old, as the export replaces a profile). The ratio of the
// two rates, in databases per second, is printed at the end.
//
//   build/release/bench/bench_cfg_export
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgaops.h"
#include "cfgica.h"

namespace {

constexpr int kDatabases = 10000;

int must(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

// The session's caches: node N<i>, database A<i> at it, data source S<i>
// of alias A<i>, registered.
void fillCaches(cfgSession& s) {
    auto* nodes = cfgList<cfgNode>::create();
    auto* databases = cfgList<cfgDB>::create();
    auto* settings = cfgList<cfgCliDsn>::create();
    auto* sources = cfgList<cfgODBC>::create();
    for (int i = 0; i < kDatabases; ++i) {
        const std::string n = std::to_string(i);
        cfgNode* node = nodes->append();
        node->setName(("N" + n).c_str());
        node->setTCPIPInfo(("db" + n + ".example").c_str(), "50000", 0);
        cfgDB* db = databases->append();
        db->setName(("A" + n).c_str());
        db->setDbname(("DB" + n).c_str());
        db->setNodename(("N" + n).c_str());
        db->setType('1');
        cfgCliDsn* dsn = settings->append();
        dsn->setName(("S" + n).c_str());
        dsn->addParm("DBALIAS", ("A" + n).c_str());
        dsn->addParm("CURRENTSCHEMA", "APP");
        sources->append()->setName(("S" + n).c_str());
    }
    s.nodeDirList = nodes;
    s.dbDirList = databases;
    s.systemCliList = settings;
    s.systemOdbcList = sources;
    s.dcsList = cfgList<cfgDCS>::create();
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The baseline: the same bytes in one write to a new file, synced and
// renamed over the old one.
void writeOnce(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0)
        std::abort();
    close(fd);
    if (rename(temporary.c_str(), path.c_str()) != 0) std::abort();
}

void BM_ExportThroughCode47(benchmark::State& state) {
    zqtest::KvtTestInstall install(1, {}, {});
    const zqtest::ScratchFolder folder{"cfgexportbench"};
    cfgSysInst descriptor;
    run(0, &descriptor);
    run(65);
    fillCaches(*cfga::currentSession());
    std::string profile = folder.file("export.spf");
    cfgExportRequest request{};
    request.profileName = profile.data();
    request.exportKind = 3;
    run(47, &request);
    const std::string bytes = fileText(profile);
    const std::string baseline = folder.file("baseline.spf");
    zqtest::alternateRounds(
        state, kDatabases, [&] { run(47, &request); }, [&] { writeOnce(baseline, bytes); });
    if (fileText(profile) != bytes) std::abort();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    run(1);
}

BENCHMARK(BM_ExportThroughCode47)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"code 47 of 10,000 databases with their nodes and data sources against one write of the same bytes, databases",
          {"BM_ExportThroughCode47/iterations:10/real_time", "class_per_s"},
          {"BM_ExportThroughCode47/iterations:10/real_time", "raw_per_s"}}});
}
