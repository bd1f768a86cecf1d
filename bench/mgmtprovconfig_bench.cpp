// The management provider's configuration classes and its database list
// through the management host (wbemhost: the provider loaded as a library,
// each call under a client identity on a recording sink): GetObject of
// JQZKVT_DatabaseServerConfig (95 parameters in one kvtCfgGet) and of
// JQZKVT_DatabaseConfig (86 in one sqlfxdb), and the enumeration of 1,000
// directory entries, beside the same engine calls made directly, in
// alternating rounds; the ratios (goal: at least 0.25 of the direct calls'
// rate).
//
//   build/release/bench/bench_mgmtprov_config
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KvtTestInstall.h"
#include "WbemHost.h"
#include "cfgfile.h"
#include "peeraccount.h"
#include "benchratio.h"
#include "kvtstorebackend.h"
#include "sqle.h"
#include "sqlf.h"
#include "targetpaths.h"

namespace {

// The directory's size once set up: the entry for SAMPLE itself and 999 aliases, A1 to A999.
constexpr int kEntries = 1000;
// An upper limit on the items of the direct request, which ends earlier if the parameter list runs
// out first.
constexpr int kManagerParameters = 95;
constexpr int kDatabaseParameters = 86;

// One set-up shared by the three benchmarks. The install comes first because the server's object
// path is built from its layout's name.
struct Fixture {
    // The process id, cut to seven digits, keeps the instance name at eight characters or fewer
    // and apart from that of a run beside this one.
    zqtest::KvtTestInstall install{1, {}, {}, "B" + std::to_string(getpid() % 10000000)};
    zqtest::ScratchFolder scratch{"mgmtconfigbench"};
    std::unique_ptr<wbemhost::Host> host;
    win::LogonToken me = win::processAccount();
    std::u16string serverPath, databasePath;

