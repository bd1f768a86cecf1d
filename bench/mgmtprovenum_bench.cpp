// The table class's enumeration through the management host (wbemhost:
// the provider loaded as a library, the call under a client identity on a
// recording sink): JQZKVT_Table over 1,000 tables of 10 columns, one
// request 22, 1,000 fetches and 1,000 requests 23, beside one join of
// SYSCAT.TABLES and SYSCAT.COLUMNS fetched through unixODBC on the same
// store, in alternating rounds; tables per second of both and the ratio
// (goal: at least 0.2 of the join's rate). On the store that ZQ_TEST_DB
// chooses, as the tests do.
//
//   build/release/bench/bench_mgmtprov_enum
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_mgmtprov_enum
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "KvtTestInstall.h"
#include "WbemHost.h"
#include "benchratio.h"
#include "kvtstorebackend.h"
#include "mgmtprovenumjoin.h"
#include "oleauto.h"
#include "peeraccount.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

// Together these give 10,000 rows for the join to fetch, ten for each created table.
constexpr int kTables = 1000, kColumns = 10;

// Creates the tables through the provider itself, then opens the join on the same store and takes
// its count as the number both sides must reach.
struct Fixture {
    zqtest::KvtTestInstall install;
    zqtest::ScratchFolder scratch{"mgmtenumbench"};
    std::unique_ptr<wbemhost::Host> host;
    win::LogonToken me = win::processAccount();
    std::unique_ptr<enumbench::Join> join;
    // The tables the join found at set-up. It can exceed kTables, as the catalog may list others
    // that the join's type filter lets through.
    long listed = 0;

