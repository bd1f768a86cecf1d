// The cost of libkvtcli.so over the driver manager: a prepared insert and a
// prepared select by key through the library's calls, beside the same calls
// of unixODBC itself, on an SQLite file (each path its own connection and
// tables), in alternating rounds. Inserts commit once per round; SQLite does
// not wait for the disk on commit, so that the library's share shows. The
// ratios of the rates are printed at the end (goal: at least 0.95).
//
//   build/release/bench/bench_kvtcli
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdlib>
#include <string>

#include "TestDataSources.h"
#include "benchratio.h"
#include "kvtcli_bench.h"

namespace {

constexpr int kRows = 1000;

// One path's connection with its prepared insert and select, on tables of
// its own: "ins_<name>" filled by the rounds, "sel" read by key.
class Path {
public:
    Path(const OdbcCalls& calls, const std::string& dataSource, const std::string& name) : c_(calls), table_("ins_" + name) {
        check(c_.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
        check(c_.setEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        check(c_.allocHandle(SQL_HANDLE_DBC, env_, &dbc_));
        check(c_.connect(dbc_, sqlText(dataSource), SQL_NTS, nullptr, 0, nullptr, 0));
        exec("PRAGMA synchronous = OFF");  // the layer is measured, not the disk
        exec("CREATE TABLE IF NOT EXISTS " + table_ + " (k INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))");
        check(c_.setConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
        insert_ = prepared("INSERT INTO " + table_ + " (k, v) VALUES (?, ?)");
        check(c_.bindParameter(insert_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key_, 0, nullptr));
        check(c_.bindParameter(insert_, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, value_, sizeof value_,
                               &valueLength_));
        select_ = prepared("SELECT v FROM sel WHERE k = ?");
        check(c_.bindParameter(select_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key_, 0, nullptr));
        check(c_.bindCol(select_, 1, SQL_C_CHAR, read_, sizeof read_, &readLength_));
    }
    ~Path() {
        c_.freeHandle(SQL_HANDLE_STMT, insert_);
        c_.freeHandle(SQL_HANDLE_STMT, select_);
        c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        c_.disconnect(dbc_);
        c_.freeHandle(SQL_HANDLE_DBC, dbc_);
        c_.freeHandle(SQL_HANDLE_ENV, env_);
    }

    void insertRows() {
        for (key_ = 0; key_ < kRows; ++key_) check(c_.execute(insert_));
        check(c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
    }
    void selectRows() {
        for (key_ = 0; key_ < kRows; ++key_) {
            check(c_.execute(select_));
            check(c_.fetch(select_));
            check(c_.freeStmt(select_, SQL_CLOSE));
        }
        check(c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
    }
    void emptyTable() {
        exec("DELETE FROM " + table_);
        check(c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
    }

private:
    void exec(const std::string& sql) { runStatement(c_, dbc_, sql); }
    SQLHSTMT prepared(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        check(c_.allocHandle(SQL_HANDLE_STMT, dbc_, &stmt));
        check(c_.prepare(stmt, sqlText(sql), SQL_NTS));
        return stmt;
    }

    OdbcCalls c_;
    std::string table_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT insert_ = SQL_NULL_HSTMT, select_ = SQL_NULL_HSTMT;
    SQLINTEGER key_ = 0;
    char value_[41] = "a value of some twenty characters";
    SQLLEN valueLength_ = SQL_NTS;
    char read_[41] = {};
    SQLLEN readLength_ = 0;
};

// One SQLite file in the ODBC folder (removed at exit) with the selected
// rows, and both paths on it.
struct Fixture {
    Fixture() {
        zqtest::addDataSource(dataSource,
                              {{"Driver", zqtest::kSqliteDriver}, {"Database", zqtest::odbcFolder() + "/kvtclibench.db"}});
        std::vector<std::string> fill = {"CREATE TABLE sel (k INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))", "BEGIN"};
        for (int k = 0; k < kRows; ++k)
            fill.push_back("INSERT INTO sel VALUES (" + std::to_string(k) + ", 'value number " + std::to_string(k) + "')");
        fill.push_back("COMMIT");
        zqtest::runStatements(dataSource, "", "", fill);
    }
    const std::string dataSource = "KVTCLIBENCH";
};

struct Paths {
    Fixture fixture;
    Path cli{cliCalls(), fixture.dataSource, "cli"};
    Path raw{rawCalls(), fixture.dataSource, "raw"};
};

Paths& paths() {
    static Paths* p = new Paths();  // lives to the end of the process
    return *p;
}

void BM_PreparedInsert(benchmark::State& state) {
    Paths& p = paths();
    zqtest::alternateRounds(
        state, kRows, [&] { p.cli.insertRows(); }, [&] { p.raw.insertRows(); },
        [&] {
            p.cli.emptyTable();
            p.raw.emptyTable();
        });
}

void BM_SelectByKey(benchmark::State& state) {
    Paths& p = paths();
    zqtest::alternateRounds(state, kRows, [&] { p.cli.selectRows(); }, [&] { p.raw.selectRows(); });
}

BENCHMARK(BM_PreparedInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectByKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"Prepared insert", {"BM_PreparedInsert", "class_per_s"}, {"BM_PreparedInsert", "raw_per_s"}},
                                  {"Select by key", {"BM_SelectByKey", "class_per_s"}, {"BM_SelectByKey", "raw_per_s"}}});
}
