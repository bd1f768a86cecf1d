// The definition statements of 200 tables of 20 columns and 3 indexes each
// (generateObjectDdl on a store database, as a promotion reads SRCSRV's
// catalog) beside one raw ODBC loop that reads the same SYSCAT rows of
// each table (its TABLES row, its COLUMNS rows, its INDEXES rows) with
// prepared statements and bound parameters, in alternating rounds. The
// ratio is printed at the end (goal: at least 0.3).
//
//   build/release/bench/bench_promoteddl                                     (SQLite)
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_promoteddl  (PostgreSQL)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "KvtTestInstall.h"
#include "benchratio.h"
#include "kvtcli_bench.h"
#include "kvtstorebackend.h"
#include "targetpaths.h"
#include "promotecall.h"
#include "sqla.h"
#include "sqle.h"

namespace {

// Builds one store database of small tables with indexes, then times two ways of reading its
// catalog over that connection. One side has generateObjectDdl write every table's statements into
// a reused script buffer, the other runs three prepared queries for each table and fetches the
// rows as text. Both sides share a single Bench object, made at first use, which owns the handles
// and buffers. Its set-up must run in order: back end chosen, database created, tables defined,
// packages bound, raw statements prepared.
constexpr const char* kAlias = "BENCHSRC";
constexpr int kTables = 200;
constexpr int kColumns = 20;

std::string tableName(int t) { return "T" + std::to_string(t); }

struct Bench {
    Bench() {
        install.installBindFiles(KVT_BND_DIR);
        sqlca ca;
        if (sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0 || ca.sqlcode != 0)
            throw std::runtime_error("sqlecrea of the bench database: " + std::to_string(ca.sqlcode));
        const OdbcCalls cli = cliCalls();
        check(cli.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
        check(cli.setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        check(cli.allocHandle(SQL_HANDLE_DBC, env, &dbc));
        // The connect makes it the thread's current connection, the runtime's.
        check(cli.connect(dbc, sqlText(kAlias), SQL_NTS, nullptr, 0, nullptr, 0));
        for (int t = 0; t < kTables; ++t) {
            std::string columns = "ID INTEGER NOT NULL PRIMARY KEY";
            // ID is the first of the 20 columns, so c starts at 1 and adds C1 to C19: odd ones
            // VARCHAR, even ones DECIMAL with a default. The indexes below need C1, C2 and C3 to
            // exist.
            for (int c = 1; c < kColumns; ++c)
                columns += ", C" + std::to_string(c) + (c % 2 ? " VARCHAR(40)" : " DECIMAL(9, 2) WITH DEFAULT 0");
            runStatement(cli, dbc, "CREATE TABLE ADM." + tableName(t) + " (" + columns + ")");
            runStatement(cli, dbc, "CREATE INDEX ADM.X" + std::to_string(t) + "A ON ADM." + tableName(t) + " (C1, C2 DESC)");
            runStatement(cli, dbc, "CREATE UNIQUE INDEX ADM.X" + std::to_string(t) + "B ON ADM." + tableName(t) + " (C3)");
        }
        // Lays out the option list that sqlabndx reads through the cast: two counts, then the
        // entries directly behind them. Both counts must equal the number of entries, here 2.
        const struct {
            uint32_t allocated, used;
            sqla_bind_option option[2];
        } options = {2, 2, {{SQLA_BIND_ISOLATION, 2}, {SQLA_BIND_BLOCKING, 1}}};
        if (sqlabndx("@promote.lst", nullptr, reinterpret_cast<const sqla_bind_options*>(&options), &ca) != 0 ||
            ca.sqlcode < 0)
            throw std::runtime_error("the bind of @promote.lst: " + std::to_string(ca.sqlcode));
        // Comes after the definitions and the bind; the reads that follow on this connection then
        // stay in a transaction until the destructor rolls it back.
        check(cli.setConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
        const OdbcCalls raw = rawCalls();
        for (int q = 0; q < 3; ++q) {
            check(raw.allocHandle(SQL_HANDLE_STMT, dbc, &rawStmt[q]));
            check(raw.prepare(rawStmt[q], sqlText(kRawQueries[q]), SQL_NTS));
            // ODBC keeps the addresses of these buffers and reads them at each execute, so rawRows
            // changes the table by rewriting the member, without binding again. The sizes 30 and
            // 18 are those of schema and table less the terminator.
            check(raw.bindParameter(rawStmt[q], 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, schema, 0, &schemaLength));
            check(raw.bindParameter(rawStmt[q], 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 18, 0, table, 0, &tableLength));
        }
    }
    // Statements go before their connection, and the rollback before the disconnect, which ODBC
    // refuses while a transaction is open. The database is dropped once nothing is connected
    // through these handles.
    ~Bench() {
        const OdbcCalls cli = cliCalls();
        for (SQLHSTMT s : rawStmt) rawCalls().freeHandle(SQL_HANDLE_STMT, s);
        cli.endTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        cli.disconnect(dbc);
        cli.freeHandle(SQL_HANDLE_DBC, dbc);
        cli.freeHandle(SQL_HANDLE_ENV, env);
        sqlca ca;
        sqledrpd_api(kAlias, "", &ca);
        zqtest::forgetStoreBackend();
    }

    // One promotion's statements of every table.
    void generate() {
        satpromote::ProcessedObjectList* processed = satpromote::newProcessedObjectList();
        // Empties the script but keeps its memory, so each round writes from the start and no
        // allocation of the buffer is timed.
        script.length = 0;
        script.data[0] = '\0';
        for (int t = 0; t < kTables; ++t) {
            satpromote::StepCode code;
            sqlca ca = satpromote::cleanSqlca();
            const int rc = satpromote::generateObjectDdl(&processed, kAlias, "SQL08015", "ADM", tableName(t).c_str(), 3,
                                                         &script, code, ca);
            if (rc != 0 && rc != -1)
                throw std::runtime_error("generateObjectDdl: " + std::to_string(rc) + " " + std::string(code.view()));
        }
        satpromote::freeProcessedObjectList(processed);
        benchmark::DoNotOptimize(script.data);
    }
    // The same catalog rows through unixODBC: every column fetched as text.
    void rawRows() {
        const OdbcCalls raw = rawCalls();
        for (int t = 0; t < kTables; ++t) {
            snprintf(table, sizeof table, "%s", tableName(t).c_str());
            tableLength = SQL_NTS;
            for (SQLHSTMT s : rawStmt) {
                check(raw.execute(s));
                // Only SQL_NO_DATA ends the loop, so an error code reaches check instead of
                // passing for the end of the rows.
                for (SQLRETURN rc = raw.fetch(s); rc != SQL_NO_DATA; rc = raw.fetch(s)) {
                    check(rc);
                    // Six is the column count of each query in kRawQueries; change them together.
                    for (SQLUSMALLINT c = 1; c <= 6; ++c) {
                        SQLLEN length = 0;
                        SQLGetData(s, c, SQL_C_CHAR, value, sizeof value, &length);
                    }
                }
                // Closes the cursor so that the statement can be executed for the next table,
                // keeping its plan and bound parameters.
                check(raw.freeStmt(s, SQL_CLOSE));
            }
        }
    }

    static constexpr const char* kRawQueries[3] = {
        "SELECT TABNAME, TABSCHEMA, TBSPACE, INDEX_TBSPACE, TYPE, KEYCOLUMNS FROM SYSCAT.TABLES WHERE TABSCHEMA = ? "
        "AND TABNAME = ?",
        "SELECT COLNAME, TYPENAME, LENGTH, SCALE, \"DEFAULT\", KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = ? AND "
        "TABNAME = ? ORDER BY COLNO",
        "SELECT INDSCHEMA, INDNAME, TABSCHEMA, TABNAME, COLNAMES, UNIQUERULE FROM SYSCAT.INDEXES WHERE TABSCHEMA = ? "
        "AND TABNAME = ?"};
    zqtest::Backend backend = zqtest::testBackend();
    zqtest::KvtTestInstall install{1, {}, {}, "P" + std::to_string(getpid() % 10000000)};
    zqtest::ScratchFolder scratch{"promoteddlbench"};
    // Members initialize in declaration order, so the back end is chosen after scratch exists and
    // before the constructor's body creates the database.
    bool chosen = (zqtest::chooseStoreBackend(backend, scratch), true);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    satpromote::PromoteScript script;
    bool sized = script.create(8u << 20);
    SQLHSTMT rawStmt[3] = {};
    char schema[31] = "ADM";
    char table[19] = {};
    SQLLEN schemaLength = SQL_NTS, tableLength = SQL_NTS;
    char value[2048] = {};
};

// The library may call the benchmark function several times while it settles the iteration count;
// the static keeps the 200 tables from being built again.
Bench& bench() {
    static Bench* b = new Bench();  // lives to the end of the process, then dropped at exit
    static const bool dropped = (std::atexit([] { delete b; }), true);
    (void)dropped;
    return *b;
}

void BM_ObjectDdl(benchmark::State& state) {
    Bench& b = bench();
    zqtest::alternateRounds(state, kTables, [&] { b.generate(); }, [&] { b.rawRows(); });
}

BENCHMARK(BM_ObjectDdl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The name carries no suffix because the benchmark is registered without arguments, fixed
    // iterations or real time.
    return zqtest::runWithRatios(
        argc, argv, {{"Object statements", {"BM_ObjectDdl", "class_per_s"}, {"BM_ObjectDdl", "raw_per_s"}, 0.3}});
}
