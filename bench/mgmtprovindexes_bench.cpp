// The index class's enumeration through the management host (wbemhost:
// the provider loaded as a library, the call under a client identity on a
// recording sink): JQZKVT_Index over 2,000 indexes of 3 columns, about
// three requests per index (its fetch, request 18, the free) and one per
// column, beside one join of SYSCAT.INDEXES and SYSCAT.INDEXCOLUSE fetched
// through unixODBC on the same store, in alternating rounds; indexes per
// second of both and the ratio (goal: at least 0.15 of the join's rate).
// On the store that ZQ_TEST_DB chooses, as the tests do.
//
//   build/release/bench/bench_mgmtprov_indexes
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_mgmtprov_indexes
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

// Fills a catalog with 200 tables of 10 indexes each, then times two ways of reading it back. The
// Fixture constructor creates the objects through the host and only then runs the join once to
// count the indexes. That count, kept in listed, ties the two sides together: each round of either
// side must return exactly as many or the process aborts. It is also the amount of work from which
// the rates are worked out.
constexpr int kTables = 200, kIndexesPerTable = 10, kColumns = 3;

// The table names are parameters because PostgreSQL needs them with their schema, while the SQLite
// leg opens SYSCAT.db itself and uses bare names. The result has one row per index column, at
// least 6,000 for 2,000 indexes of 3 columns, and the order keeps the rows of an index together in
// column sequence.
std::string joinOn(const std::string& indexes, const std::string& uses) {
    return "SELECT I.INDNAME, I.INDSCHEMA, I.TABNAME, I.TABSCHEMA, I.UNIQUERULE, I.COLCOUNT, I.INDEXTYPE, I.PCTFREE, "
           "I.MINPCTUSED, I.REVERSE_SCANS, I.REMARKS, U.COLNAME, U.COLORDER FROM " + indexes + " I JOIN " + uses +
           " U ON U.INDSCHEMA = I.INDSCHEMA AND U.INDNAME = I.INDNAME ORDER BY I.TABNAME, I.INDNAME, U.COLSEQ";
}

struct Fixture {
    zqtest::KvtTestInstall install;
    zqtest::ScratchFolder scratch{"mgmtindexbench"};
    std::unique_ptr<wbemhost::Host> host;
    win::LogonToken me = win::processAccount();
    std::unique_ptr<enumbench::Join> join;
    // Number of indexes that the join found after the set-up; it may be above 2,000 if the catalog
    // holds others.
    long listed = 0;

