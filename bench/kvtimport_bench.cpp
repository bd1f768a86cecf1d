// The import utility beside what it saves a caller from writing: 100,000
// rows of a DEL file imported through sqluimpr_api on a CLI connection,
// beside the same prepared INSERT run with the rows' texts already split,
// in one transaction through unixODBC itself, on an SQLite file (each path
// its own table), in alternating rounds. The ratio of the rates is printed
// at the end (goal: at least 0.8).
//
//   build/release/bench/bench_kvtimport
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TestDataSources.h"
#include "benchratio.h"
#include "kvtcli_bench.h"
#include "sqlu.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 4;
constexpr const char* kTable = " (ID INTEGER, NAME VARCHAR(40), AMOUNT DECIMAL(9,2), BORN DATE)";

using Row = std::array<std::string, kColumns>;

Row rowOf(int k) {
    return {std::to_string(k), "name number " + std::to_string(k), std::to_string(k % 1000) + ".25", "2024-01-31"};
}

// A connection of one path with manual commit, on its own table.
class Connection {
public:
    Connection(const OdbcCalls& calls, const std::string& dataSource, const std::string& table) : c_(calls), table_(table) {
        check(c_.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
        check(c_.setEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        check(c_.allocHandle(SQL_HANDLE_DBC, env_, &dbc_));
        check(c_.connect(dbc_, sqlText(dataSource), SQL_NTS, nullptr, 0, nullptr, 0));
        exec("PRAGMA synchronous = OFF");  // the layer is measured, not the disk
        exec("CREATE TABLE IF NOT EXISTS " + table_ + kTable);
        check(c_.setConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    }
    ~Connection() {
        c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        c_.disconnect(dbc_);
        c_.freeHandle(SQL_HANDLE_DBC, dbc_);
        c_.freeHandle(SQL_HANDLE_ENV, env_);
    }
    void emptyTable() {
        exec("DELETE FROM " + table_);
        check(c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
    }

protected:
    void exec(const std::string& sql) { runStatement(c_, dbc_, sql); }

    OdbcCalls c_;
    std::string table_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// The baseline: the rows' texts bound to one prepared INSERT.
class RawInserts : public Connection {
public:
    RawInserts(const std::string& dataSource, const std::vector<Row>& rows)
        : Connection(rawCalls(), dataSource, "imp_raw"), rows_(rows) {
        check(c_.allocHandle(SQL_HANDLE_STMT, dbc_, &insert_));
        check(c_.prepare(insert_, sqlText("INSERT INTO imp_raw VALUES (?, ?, ?, ?)"), SQL_NTS));
        const SQLSMALLINT types[kColumns] = {SQL_INTEGER, SQL_VARCHAR, SQL_DECIMAL, SQL_TYPE_DATE};
        for (int c = 0; c < kColumns; ++c)
            check(c_.bindParameter(insert_, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR, types[c], 40,
                                   c == 2 ? 2 : 0, values_[c], sizeof values_[c], &lengths_[c]));
    }
    ~RawInserts() { c_.freeHandle(SQL_HANDLE_STMT, insert_); }
    void insertRows() {
        for (const Row& row : rows_) {
            for (int c = 0; c < kColumns; ++c) {
                std::memcpy(values_[c], row[c].data(), row[c].size());
                lengths_[c] = static_cast<SQLLEN>(row[c].size());
            }
            check(c_.execute(insert_));
        }
        check(c_.endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
    }

private:
    const std::vector<Row>& rows_;
    SQLHSTMT insert_ = SQL_NULL_HSTMT;
    char values_[kColumns][64] = {};
    SQLLEN lengths_[kColumns] = {};
};

// The import on a connection of the CLI, the thread's current one.
class Import : public Connection {
public:
    Import(const std::string& dataSource, const std::string& file)
        : Connection(cliCalls(), dataSource, "imp_utility"), file_(file) {
        const std::string action = "INSERT INTO imp_utility";
        action_.resize(sizeof(uint16_t) + action.size());
        const uint16_t length = static_cast<uint16_t>(action.size());
        std::memcpy(action_.data(), &length, sizeof length);
        std::memcpy(action_.data() + sizeof length, action.data(), action.size());
    }
    void importRows() {
        sqluimpt_out out{};
        sqlca ca{};
        sqluimpr_api(file_.c_str(), nullptr, nullptr, reinterpret_cast<sqlchar*>(action_.data()), "DEL", nullptr,
                     nullptr, 0, nullptr, &out, nullptr, nullptr, &ca);
        if (ca.sqlcode != 0 || out.rowsInserted != kRows) {
            std::fprintf(stderr, "the import failed: SQLCODE %d, %u rows inserted\n", ca.sqlcode, out.rowsInserted);
            std::abort();
        }
    }

private:
    std::string file_;
    std::string action_;
};

// The data source on an SQLite file in the ODBC folder (removed at exit),
// and the DEL file with the same rows as texts.
struct Fixture {
    Fixture() {
        zqtest::addDataSource(dataSource, {{"Driver", zqtest::kSqliteDriver},
                                           {"Database", zqtest::odbcFolder() + "/kvtimportbench.db"}});
        std::ofstream del(file);
        for (int k = 0; k < kRows; ++k) {
            const Row row = rowOf(k);
            rows.push_back(row);
            del << row[0] << ",\"" << row[1] << "\"," << row[2] << "," << row[3] << "\n";
        }
    }
    const std::string dataSource = "KVTIMPORTBENCH";
    const std::string file = zqtest::odbcFolder() + "/kvtimportbench.del";
    std::vector<Row> rows;
};

struct Paths {
    Fixture fixture;
    Import import{fixture.dataSource, fixture.file};
    RawInserts raw{fixture.dataSource, fixture.rows};
};

Paths& paths() {
    static Paths* p = new Paths();  // lives to the end of the process
    return *p;
}

void BM_ImportDel(benchmark::State& state) {
    Paths& p = paths();
    zqtest::alternateRounds(
        state, kRows, [&] { p.import.importRows(); }, [&] { p.raw.insertRows(); },
        [&] {
            p.import.emptyTable();
            p.raw.emptyTable();
        });
}

BENCHMARK(BM_ImportDel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv, {{"Import of a DEL file", {"BM_ImportDel/iterations:5", "class_per_s"}, {"BM_ImportDel/iterations:5", "raw_per_s"}}});
}