    // The last letter of the instance name tells the stores apart. With at most six digits of the
    // process id between the letters, the name has eight characters at most.
    explicit Fixture(zqtest::Backend backend)
        : install(1, {}, {}, "E" + std::to_string(getpid() % 1000000) + (backend == zqtest::Backend::SQLite ? "S" : "P")) {
        // Must come before the database is created, which goes to the store chosen here.
        zqtest::chooseStoreBackend(backend, scratch);
        setenv("ZQ_REGISTRY_ROOT", scratch.folder("registry").c_str(), 1);
        struct sqlca ca {};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        std::string why;
        if (ca.sqlcode || wbemhost::registerLibrary(MGMTPROV_LIBRARY, false, why) != S_OK ||
            wbemhost::Host::open(MGMTPROV_SCHEMA, host, why) != S_OK) {
            std::fprintf(stderr, "no set-up: sqlcode %d %s\n", ca.sqlcode, why.c_str());
            std::abort();
        }
        const bool postgres = backend == zqtest::Backend::PostgreSQL;
        // Both stay empty on SQLite, and connect then leaves the two properties unset.
        const std::string user = postgres ? zqtest::postgresServer().user : "";
        const std::string password = postgres ? zqtest::postgresServer().password : "";
        std::vector<std::string> creates;
        for (int t = 0; t < kTables; ++t) {
            std::string text = "CREATE TABLE ADM.T" + std::to_string(t) + " (";
            // For t = 0 the finished text is CREATE TABLE ADM.T0 (C0 INTEGER, C1 INTEGER, and so
            // on to C9 INTEGER); only the first column goes without a leading comma.
            for (int c = 0; c < kColumns; ++c) text += (c ? ", C" : "C") + std::to_string(c) + " INTEGER";
            creates.push_back(text + ")");
        }
        // Comes before the first execute, whose statements run on the connection opened here.
        connect(user, password);
        for (const std::string& text : creates) execute(text);
        // The PostgreSQL database name in lower case: an install named E1234P gives
        // kvt_e1234p_sample. The cast to unsigned char matters because tolower is undefined for
        // negative values.
        std::string name = "kvt_" + install.layout().name() + "_sample";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        join = std::make_unique<enumbench::Join>(
            postgres ? enumbench::Join::postgres(name)
                     : enumbench::Join::sqlite(install.layout().databaseFolder(0, 1) + "/SYSCAT.db"));
        listed = join->tables();
        // Fewer than 1,000 means that created tables are missing from the catalog; more is
        // accepted.
        if (listed < kTables) {
            std::fprintf(stderr, "the join lists %ld tables\n", listed);
            std::abort();
        }
    }
    // Builds an empty set of input parameters: the class is fetched from the namespace, the
    // method's input signature is taken from it, and an instance of that signature is spawned for
    // the caller to fill.
    kvt::wbem::ComRef<IWbemClassObject> parametersOf(const char16_t* method) {
        kvt::wbem::ComRef<IWbemClassObject> cls, in, out, parameters;
        BSTR name = SysAllocString(u"JQZKVT_Database");
        host->nameSpace()->GetObject(name, 0, nullptr, cls.out(), nullptr);
        SysFreeString(name);
        cls->GetMethod(method, 0, in.out(), out.out());
        in->SpawnInstance(0, parameters.out());
        return parameters;
    }
    // A statement through the provider's connection (the store's DDL).
    void execute(const std::string& text) {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"SQLExecDirect");
        kvt::wbem::Variant v;
        v.vt = VT_BSTR;
        const std::u16string wide(text.begin(), text.end());
        v.bstrVal = SysAllocString(wide.c_str());
        parameters->Put(u"Statement", 0, &v, 0);
        const wbemhost::CallResult r =
            host->execMethod(me, u"JQZKVT_Database.Name=\"SAMPLE\"", u"SQLExecDirect", parameters.get());
        // Two results count: the outcome of the call, and the status code in the extended status,
        // which is the one printed. Any non-zero code ends the run, even if the outcome is S_OK.
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "%s: %ld\n", text.c_str(), long(r.extended.statusCode));
            std::abort();
        }
    }
    void connect(const std::string& user, const std::string& password) {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"Connect");
        auto put = [&](const char16_t* property, const std::string& text) {
            // An empty value is not sent at all, so the method sees the property as unset and not
            // as an empty string.
            if (text.empty()) return;
            kvt::wbem::Variant v;
            v.vt = VT_BSTR;
            const std::u16string wide(text.begin(), text.end());
            v.bstrVal = SysAllocString(wide.c_str());
            parameters->Put(property, 0, &v, 0);
        };
        put(u"UserName", user);
        put(u"Password", password);
        const wbemhost::CallResult r =
            host->execMethod(me, u"JQZKVT_Database.Name=\"SAMPLE\"", u"Connect", parameters.get());
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "no connect: %ld\n", long(r.extended.statusCode));
            std::abort();
        }
    }
    // The system side of the benchmark. The count must equal the join's exactly, so a table
    // created or dropped during the run ends it.
    void enumerate() {
        const wbemhost::CallResult r = host->enumInstances(me, u"JQZKVT_Table");
        if (r.outcome() != S_OK || long(r.objects.size()) != listed) {
            std::fprintf(stderr, "enumeration: 0x%08X, %zu objects\n", unsigned(r.outcome()), r.objects.size());
            std::abort();
        }
    }
};

void BM_TableEnumerationAgainstJoin(benchmark::State& state) {
    // Set up on the first entry, before the warm-up, so creating 1,000 tables is not measured.
    static Fixture* f = new Fixture(zqtest::testBackend());  // to the end of the process
    auto system = [&] { f->enumerate(); };
    auto baseline = [&] {
        if (f->join->tables() != f->listed) std::abort();
    };
    zqtest::warmUp(std::chrono::milliseconds(500), system, baseline);
    // Rates are per listed table, not per kTables, because both sides also handle the other tables
    // the catalog lists.
    zqtest::alternateRounds(state, double(f->listed), system, baseline);
}

// These options end up in the benchmark's name, which main repeats to find the two rates.
BENCHMARK(BM_TableEnumerationAgainstJoin)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Names the store in the printed label, so the results of the two runs can be told apart.
    const std::string leg = zqtest::backendName(zqtest::testBackend());
    return zqtest::runWithRatios(
        argc, argv,
        {{"the enumeration of 1,000 JQZKVT_Table instances through the host against one catalog join (" + leg + ")",
          {"BM_TableEnumerationAgainstJoin/iterations:10/real_time", "class_per_s"},
          {"BM_TableEnumerationAgainstJoin/iterations:10/real_time", "raw_per_s"},
          0.2}});
}
