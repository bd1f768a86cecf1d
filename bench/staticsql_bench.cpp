// The static-SQL runtime beside a raw SQLFetch loop: 100,000 rows through a
// static cursor of a bound package (OPEN, FETCH into an INTEGER and a
// NUL-terminated text, CLOSE) and the same query through unixODBC's own
// calls, prepared once, bound columns, on the same store database and the
// same connection, in alternating rounds. The ratio is printed at the end
// (goal: at least 0.7).
//
//   build/release/bench/bench_staticsql                                     (SQLite)
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_staticsql  (PostgreSQL)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "KvtTestInstall.h"
#include "benchratio.h"
#include "kvtcli_bench.h"
#include "kvtrecord.h"
#include "kvtstorebackend.h"
#include "sqla.h"
#include "sqle.h"

namespace {

constexpr const char* kAlias = "BENCHDB";
// Has to stay a multiple of 500: the load inserts full blocks of 500, and both read loops throw
// unless they count exactly this many rows.
constexpr int kRows = 100000;

// Turns each entry of sqlarecords.def into a constant holding a field's offset and width, so
// bindModule can fill the two records without offsets written by hand. The record and meaning
// arguments are dropped.
#define KVT_FIELD(field, record, offset, width, meaning) constexpr kvtRecordField BENCH_##field = {offset, width};
#include "sqlarecords.def"
#undef KVT_FIELD

// Fills the whole field: a shorter value is padded with blanks, a longer one cut at the width, and
// no NUL is written. The value is taken by copy because it is resized here.
void putFixed(uint8_t* record, kvtRecordField f, std::string value) {
    value.resize(f.width, ' ');
    std::memcpy(record + f.offset, value.data(), f.width);
}

struct Bench {
    Bench() {
        sqlca ca;
        if (sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0 || ca.sqlcode != 0)
            throw std::runtime_error("sqlecrea_api of the bench database: " + std::to_string(ca.sqlcode));
        const OdbcCalls cli = cliCalls();
        check(cli.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
        check(cli.setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        check(cli.allocHandle(SQL_HANDLE_DBC, env, &dbc));
        // The connect makes it the thread's current connection, the runtime's.
        check(cli.connect(dbc, sqlText(kAlias), SQL_NTS, nullptr, 0, nullptr, 0));
        runStatement(cli, dbc, "CREATE TABLE ADM.R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        // One transaction spans all 200 INSERT statements (100,000 rows in blocks of 500) instead
        // of a commit after each; automatic commit returns once they are committed.
        check(cli.setConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
        for (int k = 0; k < kRows; k += 500) {
            std::string values;
            // For k = 500 the text runs from (500, 'row name 500') to (999, 'row name 999'), with
            // a comma before every tuple but the first.
            for (int i = k; i < k + 500; ++i)
                values += (i > k ? ", (" : "(") + std::to_string(i) + ", 'row name " + std::to_string(i) + "')";
            runStatement(cli, dbc, "INSERT INTO ADM.R VALUES " + values);
        }
        check(cli.endTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
        check(cli.setConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0));
        bindModule();
        // The raw loop: unixODBC's calls on the same connection and query.
        const OdbcCalls raw = rawCalls();
        // Prepared and bound once for all rounds. The driver keeps the addresses of rawId, rawName
        // and rawLength, so this object must stay in place while the statement lives.
        check(raw.allocHandle(SQL_HANDLE_STMT, dbc, &rawStmt));
        check(raw.prepare(rawStmt, sqlText(kQuery), SQL_NTS));
        check(raw.bindCol(rawStmt, 1, SQL_C_SLONG, &rawId, 0, nullptr));
        check(raw.bindCol(rawStmt, 2, SQL_C_CHAR, rawName, sizeof rawName, &rawLength));
    }
    ~Bench() {
        const OdbcCalls cli = cliCalls();
        // The statement goes before its connection, and the connection before the database is
        // dropped. The members install and scratch are destroyed only after this body, so they
        // still exist during the drop.
        rawCalls().freeHandle(SQL_HANDLE_STMT, rawStmt);
        cli.disconnect(dbc);
        cli.freeHandle(SQL_HANDLE_DBC, dbc);
        cli.freeHandle(SQL_HANDLE_ENV, env);
        sqlca ca;
        sqledrpd_api(kAlias, "", &ca);
        zqtest::forgetStoreBackend();
    }

    // The module's package, bound from a bind file of the installation.
    void bindModule() {
        const std::string bnd = install.install() + "/bnd";
        std::filesystem::create_directories(bnd);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before sqlabndx reads it.
        std::ofstream(bnd + "/benchmod.bnd") << "KVTBND 1\nPACKAGE NULLID BENCHMOD\nTOKEN BENCH001\nSECTION 1 CURSOR\n"
                                             << kQuery << "\nEND\n";
        sqlca ca;
        if (sqlabndx("benchmod.bnd", nullptr, nullptr, &ca) != 0 || ca.sqlcode != 0)
            throw std::runtime_error("the bind of the bench module: " + std::to_string(ca.sqlcode));
        kvtPut16(module, sizeof module, BENCH_mod_length, SQLA_MODULE_RECORD_SIZE);
        // Package, token and collection repeat what the bind file above declares; change them in
        // both places together.
        putFixed(module, BENCH_mod_release, "KVT001");
        putFixed(module, BENCH_mod_package, "BENCHMOD");
        putFixed(module, BENCH_mod_token, "BENCH001");
        putFixed(module, BENCH_mod_options, "");
        kvtPut16(module, sizeof module, BENCH_mod_collection_length, 8);
        putFixed(module, BENCH_mod_collection, "NULLID");
        putFixed(runtime, BENCH_rt_eyecatcher, "SQLARTIN");
        kvtPut16(runtime, sizeof runtime, BENCH_rt_wide_size, 2);
        putFixed(runtime, BENCH_rt_reserved, "");
    }

    // Runs one runtime call on section 1, the cursor's section in the bind file. A nonzero output
    // is both the flag to set up the two host variables and the list handed to sqlacall; OPEN and
    // CLOSE pass 0. The outcome is left in the member ca, which the caller reads afterwards.
    void call(uint16_t kind, uint16_t output) {
        sqlastrt(module, runtime, &ca);
        if (output) {
            sqlaaloc(SQLA_OUTPUT_LIST, 2, 1, nullptr);
            sqlasetdata(SQLA_OUTPUT_LIST, 0, 2, outputs, nullptr, nullptr);
        }
        sqlacall(kind, 1, 0, output, nullptr);
        sqlastop(nullptr);
    }
    void staticRows() {
        call(SQLA_OPEN, 0);
        if (ca.sqlcode != 0) throw std::runtime_error("OPEN: " + std::to_string(ca.sqlcode));
        int rows = 0;
        // A full pass makes 100,001 FETCH calls: the last returns 100, the end of the rows, and
        // any other nonzero code also ends the loop but then throws.
        for (call(SQLA_FETCH, SQLA_OUTPUT_LIST); ca.sqlcode == 0; call(SQLA_FETCH, SQLA_OUTPUT_LIST)) ++rows;
        if (ca.sqlcode != 100 || rows != kRows) throw std::runtime_error("FETCH: " + std::to_string(ca.sqlcode));
        call(SQLA_CLOSE, 0);
    }
    void rawRows() {
        const OdbcCalls raw = rawCalls();
        check(raw.execute(rawStmt));
        int rows = 0;
        for (SQLRETURN rc = raw.fetch(rawStmt); rc != SQL_NO_DATA; rc = raw.fetch(rawStmt)) {
            check(rc);
            ++rows;
        }
        if (rows != kRows) throw std::runtime_error("raw rows: " + std::to_string(rows));
        // Closes the cursor but keeps the prepared statement and its bound columns, so the next
        // round can execute it again.
        check(raw.freeStmt(rawStmt, SQL_CLOSE));
    }

    // Used by both the bind file and the raw prepare, so the two paths run the same text.
    static constexpr const char* kQuery = "SELECT ID, NAME FROM ADM.R";
    zqtest::Backend backend = zqtest::testBackend();
    zqtest::KvtTestInstall install{1, {}, {}, "B" + std::to_string(getpid() % 10000000)};
    zqtest::ScratchFolder scratch{"staticsqlbench"};
    // Members initialise in declaration order, so the back end is chosen after install and scratch
    // exist and before the constructor body creates the database. The comma expression only gives
    // that call a place in this order.
    bool chosen = (zqtest::chooseStoreBackend(backend, scratch), true);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    uint8_t module[SQLA_MODULE_RECORD_SIZE] = {};
    uint8_t runtime[SQLA_RUNTIME_RECORD_SIZE] = {};
    sqlca ca{};
    int32_t id = 0;
    // Forty characters of the VARCHAR(40) column plus the terminating NUL.
    char name[41] = {};
    sqla_host_var outputs[2] = {{&id, nullptr, SQLA_TYPE_INTEGER, 4}, {name, nullptr, SQLA_TYPE_CSTRING, sizeof name}};
    SQLHSTMT rawStmt = SQL_NULL_HSTMT;
    SQLINTEGER rawId = 0;
    char rawName[41] = {};
    SQLLEN rawLength = 0;
};

Bench& bench() {
    static Bench* b = new Bench();  // lives to the end of the process, then dropped at exit
    static const bool dropped = (std::atexit([] { delete b; }), true);
    (void)dropped;
    return *b;
}

void BM_FetchRows(benchmark::State& state) {
    Bench& b = bench();
    zqtest::alternateRounds(state, kRows, [&] { b.staticRows(); }, [&] { b.rawRows(); });
}

// With no Iterations or UseRealTime the reported name stays plain BM_FetchRows, which is the name
// main uses to find the two rates.
BENCHMARK(BM_FetchRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv, {{"Static cursor fetch", {"BM_FetchRows", "class_per_s"}, {"BM_FetchRows", "raw_per_s"}, 0.7}});
}
