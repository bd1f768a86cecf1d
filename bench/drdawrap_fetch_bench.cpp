// The DRDA wrapper's value transfer beside the CLI itself, on an SQLite
// file (and on the PostgreSQL server of scripts/pg when ZQ_PG_* is set), in
// alternating rounds:
// - a 1,000,000-row table of two INTEGER columns fetched through
//   DRDA_Query's block fetch and row conversion, against SQLFetchScroll with
//   the same row-array size into arrays of its own (goal: at least 0.8);
//   `sqlite3 -csv` (`psql` COPY ... TO STDOUT) printing the same rows is
//   timed once beside them;
// - a query with one value prepared again and again, the value written as a
//   literal against the value bound as a parameter (prepares per second);
// - a 1 MiB text read through the wrapper's 10240-byte LOB pieces against one
//   SQLGetData of the whole value.
//
//   build/release/bench/bench_drdawrap_fetch
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "TestDataSources.h"
#include "benchratio.h"
#include "drdavalues.h"
#include "drdawrap.h"
#include "sqlqgengine.h"

namespace {

// The row count fixes both the filled table and the checks: each fetch must deliver exactly this
// many rows. It is also the work per round from which the rates are computed.
constexpr int kRows = 1000000;
constexpr int kPrepares = 1000;
constexpr int kLobBytes = 1 << 20;
constexpr int kLobReads = 50;
// As a signed 32-bit int this is -2147221503, the result wrapperRows expects from fetch_row once
// the rows are used up.
constexpr int kEndOfData = static_cast<int>(0x80040001u);

// Aborts in every build type, unlike assert, so a failed call can't end up as a fast but
// meaningless timing.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_drdawrap_fetch: %s failed\n", what);
        std::abort();
    }
}

