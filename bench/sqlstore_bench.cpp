// The SQL store's executor and statement path beside the back end itself,
// on a store database that sqlecrea_api made in a test instance: CREATE
// TABLE + DROP TABLE through libkvtcli.so (the executor: classifier,
// parser, back-end DDL and SYSCAT rows in one transaction) beside the same
// back-end DDL through unixODBC on the same database, and a prepared
// single-row SELECT by key through libkvtcli.so beside unixODBC, in
// alternating rounds. The ratios are printed at the end (goals: DDL at
// least 0.3, SELECT at least 0.9).
//
//   build/release/bench/bench_sqlstore                                     (SQLite)
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_sqlstore  (PostgreSQL)
#include <benchmark/benchmark.h>

#include <odbcinst.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "KvtTestInstall.h"
#include "benchratio.h"
#include "kvtcli_bench.h"
#include "kvtstorebackend.h"
#include "sqle.h"

namespace {

constexpr const char* kAlias = "BENCHDB";
constexpr int kTables = 10;
constexpr int kRows = 1000;

std::string entryOf(const std::string& key) {
    char value[4096] = {};
    SQLGetPrivateProfileString(kAlias, key.c_str(), "", value, sizeof value, "odbc.ini");
    return value;
}

// One path's connection, with automatic commit, and its prepared select.
class Path {
public:
    // `schema`: how the path names schema ADM in its statements.
    Path(const OdbcCalls& calls, const std::string& user, const std::string& password, std::string schema,
         const std::string& prefix)
        : c_(calls), schema_(std::move(schema)), prefix_(prefix) {
        check(c_.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
        check(c_.setEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        check(c_.allocHandle(SQL_HANDLE_DBC, env_, &dbc_));
        check(c_.connect(dbc_, sqlText(kAlias), SQL_NTS, user.empty() ? nullptr : sqlText(user), SQL_NTS,
                         password.empty() ? nullptr : sqlText(password), SQL_NTS));
    }
    ~Path() {
        if (select_ != SQL_NULL_HSTMT) c_.freeHandle(SQL_HANDLE_STMT, select_);
        c_.disconnect(dbc_);
        c_.freeHandle(SQL_HANDLE_DBC, dbc_);
        c_.freeHandle(SQL_HANDLE_ENV, env_);
    }
    void exec(const std::string& sql) { runStatement(c_, dbc_, sql); }

    void prepareSelect() {
        check(c_.allocHandle(SQL_HANDLE_STMT, dbc_, &select_));
        check(c_.prepare(select_, sqlText("SELECT NAME FROM " + schema_ + ".S WHERE ID = ?"), SQL_NTS));
        check(c_.bindParameter(select_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key_, 0, nullptr));
        check(c_.bindCol(select_, 1, SQL_C_CHAR, read_, sizeof read_, &readLength_));
    }
    void createAndDropTables() {
        for (int i = 0; i < kTables; ++i) {
            const std::string table = schema_ + "." + prefix_ + std::to_string(i);
            exec("CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
            exec("DROP TABLE " + table);
        }
    }
    void selectRows() {
        for (key_ = 0; key_ < kRows; ++key_) {
            check(c_.execute(select_));
            check(c_.fetch(select_));
            check(c_.freeStmt(select_, SQL_CLOSE));
        }
    }

private:
    OdbcCalls c_;
    std::string schema_, prefix_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT select_ = SQL_NULL_HSTMT;
    SQLINTEGER key_ = 0;
    char read_[41] = {};
    SQLLEN readLength_ = 0;
};

// The instance, its store database with table ADM.S of kRows rows, and the
// two paths on it. unixODBC reaches the same database through the same
// data source (it reads none of the store's own entries): on SQLite with
// the schema's file attached as the store attaches it.
struct Bench {
    Bench() {
        sqlca ca;
        if (sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0 || ca.sqlcode != 0)
            throw std::runtime_error("sqlecrea_api of the bench database: " + std::to_string(ca.sqlcode));
        cli.emplace(cliCalls(), "", "", "ADM", "K");
        cli->exec("CREATE TABLE ADM.S (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        for (int k = 0; k < kRows; k += 100) {
            std::string values;
            for (int i = k; i < k + 100; ++i) values += (i > k ? ", (" : "(") + std::to_string(i) + ", 'value " + std::to_string(i) + "')";
            cli->exec("INSERT INTO ADM.S VALUES " + values);
        }
        const bool sqlite = backend == zqtest::Backend::SQLite;
        const zqtest::PostgresServer server = sqlite ? zqtest::PostgresServer{} : zqtest::postgresServer();
        raw.emplace(rawCalls(), server.user, server.password, sqlite ? "\"ADM\"" : "adm", "B");
        if (sqlite) raw->exec("ATTACH DATABASE '" + entryOf("KvtSchemaFolder") + "/ADM.db' AS \"ADM\"");
        cli->prepareSelect();
        raw->prepareSelect();
    }
    ~Bench() {
        cli.reset();
        raw.reset();
        sqlca ca;
        sqledrpd_api(kAlias, "", &ca);
        zqtest::forgetStoreBackend();
    }
    zqtest::Backend backend = zqtest::testBackend();
    zqtest::KvtTestInstall install{1, {}, {}, "B" + std::to_string(getpid() % 10000000)};
    zqtest::ScratchFolder scratch{"sqlstorebench"};
    bool chosen = (zqtest::chooseStoreBackend(backend, scratch), true);
    std::optional<Path> cli, raw;
};

Bench& bench() {
    static Bench* b = new Bench();  // lives to the end of the process, then dropped at exit
    static const bool dropped = (std::atexit([] { delete b; }), true);
    (void)dropped;
    return *b;
}

void BM_CreateDropTable(benchmark::State& state) {
    Bench& b = bench();
    zqtest::alternateRounds(state, 2 * kTables, [&] { b.cli->createAndDropTables(); }, [&] { b.raw->createAndDropTables(); });
}

void BM_SelectByKey(benchmark::State& state) {
    Bench& b = bench();
    zqtest::alternateRounds(state, kRows, [&] { b.cli->selectRows(); }, [&] { b.raw->selectRows(); });
}

BENCHMARK(BM_CreateDropTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectByKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"CREATE + DROP TABLE", {"BM_CreateDropTable", "class_per_s"}, {"BM_CreateDropTable", "raw_per_s"}, 0.3},
         {"Select by key", {"BM_SelectByKey", "class_per_s"}, {"BM_SelectByKey", "raw_per_s"}, 0.9}});
}