    Fixture() {
        // The store and the registry root are chosen before the first engine call, so that the
        // database is created in the scratch folder's set-up.
        zqtest::chooseStoreBackend(zqtest::Backend::SQLite, scratch);
        setenv("ZQ_REGISTRY_ROOT", scratch.folder("registry").c_str(), 1);
        struct sqlca ca {};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        // Counting starts at 1 because creating SAMPLE accounts for the first entry: 1 + 999 =
        // 1,000, the count that scanDirectly insists on. The first error ends the loop with its
        // sqlcode still in ca for the test below.
        for (int i = 1; i < kEntries && ca.sqlcode == 0; ++i) {
            const std::string alias = "A" + std::to_string(i);
            sqlecadb_api("SAMPLE", alias.c_str(), SQLE_INDIRECT, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        }
        std::string why;
        // The tests run left to right and stop at the first failure, so a non-zero sqlcode is
        // printed with an empty reason, and the host is opened only after the library has been
        // registered.
        if (ca.sqlcode || wbemhost::registerLibrary(MGMTPROV_LIBRARY, false, why) != S_OK ||
            wbemhost::Host::open(MGMTPROV_SCHEMA, host, why) != S_OK) {
            std::fprintf(stderr, "no set-up: sqlcode %d %s\n", ca.sqlcode, why.c_str());
            std::abort();
        }
        const std::string name = install.layout().name();
        // Widened character by character, which is right for an ASCII name only.
        serverPath = u"JQZKVT_DatabaseServerConfig.Name=\"" + std::u16string(name.begin(), name.end()) + u"\"";
        databasePath = u"JQZKVT_DatabaseConfig.Name=\"SAMPLE\"";
    }
};

Fixture& fixture() {
    // Built by whichever benchmark runs first, before its warm-up, so the set-up stays out of the
    // measured rounds. It is never deleted, so no destructor runs at exit.
    static Fixture* f = new Fixture;  // to the end of the process
    return *f;
}

// Ends the run unless the call succeeded with exactly the expected number of objects; a call that
// failed early would otherwise pass for a fast one.
void expectObjects(const wbemhost::CallResult& r, size_t count) {
    if (r.outcome() != S_OK || r.objects.size() != count) {
        std::fprintf(stderr, "call failed: 0x%08X, %zu objects\n", unsigned(r.outcome()), r.objects.size());
        std::abort();
    }
}

// The direct calls: every parameter's value in its own buffer, one call.
void readManagerDirectly() {
    // Static, so that the allocation is paid once and not in each round. The 64-bit elements keep
    // every slot aligned for numbers, and one slot is 40 * 8 = 320 bytes.
    static std::vector<uint64_t> values(kManagerParameters * 40);
    const auto params = kvt::inst::paramsOf(kvt::inst::ConfigScope::DatabaseManager);
    std::vector<kvtCfgItem> items;
    // Write-only parameters are passed over without counting towards the limit.
    for (size_t i = 0; i < params.size() && items.size() < size_t(kManagerParameters); ++i)
        if (params[i]->access != kvt::inst::ParamAccess::WRITEONLY)
            items.push_back({params[i]->token, reinterpret_cast<char*>(&values[i * 40]), 0});
    // The request only points at the items, so the vector must stay unchanged until the call
    // returns.
    kvtCfgRequest request{int32_t(items.size()), items.data(), 10, nullptr};
    struct sqlca ca {};
    if (kvtCfgGet(SQLE_API_VERSION, &request, &ca) != 0 || ca.sqlcode) std::abort();
}

void readDatabaseDirectly() {
    // Laid out as in readManagerDirectly, with slots of 320 bytes that are reused from round to
    // round.
    static std::vector<uint64_t> values(kDatabaseParameters * 40);
    const auto params = kvt::inst::paramsOf(kvt::inst::ConfigScope::Database);
    std::vector<sqlfupd> items;
    // The same selection for the database scope; here the token is narrowed to the 16 bits that
    // sqlfupd holds.
    for (size_t i = 0; i < params.size() && items.size() < size_t(kDatabaseParameters); ++i)
        if (params[i]->access != kvt::inst::ParamAccess::WRITEONLY)
            items.push_back({uint16_t(params[i]->token), reinterpret_cast<char*>(&values[i * 40])});
    struct sqlca ca {};
    if (sqlfxdb("SAMPLE", uint16_t(items.size()), items.data(), &ca) != 0 || ca.sqlcode) std::abort();
}

// Opens a scan, which yields a handle and the number of entries, fetches one entry per step and
// closes the handle again, so rounds don't pile up open scans.
void scanDirectly() {
    uint16_t handle = 0, count = 0;
    struct sqlca ca {};
    sqledosd_dx(nullptr, &handle, 8, &count, &ca);
    // The host's side is held to the same 1,000, so both sides are known to cover equal work.
    if (ca.sqlcode || count != kEntries) std::abort();
    for (uint16_t i = 0; i < count; ++i) {
        sqledinfo_dx* entry = nullptr;
        sqledgne_dx(handle, &entry, &ca);
        // Keeps the fetched pointer in use as far as the optimiser can tell.
        benchmark::DoNotOptimize(entry);
    }
    sqledcls_dx(handle, &ca);
}

void BM_ServerConfigAgainstKvtCfgGet(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] { expectObjects(f.host->getObject(f.me, f.serverPath), 1); };
    auto baseline = [] { readManagerDirectly(); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    // One object counts as one unit of work, since each side makes a single call per round.
    zqtest::alternateRounds(state, 1, system, baseline);
}

void BM_DatabaseConfigAgainstSqlfxdb(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] { expectObjects(f.host->getObject(f.me, f.databasePath), 1); };
    auto baseline = [] { readDatabaseDirectly(); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, 1, system, baseline);
}

void BM_DatabaseListAgainstScan(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] { expectObjects(f.host->enumInstances(f.me, u"JQZKVT_Database"), kEntries); };
    auto baseline = [] { scanDirectly(); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    // The unit here is the directory entry: one enumeration or one scan counts as 1,000.
    zqtest::alternateRounds(state, kEntries, system, baseline);
}

// The fixed iteration count and the real-time option become part of the benchmark's name, as in
// "/iterations:200/real_time". The names in main must change together with them.
BENCHMARK(BM_ServerConfigAgainstKvtCfgGet)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_DatabaseConfigAgainstSqlfxdb)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_DatabaseListAgainstScan)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"GetObject of JQZKVT_DatabaseServerConfig through the host against kvtCfgGet of its parameters",
          {"BM_ServerConfigAgainstKvtCfgGet/iterations:200/real_time", "class_per_s"},
          {"BM_ServerConfigAgainstKvtCfgGet/iterations:200/real_time", "raw_per_s"},
          0.25},
         {"GetObject of JQZKVT_DatabaseConfig through the host against sqlfxdb of its parameters",
          {"BM_DatabaseConfigAgainstSqlfxdb/iterations:200/real_time", "class_per_s"},
          {"BM_DatabaseConfigAgainstSqlfxdb/iterations:200/real_time", "raw_per_s"},
          0.25},
         {"the enumeration of 1,000 JQZKVT_Database instances through the host against the directory scan",
          {"BM_DatabaseListAgainstScan/iterations:20/real_time", "class_per_s"},
          {"BM_DatabaseListAgainstScan/iterations:20/real_time", "raw_per_s"},
          0.25}});
}