// ODBC declares its text arguments as non-const. The pointer is good only as long as the string: a
// temporary built from a literal lives to the end of the full call expression, which is enough for
// SQLExecDirect.
SQLCHAR* sqlText(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

void addOption(Catalog_Info& info, const char* name, const std::string& value) {
    info.add_option(name, static_cast<int>(std::strlen(name)), value.data(), static_cast<int>(value.size()), 0, "");
}

// A run-time value list over buffers of its own.
struct Values {
    // Both containers are deques because appending to a deque leaves references to its elements
    // valid. The returned column can therefore be kept and changed while more columns are added,
    // which a vector would not allow.
    sqlri_rcol& add(uint16_t kind, int16_t length, int room) {
        buffers.emplace_back(static_cast<size_t>(room), '\0');
        columns.emplace_back();
        sqlri_rcol& c = columns.back();
        std::memcpy(c.eye, SQLRI_RCOL_EYE, 4);
        c.value.type = kind;
        c.value.length = length;
        c.value.codepage = 1208;
        c.value.data = buffers.back().data();
        c.buffer_length = room;
        return c;
    }
    // Rebuilds the pointer array from the present columns, so it has to run after the last add.
    // The result points into this object, which must outlive any query described by it.
    sqlri_rcollist* list() {
        pointers.clear();
        for (sqlri_rcol& c : columns) pointers.push_back(&c);
        std::memcpy(l.eye, SQLRI_RCOLLIST_EYE, 4);
        l.count = static_cast<int32_t>(pointers.size());
        l.columns = pointers.data();
        return &l;
    }
    std::deque<sqlri_rcol> columns;
    std::deque<std::vector<char>> buffers;
    std::vector<sqlri_rcol*> pointers;
    sqlri_rcollist l{};
};

// One query of the wrapper over its records.
struct WrapperQuery {
    // The lists are taken here, so the columns must be complete before construction. Only pointers
    // are handed on: a value written into an input buffer later is seen through the same
    // description, which prepares relies on.
    WrapperQuery(sqlqg_drda_connection* connection, const char* sql, Values& inputs, Values& outputs, bool again) {
        description.statement = sql;
        // A query without inputs gets a null list rather than a list of zero columns.
        description.input = inputs.columns.empty() ? nullptr : inputs.list();
        description.output = outputs.list();
        description.blocking = 1;
        info.flags = again ? SQLRI_QUERY_PREPARE_AGAIN : 0;
        description.info = &info;
        int rc = 0;
        runtime = new (&rc) Runtime_Operation(&rc, &description);
        Remote_Query* made = nullptr;
        check(connection->create_remote_query(runtime, &made) == 0, "the wrapper's query");
        query = static_cast<DRDA_Query*>(made);
    }
    // The query is deleted before the runtime operation it was created from. The description and
    // info records are members, so they are still there while both destructors run.
    ~WrapperQuery() {
        delete query;
        delete runtime;
    }
    sqlri_rquery description{};
    sqlri_rqinfo info{};
    Runtime_Operation* runtime = nullptr;
    DRDA_Query* query = nullptr;
};

// The data source with its rows (an SQLite file; the PostgreSQL server of
// scripts/pg when ZQ_PG_* is set), the wrapper's connection to it, and a
// connection of the CLI for the baselines.
struct Fixture {
    // The steps build on each other: register the data source, fill its tables, create the
    // wrapper's server, user mapping and connection, then open the CLI connection. Any failing
    // check aborts the process.
    explicit Fixture(bool postgres) : postgres(postgres) {
        std::vector<std::string> fill;
        if (postgres) {
            const zqtest::PostgresServer pg = zqtest::postgresServer();
            dataSource = "DRDAFETCHPG";
            user = pg.user;
            password = pg.password;
            zqtest::addDataSource(dataSource, zqtest::postgresEntries(pg));
            client = "PGPASSWORD='" + pg.password + "' /usr/bin/psql -h " + pg.host + " -p " + pg.port + " -U " + pg.user +
                     " -d " + pg.database + " -c 'COPY (SELECT A, B FROM BIG) TO STDOUT' > /dev/null";
            // The server keeps its tables between runs, so old ones are dropped first. The SQLite
            // branch gets the same effect by deleting its file.
            fill = {"DROP TABLE IF EXISTS BIG", "DROP TABLE IF EXISTS SMALL", "DROP TABLE IF EXISTS LOBT",
                    "CREATE TABLE BIG (A INTEGER, B INTEGER)",
                    "INSERT INTO BIG SELECT g, g * 2 FROM generate_series(1, " + std::to_string(kRows) + ") g",
                    "CREATE TABLE SMALL (A INTEGER PRIMARY KEY)", "INSERT INTO SMALL SELECT A FROM BIG WHERE A <= 1000",
                    "CREATE TABLE LOBT (T TEXT)", "INSERT INTO LOBT SELECT repeat('x', " + std::to_string(kLobBytes) + ")"};
        } else {
            const std::string file = zqtest::odbcFolder() + "/drdafetchbench.db";
            // The result is ignored because on a first run there is no file to delete. A file left
            // in place would make the CREATE TABLE statements below fail.
            std::remove(file.c_str());
            dataSource = "DRDAFETCHBENCH";
            zqtest::addDataSource(dataSource, {{"Driver", zqtest::kSqliteDriver}, {"Database", file}});
            client = "/usr/bin/sqlite3 -csv " + file + " 'SELECT A, B FROM BIG' > /dev/null";
            // The recursion stops adding once x reaches kRows, so A runs from 1 to 1,000,000
            // without gaps. For the text, zeroblob makes 524,288 zero bytes, hex turns each into
            // two '0' characters, and replace yields 1,048,576 times 'x'.
            fill = {"CREATE TABLE BIG (A INTEGER, B INTEGER)",
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kRows) +
                        ") INSERT INTO BIG SELECT x, x * 2 FROM c",
                    "CREATE TABLE SMALL (A INTEGER PRIMARY KEY)", "INSERT INTO SMALL SELECT A FROM BIG WHERE A <= 1000",
                    "CREATE TABLE LOBT (T TEXT)",
                    "INSERT INTO LOBT SELECT replace(hex(zeroblob(" + std::to_string(kLobBytes / 2) + ")), '0', 'x')"};
        }
        zqtest::runStatements(dataSource, user, password, fill);
        wrapper = static_cast<sqlqg_drda_wrapper*>(FencedWrapper_Hook());
        int rc = 0;
        server = static_cast<sqlqg_drda_server*>(wrapper->create_server(postgres ? "SRVPG" : "SRV", &rc));
        Server_Info info(&rc);
        const std::string type = "KVT/LINUX", version = "9.7.0";
        info.copy_set_valid_and_terminate(type.data(), static_cast<int>(type.size()), info.server_type);
        info.copy_set_valid_and_terminate(version.data(), static_cast<int>(version.size()), info.server_version);
        // This option ties the wrapper's server to the data source registered above, the same one
        // SQLConnect opens below, so both sides read the same tables.
        addOption(info, "DBNAME", dataSource);
        check(server->initialize_server(&info) == 0, "the server");
        mapping = static_cast<sqlqg_drda_user*>(server->create_remote_user("BENCH", &rc));
        User_Info userInfo(&rc);
        addOption(userInfo, "REMOTE_AUTHID", user);
        addOption(userInfo, "REMOTE_PASSWORD", password);
        check(mapping->initialize_user(&userInfo) == 0, "the user mapping");
        Remote_Connection* made = nullptr;
        // The && matters: connect is called through the new pointer only when creating the
        // connection has succeeded.
        check(server->create_my_connection(mapping, &made) == 0 && made->connect() == 0, "the wrapper's connection");
        connection = static_cast<sqlqg_drda_connection*>(made);

        check(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)), "the environment");
        // ODBC requires the version to be set on the environment before a connection handle is
        // allocated from it. The integer travels inside the pointer argument itself.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)), "the connection");
        check(SQL_SUCCEEDED(SQLConnect(dbc, sqlText(dataSource), SQL_NTS, sqlText(user), SQL_NTS, sqlText(password),
                                       SQL_NTS)),
              "the connect");
    }
    bool postgres;
    // The user and password given here serve the SQLite source. The PostgreSQL branch overwrites
    // them with the server's own.
    std::string dataSource, user = "bench", password = "bench", client;
    sqlqg_drda_wrapper* wrapper = nullptr;
    sqlqg_drda_server* server = nullptr;
    sqlqg_drda_user* mapping = nullptr;
    sqlqg_drda_connection* connection = nullptr;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

