// A query of 100,000 rows through the command line: clp_api with a result
// sqlca, the rows formatted by the back end kvtbp (through the product CLI)
// and shown through a put-string callback that counts their bytes; beside
// the same SELECT fetched and formatted with raw unixODBC calls in this
// process. Both run on an SQLite data source "SAMPLE".
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "TestDataSources.h"
#include "benchratio.h"
#include "clpbplink.h"
#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace {

constexpr int kRows = 100000;
const char* const kQuery = "SELECT a, b FROM clprows ORDER BY a";

std::atomic<size_t> g_bytes{0};
void countBytes(const char* text) { g_bytes += std::strlen(text); }

// The data source and its table, made once.
const zqtest::ScratchFolder& database() {
    static const zqtest::ScratchFolder folder("clprowsdb");
    static const bool made = [] {
        zqtest::odbcFolder();
        zqtest::addDataSource("SAMPLE", {{"Driver", zqtest::kSqliteDriver}, {"Database", folder.file("rows.db")}});
        zqtest::runStatements("SAMPLE", "", "",
                              {"CREATE TABLE clprows (a INT, b VARCHAR(20))",
                               "INSERT INTO clprows WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                               "WHERE x < " + std::to_string(kRows) + ") SELECT x, 'row ' || x FROM n"});
        return true;
    }();
    (void)made;
    return folder;
}

int clp(const std::string& statement, sqlca& result) {
    std::string program = "clp", word = statement;
    std::vector<char*> argv{program.data(), word.data()};
    return clp_api(static_cast<int>(argv.size()), argv.data(), &result, 0, 0);
}

void BM_ClpRows(benchmark::State& state) {
    database();
    const zqtest::ScratchFolder scratch("clprows");
    const zqtest::KvtTestInstall install(1, {KVTBP_PROGRAM}, {});
    setenv("KVTBP_IDLE_LIMIT", "600", 1);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    install.writeCommandWindowFile({{pid, pid}});
    clpResetForTests();
    sqloputenv2(SQLO_ENV_COMMAND_WINDOW_PID, std::to_string(pid).c_str());
    clp_set_putstr_callback(countBytes);
    sqlca result{};
    if (clp("CONNECT TO sample", result) != 0 || result.sqlcode != 0) {
        state.SkipWithError("no connection");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        g_bytes = 0;
        if (clp(kQuery, result) != 0 || result.sqlcode != 0) {
            state.SkipWithError("the query failed");
            break;
        }
        bytes = g_bytes;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    clp("CONNECT RESET", result);
    const int32_t backEnd = clp_bp_pid.load();
    clp("TERMINATE", result);
    if (backEnd > 0) kill(backEnd, SIGTERM);
    sqloputenv2(SQLO_ENV_COMMAND_WINDOW_PID, nullptr);
    clpResetForTests();
}

// The same rows through the driver manager, each value read as text and
// padded into a line as the back end does.
void BM_RawOdbcRows(benchmark::State& state) {
    database();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SAMPLE")), SQL_NTS, nullptr, 0,
                                  nullptr, 0))) {
        state.SkipWithError("no connection");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        std::string line;
        char value[256];
        bytes = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            line.clear();
            for (SQLUSMALLINT i = 1; i <= columns; ++i) {
                SQLLEN indicator = 0;
                SQLGetData(stmt, i, SQL_C_CHAR, value, sizeof value, &indicator);
                std::string cell = indicator == SQL_NULL_DATA ? "-" : value;
                if (cell.size() < 20) cell.append(20 - cell.size(), ' ');
                line += (i > 1 ? " " : "") + cell;
            }
            line += "\r\n";
            bytes += line.size();
            benchmark::DoNotOptimize(line.data());
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

BENCHMARK(BM_ClpRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOdbcRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv, {{"100,000 rows through the command line against raw unixODBC, rows", {"BM_ClpRows"},
                      {"BM_RawOdbcRows"}}});
}