    // The process id and the store's letter make up the install name, so process 42 on PostgreSQL
    // gets I42P.
    explicit Fixture(zqtest::Backend backend)
        : install(1, {}, {}, "I" + std::to_string(getpid() % 1000000) + (backend == zqtest::Backend::SQLite ? "S" : "P")) {
        zqtest::chooseStoreBackend(backend, scratch);
        setenv("ZQ_REGISTRY_ROOT", scratch.folder("registry").c_str(), 1);
        struct sqlca ca {};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        std::string why;
        // A failure at one step skips the rest, and why stays empty when the database itself was
        // not created.
        if (ca.sqlcode || wbemhost::registerLibrary(MGMTPROV_LIBRARY, false, why) != S_OK ||
            wbemhost::Host::open(MGMTPROV_SCHEMA, host, why) != S_OK) {
            std::fprintf(stderr, "no set-up: sqlcode %d %s\n", ca.sqlcode, why.c_str());
            std::abort();
        }
        const bool postgres = backend == zqtest::Backend::PostgreSQL;
        // The empty strings of the SQLite leg never reach the provider, because put() leaves them
        // out.
        connect(postgres ? zqtest::postgresServer().user : "", postgres ? zqtest::postgresServer().password : "");
        for (int t = 0; t < kTables; ++t) {
            const std::string table = "ADM.T" + std::to_string(t);
            execute("CREATE TABLE " + table + " (A INTEGER, B INTEGER, C INTEGER, D INTEGER, E INTEGER)");
            // Ten different ordered key lists over the five columns; the last has the columns of
            // the first in reverse. The array needs at least kIndexesPerTable entries, or keys[i]
            // reads past its end.
            static const char* const keys[] = {"A, B, C", "B, C, D", "C, D, E", "A, C, E", "B, D, E",
                                               "A, B, D", "A, D, E", "B, C, E", "A, C, D", "C, B, A"};
            // The table number is part of the index name, which keeps names unique within the ADM
            // schema: X0_0 up to X199_9.
            for (int i = 0; i < kIndexesPerTable; ++i)
                execute("CREATE INDEX ADM.X" + std::to_string(t) + "_" + std::to_string(i) + " ON " + table + " (" +
                        keys[i] + ")");
        }
        std::string name = "kvt_" + install.layout().name() + "_sample";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        join = std::make_unique<enumbench::Join>(
            postgres ? enumbench::Join::postgresSelect(name, joinOn("syscat.indexes", "syscat.indexcoluse"))
                     : enumbench::Join::sqliteSelect(install.layout().databaseFolder(0, 1) + "/SYSCAT.db",
                                                     joinOn("INDEXES", "INDEXCOLUSE")));
        // Here tables() yields the number of indexes, not of tables. A result of 2,000 passes the
        // check below and 1,999 aborts.
        listed = join->tables();
        if (listed < kTables * kIndexesPerTable) {
            std::fprintf(stderr, "the join lists %ld indexes\n", listed);
            std::abort();
        }
    }
    kvt::wbem::ComRef<IWbemClassObject> parametersOf(const char16_t* method) {
        kvt::wbem::ComRef<IWbemClassObject> cls, in, out, parameters;
        BSTR name = SysAllocString(u"JQZKVT_Database");
        host->nameSpace()->GetObject(name, 0, nullptr, cls.out(), nullptr);
        SysFreeString(name);
        cls->GetMethod(method, 0, in.out(), out.out());
        in->SpawnInstance(0, parameters.out());
        return parameters;
    }
    static void put(IWbemClassObject* o, const char16_t* property, const std::string& text) {
        // An empty text leaves the property as it was spawned, which is different from setting it
        // to an empty string.
        if (text.empty()) return;
        kvt::wbem::Variant v;
        v.vt = VT_BSTR;
        const std::u16string wide(text.begin(), text.end());
        v.bstrVal = SysAllocString(wide.c_str());
        o->Put(property, 0, &v, 0);
    }
    // Common path of execute() and connect(). The text in what serves only the error message;
    // connect() passes a fixed word, so the credentials are not printed.
    void call(const char16_t* method, IWbemClassObject* parameters, const std::string& what) {
        const wbemhost::CallResult r = host->execMethod(me, u"JQZKVT_Database.Name=\"SAMPLE\"", method, parameters);
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "%s: %ld\n", what.c_str(), long(r.extended.statusCode));
            std::abort();
        }
    }
    void execute(const std::string& text) {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"SQLExecDirect");
        put(parameters.get(), u"Statement", text);
        call(u"SQLExecDirect", parameters.get(), text);
    }
    void connect(const std::string& user, const std::string& password) {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"Connect");
        put(parameters.get(), u"UserName", user);
        put(parameters.get(), u"Password", password);
        call(u"Connect", parameters.get(), "Connect");
    }
    void enumerate() {
        const wbemhost::CallResult r = host->enumInstances(me, u"JQZKVT_Index");
        // The count must match exactly, so an enumeration that stops early cannot pass for a fast
        // one.
        if (r.outcome() != S_OK || long(r.objects.size()) != listed) {
            std::fprintf(stderr, "enumeration: 0x%08X, %zu objects\n", unsigned(r.outcome()), r.objects.size());
            std::abort();
        }
    }
};

void BM_IndexEnumerationAgainstJoin(benchmark::State& state) {
    static Fixture* f = new Fixture(zqtest::testBackend());  // to the end of the process
    auto system = [&] { f->enumerate(); };
    auto baseline = [&] {
        // The same check for the join, so that both sides are known to have delivered the same
        // number of indexes.
        if (f->join->tables() != f->listed) std::abort();
    };
    zqtest::warmUp(std::chrono::milliseconds(500), system, baseline);
    // The rate is based on listed rather than on 2,000, so it stays right when the catalog holds
    // further indexes.
    zqtest::alternateRounds(state, double(f->listed), system, baseline);
}

// The 10 also appears in the run names in main, where the counters are looked up by the full name;
// the two places have to change together.
BENCHMARK(BM_IndexEnumerationAgainstJoin)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const std::string leg = zqtest::backendName(zqtest::testBackend());
    // One run supplies both rates: class_per_s belongs to enumerate() and raw_per_s to the join.
    return zqtest::runWithRatios(
        argc, argv,
        {{"the enumeration of 2,000 JQZKVT_Index instances of 3 columns through the host against one catalog join (" +
              leg + ")",
          {"BM_IndexEnumerationAgainstJoin/iterations:10/real_time", "class_per_s"},
          {"BM_IndexEnumerationAgainstJoin/iterations:10/real_time", "raw_per_s"},
          0.15}});
}