// Builds each data source on first use and hands out the same one afterwards, so the costly fill
// happens once and outside the timed rounds. The reference to the pointer lets one test and one
// assignment serve both statics.
Fixture& fixture(bool postgres) {
    static Fixture* sqlite = nullptr;
    static Fixture* pg = nullptr;
    Fixture*& f = postgres ? pg : sqlite;
    if (!f) f = new Fixture(postgres);  // lives to the end of the process
    return *f;
}

// The rows through the wrapper: block fetch and row conversion.
void wrapperRows(Fixture& f) {
    // The select has no parameters, so an empty list goes in and the wrapper gets a null input.
    Values none, out;
    out.add(drda::kInteger, 4, 4);
    out.add(drda::kInteger, 4, 4);
    WrapperQuery q(f.connection, "SELECT A, B FROM BIG", none, out, false);
    // The sum of 1 to 1,000,000 is 500,000,500,000, far beyond 32 bits, so this depends on long
    // having 64 bits, as on 64-bit Linux.
    long sum = 0, rows = 0;
    int rc = 0;
    // Each call puts one row into the same two column buffers, so a value has to be taken out
    // before the next call.
    while ((rc = q.query->fetch_row()) == 0) {
        int32_t a;
        std::memcpy(&a, out.columns[0].value.data, 4);
        sum += a;
        ++rows;
    }
    // Any nonzero code ends the loop, so the code is compared here to tell the end of the rows
    // from an error. Using the sum also keeps the compiler from dropping the reads.
    check(rc == kEndOfData && rows == kRows && sum > 0, "the wrapper's fetch");
    q.query->close_query(0);
}

