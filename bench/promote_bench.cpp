// promote (request kind 50) of one apply qualifier of 20 subscription sets
// of 5 members of 10 columns each, on the promotion's fixture servers,
// beside the work that bounds it done through raw unixODBC on the same
// servers: as many connect and disconnect pairs, and as many catalog
// queries of the back end (prepared, executed, fetched to the end), as one
// promotion makes.
// The two alternate in each round; the rate is statements written per
// second, the baseline's the same number of statements' worth of calls. The
// ratio is printed at the end (goal: at least 0.5).
//
//   build/release/bench/bench_promote                                      (SQLite)
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_promote (PostgreSQL)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "PromoteFixtures.h"
#include "PromoteSqlda.h"
#include "TestDataSources.h"
#include "benchratio.h"
#include "kvtcli_bench.h"
#include "kvtstorebackend.h"
#include "promotecall.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

constexpr int kSets = 20;
constexpr int kMembers = 5;
constexpr int kColumns = 10;
constexpr const char* kQualifier = "AQB";

std::string tableName(int set, int member) { return "B" + std::to_string(set) + "_" + std::to_string(member); }

// Runs statements on a server through the CLI, committed.
void runOn(const std::string& alias, const std::vector<std::string>& statements) {
    const OdbcCalls cli = cliCalls();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    check(cli.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    check(cli.setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    check(cli.allocHandle(SQL_HANDLE_DBC, env, &dbc));
    check(cli.connect(dbc, sqlText(alias), SQL_NTS, nullptr, 0, nullptr, 0));
    for (const std::string& sql : statements) runStatement(cli, dbc, sql);
    cli.disconnect(dbc);
    cli.freeHandle(SQL_HANDLE_DBC, dbc);
    cli.freeHandle(SQL_HANDLE_ENV, env);
}

struct Bench {
    Bench() {
        install.installBindFiles(KVT_BND_DIR);
        if (backend == zqtest::Backend::PostgreSQL)
            zqtest::addDataSource("KVTSTORESERVER", zqtest::postgresEntries(zqtest::postgresServer()));
        servers = std::make_unique<zqtest::promote::PromoteServers>(
            zqtest::promote::FixtureSettings{backend, install.layout().name(), scratch.folder("servers"), {}});
        if (std::string why = servers->make({"LOCALDB", "CTLSRV", "SRCSRV", "TGTSRV"}); !why.empty())
            throw std::runtime_error(why);
        seed();
        kvtcliSetLocalDataSource("LOCALDB");
        // One promotion counted: its statements, connects and queries.
        kvtcliRecordStatements(2);
        statements = promoteOnce();
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        for (const auto& r : records) {
            const std::string call = r.call ? r.call : "";
            // Every run of a statement is a query, prepared once or again.
            if (call == "SQLConnect") ++connects;
            else if (call == "SQLExecute" || call == "SQLExecDirect") ++queries;
            else if (call == "SQLPrepare") ++prepares;
        }
        kvtcliRecordStatements(0);
        kvtcliResetRecordedStatements();
        if (statements == 0) throw std::runtime_error("the promotion wrote no statement");
    }

    // The sets of AQB: "S" rows from SRCSRV to TGTSRV, their members'
    // target tables on TGTSRV, their pruning rows on SRCSRV.
    void seed() {
        // The target is a replication server too: its control tables.
        std::vector<std::string> control, target = zqtest::promote::seedStatements("jvbtables.sql", ""), source;
        for (int s = 0; s < kSets; ++s) {
            const std::string set = "'BSET" + std::to_string(s) + "'";
            control.push_back("INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQB', " + set +
                              ", 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, "
                              "NULL, NULL, 30, 0, '0201')");
            for (int m = 0; m < kMembers; ++m) {
                const std::string table = tableName(s, m);
                control.push_back("INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES ('AQB', " + set + ", 'S', 'ADM', '" + table +
                                  "', 0, 'TGT', '" + table + "', 'Y', 'Y', 8, NULL)");
                std::string columns;
                for (int c = 0; c < kColumns; ++c) {
                    control.push_back("INSERT INTO JVB.JQZSNAP_SUBS_COLS VALUES ('AQB', " + set + ", 'S', 'TGT', '" +
                                      table + "', 'A', 'C" + std::to_string(c) + "', '" + (c == 0 ? "Y" : "N") + "', " +
                                      std::to_string(c + 1) + ", 'C" + std::to_string(c) + "')");
                    columns += (c ? ", C" : "C") + std::to_string(c) + (c == 0 ? " INTEGER NOT NULL" : " VARCHAR(20)");
                }
                target.push_back("CREATE TABLE TGT." + table + " (" + columns + ", PRIMARY KEY (C0))");
                source.push_back("INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('TGTSRV', 'TGT', '" + table +
                                 "', NULL, NULL, 'ADM', '" + table + "', 0, 'AQB', " + set + ", 'CTLSRV', 8, 'CTLSRV')");
            }
        }
        runOn("CTLSRV", control);
        runOn("TGTSRV", target);
        runOn("SRCSRV", source);
    }

    // One promotion: the statements it wrote.
    int promoteOnce() {
        satpromotetest::PromoteSqlda da;
        da.withOutputs(400000, 400000).integer(1, 50).text(2, "CTLSRV").text(7, kQualifier).integer(16, 1).text(17, "V1").text(22, "");
        sqlca ca{};
        promote(nullptr, nullptr, da.da(), &ca);
        if (da.result() != 0)
            throw std::runtime_error("promote: " + std::to_string(da.result()) + " " + da.stepCode() + " SQL" +
                                     std::to_string(ca.sqlcode) + " " + std::string(ca.sqlerrmc, ca.sqlerrml));
        int count = 0;
        for (int n = 1; n <= 4; ++n) {
            const std::string script = da.lobText(17 + n);
            for (size_t at = script.find(";\n"); at != std::string::npos; at = script.find(";\n", at + 1)) ++count;
        }
        return count;
    }

    // The same number of connects (to the three servers in turn) and
    // catalog queries through unixODBC.
    void baseline() {
        const OdbcCalls raw = rawCalls();
        static const char* const servers[] = {"CTLSRV", "TGTSRV", "SRCSRV"};
        const int perConnect = connects ? (queries + connects - 1) / connects : queries;
        int ran = 0;
        for (int c = 0; c < connects; ++c) {
            SQLHDBC dbc = SQL_NULL_HDBC;
            check(raw.allocHandle(SQL_HANDLE_DBC, env, &dbc));
            // The store's log-on, which the driver alone does not take from the data source.
            SQLCHAR* user = logOn.user.empty() ? nullptr : sqlText(logOn.user);
            SQLCHAR* password = logOn.user.empty() ? nullptr : sqlText(logOn.password);
            check(raw.connect(dbc, sqlText(servers[c % 3]), SQL_NTS, user, SQL_NTS, password, SQL_NTS));
            for (int q = 0; q < perConnect && ran < queries; ++q, ++ran) {
                SQLHSTMT stmt = SQL_NULL_HSTMT;
                check(raw.allocHandle(SQL_HANDLE_STMT, dbc, &stmt));
                check(raw.prepare(stmt, sqlText(catalogQuery), SQL_NTS));
                check(raw.execute(stmt));
                while (raw.fetch(stmt) == SQL_SUCCESS) {
                }
                raw.freeHandle(SQL_HANDLE_STMT, stmt);
            }
            raw.endTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            raw.disconnect(dbc);
            raw.freeHandle(SQL_HANDLE_DBC, dbc);
        }
    }

    zqtest::Backend backend = zqtest::testBackend();
    zqtest::KvtTestInstall install{1, {}, {}, "P" + std::to_string(getpid() % 10000000)};
    zqtest::ScratchFolder scratch{"promotebench"};
    bool chosen = (zqtest::chooseStoreBackend(backend, scratch), true);
    std::unique_ptr<zqtest::promote::PromoteServers> servers;
    SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        check(rawCalls().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e));
        check(rawCalls().setEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        return e;
    }();
    int statements = 0, connects = 0, queries = 0, prepares = 0;
    // The back end's own catalog, which the driver reads without the store.
    struct LogOn {
        std::string user, password;
    } logOn = backend == zqtest::Backend::PostgreSQL
                  ? LogOn{zqtest::postgresServer().user, zqtest::postgresServer().password}
                  : LogOn{};
    std::string catalogQuery = backend == zqtest::Backend::PostgreSQL
                                   ? "SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname <> 'pg_catalog'"
                                   : "SELECT name FROM sqlite_master";
};

Bench& bench() {
    static Bench* b = new Bench();  // lives to the end of the process, then dropped at exit
    static const bool dropped = (std::atexit([] { delete b; }), true);
    (void)dropped;
    return *b;
}

void BM_PromoteKind50(benchmark::State& state) {
    Bench& b = bench();
    state.counters["connects"] = b.connects;
    state.counters["queries"] = b.queries;
    state.counters["prepares"] = b.prepares;
    zqtest::alternateRounds(state, b.statements, [&] { b.promoteOnce(); }, [&] { b.baseline(); });
}

BENCHMARK(BM_PromoteKind50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"Promotion of 20 sets", {"BM_PromoteKind50", "class_per_s"},
                                   {"BM_PromoteKind50", "raw_per_s"}, 0.5}});
}