// The same rows by SQLFetchScroll with the wrapper's row-array size.
void cliRows(Fixture& f, SQLULEN arraySize) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, f.dbc, &stmt)), "a statement");
    // Column-wise binding, the ODBC default, needs one array of values and one of length
    // indicators for each column, each with arraySize elements. They must stay in place until the
    // last fetch.
    std::vector<SQLINTEGER> a(arraySize), b(arraySize);
    std::vector<SQLLEN> ai(arraySize), bi(arraySize);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arraySize), 0);
    // The driver stores the size of each block here. The last block may be short: with 4096 rows
    // per block, 244 full blocks give 999,424 rows and the last one 576. Looping to arraySize
    // would add stale rows to the sum.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(stmt, 1, SQL_C_LONG, a.data(), 4, ai.data());
    SQLBindCol(stmt, 2, SQL_C_LONG, b.data(), 4, bi.data());
    check(SQL_SUCCEEDED(SQLExecDirect(stmt, sqlText("SELECT A, B FROM BIG"), SQL_NTS)), "the select");
    long sum = 0, rows = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0)))
        for (SQLULEN r = 0; r < fetched; ++r, ++rows) sum += a[r];
    check(rows == kRows && sum > 0, "the CLI's fetch");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void BM_BlockFetch(benchmark::State& state, bool postgres) {
    Fixture& f = fixture(postgres);
    SQLULEN arraySize = 0;
    {
        // A small query run ahead of the timing reveals the block size the wrapper uses, so the
        // CLI side can be given the same one. The inner scope destroys this query before the
        // rounds begin.
        Values none, out;
        out.add(drda::kInteger, 4, 4);
        out.add(drda::kInteger, 4, 4);
        WrapperQuery q(f.connection, "SELECT A, B FROM BIG WHERE A < 2", none, out, false);
        check(q.query->fetch_row() == 0, "the first block");
        arraySize = q.query->statement.output_header()->rows;
        q.query->close_query(0);
    }
    // The first function's rate becomes class_per_s and the second's raw_per_s, the two counters
    // main divides.
    zqtest::alternateRounds(state, kRows, [&] { wrapperRows(f); }, [&] { cliRows(f, arraySize); });
    state.counters["rows_per_block"] = static_cast<double>(arraySize);
}

// Prepares of one query with a value, written as a literal or bound.
void prepares(Fixture& f, bool literal) {
    Values in, out;
    sqlri_rcol& value = in.add(drda::kInteger, 4, 4);
    // Both variants share the statement text with its marker; this flag alone decides whether the
    // value is written into it or bound.
    value.literal = literal ? 1 : 0;
    out.add(drda::kInteger, 4, 4);
    WrapperQuery q(f.connection, "SELECT A FROM SMALL WHERE A = :H0 ", in, out, true);
    // The values 1 to 1000 are exactly the keys of SMALL, so every execution finds a row and
    // fetch_row must return 0. Raising kPrepares above 1000 would trip the check unless SMALL
    // grows too.
    for (int32_t i = 1; i <= kPrepares; ++i) {
        // The new value has to be in the buffer before reopen_query, since the query reads it
        // through the pointer given at construction.
        std::memcpy(value.value.data, &i, 4);
        check(q.query->reopen_query(1) == 0 && q.query->fetch_row() == 0, "a prepared query");
        q.query->close_query(0);
    }
}

void BM_LiteralOrBound(benchmark::State& state, bool postgres) {
    Fixture& f = fixture(postgres);
    zqtest::alternateRounds(state, kPrepares, [&] { prepares(f, true); }, [&] { prepares(f, false); });
}

// The 1 MiB text in the wrapper's pieces.
void lobPieces(Fixture& f, std::vector<char>& buffer) {
    for (int n = 0; n < kLobReads; ++n) {
        Values none, out;
        // The column gets only a token one-byte buffer because the text itself is collected by
        // fetch_lob into the caller's buffer.
        out.add(drda::kClob, 0, 1);
        WrapperQuery q(f.connection, "SELECT T FROM LOBT", none, out, false);
        check(q.query->fetch_row() == 0, "the LOB's row");
        int32_t total = 0, returned = 0, column = 0;
        // fetch_lob advances total, from which both the next write position and the remaining room
        // are worked out. The status bit is set by a fetch, so one piece is read before it is
        // tested; the loop goes on while the bit stays set.
        do {
            check(q.query->statement.fetch_lob(&column, static_cast<uint32_t>(buffer.size()) - total, &returned, &total,
                                               buffer.data() + total) == 0,
                  "a LOB piece");
        } while ((q.query->statement.lob_status & 8) != 0);
        check(total == kLobBytes, "the LOB's length");
        q.query->close_query(0);
    }
}

// The same text in one SQLGetData.
void lobWhole(Fixture& f, std::vector<char>& buffer) {
    for (int n = 0; n < kLobReads; ++n) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        check(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, f.dbc, &stmt)), "a statement");
        check(SQL_SUCCEEDED(SQLExecDirect(stmt, sqlText("SELECT T FROM LOBT"), SQL_NTS)) &&
                  SQL_SUCCEEDED(SQLFetch(stmt)),
              "the LOB's row");
        SQLLEN got = 0;
        // SQLGetData ends character data with a null byte, so the buffer must be larger than the
        // text. The reported length leaves that byte out and so must equal kLobBytes exactly.
        check(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()), &got)) &&
                  got == kLobBytes,
              "the whole LOB");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
}

void BM_LobPieces(benchmark::State& state, bool postgres) {
    Fixture& f = fixture(postgres);
    // The extra 10240 bytes leave room for the terminator, and for a full piece at any position up
    // to the end of the text.
    std::vector<char> buffer(kLobBytes + 10240);
    zqtest::alternateRounds(state, kLobReads, [&] { lobPieces(f, buffer); }, [&] { lobWhole(f, buffer); });
}

// The data source's own client printing the rows, timed once.
void clientTime(Fixture& f) {
    const auto start = std::chrono::steady_clock::now();
    // The time includes starting the shell and the client as well as reading the rows, whose
    // output is discarded.
    const int status = std::system(f.client.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A client that is absent or fails only leaves its line out; the benchmark's result is
    // unaffected.
    if (status == 0)
        std::printf("%s: %d rows in %.3f s (%.0f rows/s)\n", f.postgres ? "psql COPY" : "sqlite3 -csv", kRows, seconds,
                    kRows / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    std::vector<bool> targets = {false};
    // PostgreSQL joins only when its host variable is set; SQLite is always measured.
    if (std::getenv("ZQ_PG_HOST")) targets.push_back(true);
    for (bool postgres : targets) {
        const std::string on = postgres ? "PostgreSQL" : "SQLite";
        const std::string fetch = "BM_BlockFetch/" + on, prepare = "BM_LiteralOrBound/" + on, lob = "BM_LobPieces/" + on;
        benchmark::RegisterBenchmark(fetch.c_str(), BM_BlockFetch, postgres)->Unit(benchmark::kMillisecond)->Iterations(6);
        benchmark::RegisterBenchmark(prepare.c_str(), BM_LiteralOrBound, postgres)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(6);
        benchmark::RegisterBenchmark(lob.c_str(), BM_LobPieces, postgres)->Unit(benchmark::kMillisecond)->Iterations(6);
        // Google Benchmark appends the fixed iteration count to a benchmark's name, as in
        // "BM_BlockFetch/SQLite/iterations:6". The comparisons look rates up by that full name, so
        // this text must change together with the Iterations calls.
        const std::string runs = "/iterations:6";
        comparisons.push_back({"Block fetch on " + on + " (wrapper / SQLFetchScroll)", {fetch + runs, "class_per_s"},
                               {fetch + runs, "raw_per_s"}, 0.8});
        comparisons.push_back({"Prepares on " + on + " (literal / bound)", {prepare + runs, "class_per_s"},
                               {prepare + runs, "raw_per_s"}});
        comparisons.push_back({"LOB read on " + on + " (10240-byte pieces / one SQLGetData)", {lob + runs, "class_per_s"},
                               {lob + runs, "raw_per_s"}});
    }
    const int rc = zqtest::runWithRatios(argc, argv, comparisons);
    // If a command-line filter skipped a source's benchmarks, fixture builds it here first,
    // outside the time measured.
    for (bool postgres : targets) clientTime(fixture(postgres));
    return rc;
}
