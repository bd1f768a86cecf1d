// A copy of 1,000,000 rows (INTEGER, VARCHAR(40), DECIMAL(12,2), DATE) by
// LOAD FROM a cursor on SELECT * FROM S (REPLACE, ended durably by the
// driver's commit) with one and four formatters, beside PostgreSQL's
// INSERT INTO t SELECT * FROM s and COPY (SELECT ...) TO STDOUT piped into
// COPY t FROM STDIN (t truncated before each round; the server of
// scripts/pg, skipped without ZQ_PG_*), and beside SQLite's INSERT INTO t
// SELECT * FROM s with synchronous=FULL (t emptied before each round), in
// alternating rounds; the ratios. Goal: at least 0.5 of PostgreSQL's
// INSERT ... SELECT.
//
//   scripts/pg build/release/bench/bench_cursorload
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchloadkit.h"
#include "benchratio.h"
#include "kvtsql.h"

namespace {

// Serves both as the size of S and as the item count handed to alternateRounds for each copy, so
// the fill and the reported rates have to use this same number.
constexpr int kRows = 1000000;
// Postgres and Sqlite below spell out the same four columns in their own DDL; a change here has to
// be made there too, or the sides copy different rows.
constexpr const char* kColumns = "(I INTEGER NOT NULL, V VARCHAR(40), D DECIMAL(12,2), DT DATE)";

// The rows of S: i, 'v<i>' with a tail, (i - 500000) / 100, dates over a century.
std::string fillStatement(const std::string& table, bool postgres) {
    // Both generators start at 0 and include their upper bound, so 999999 gives 1,000,000 rows.
    const std::string rows = std::to_string(kRows - 1);
    // Row 36500, for example, becomes 'v36500 of the source table', -4635.00 and 1950-01-01 again,
    // as the date offset wraps to 0. The divisor is 100.0 because an integer division would drop
    // the cents.
    if (postgres)
        return "INSERT INTO " + table + " SELECT i, 'v' || i || ' of the source table', (i - 500000) / 100.0, "
               "DATE '1950-01-01' + (i % 36500) FROM generate_series(0, " + rows + ") AS g(i)";
    // This text runs both in the engine and in SQLite, so it must stay within the SQL that the two
    // accept.
    return "INSERT INTO " + table + " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           rows + ") SELECT i, 'v' || i || ' of the source table', (i - 500000) / 100.0, "
           "date('1950-01-01', '+' || (i % 36500) || ' days') FROM n";
}

// Holds the filled source S and the target T for the whole process. T needs no emptying between
// rounds, since each copy replaces its rows.
class Engine {
public:
    Engine() {
        kit_.ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        kit_.ddl(std::string("CREATE TABLE S ") + kColumns + " IN TS");
        kit_.ddl(std::string("CREATE TABLE T ") + kColumns + " IN TS");
        kit_.harness().run([&](sqle_agent_privatecb* agent) {
            // The rows are committed before the session closes, and the || chain stops at the
            // first failure, so a failed insert is never committed.
            KVT_SQL_SESSION* session = nullptr;
            sqlca ca{};
            if (kvtSqlSessionOpen(kit_.harness().database().catalog, agent, "KVTOWNER", &session) ||
                kvtSqlExecute(session, fillStatement("S", false).c_str(), &ca) || kvtSqlCommit(session, &ca))
                zqbench::die("the source rows: " + std::to_string(ca.sqlcode));
            (void)kvtSqlSessionClose(session);
        });
    }
    void copy(int16_t formatters) {
        kit_.driverLoad({.table = "T", .action = 'R', .formatters = formatters, .catalogInfo = true,
                         .statement = "SELECT * FROM S"});
    }

private:
    zqbench::LoadBenchEngine kit_{"cursorload"};
};

// Built at the first call, so the million-row fill happens once and is shared by the benchmarks;
// callers fetch it before their rounds to keep the fill out of them.
Engine& engine() {
    static Engine e;
    return e;
}

// Uses two connections because one that is sending COPY output cannot take COPY input at the same
// time. The tables are ordinary ones, as temporary tables of in_ would be invisible to out_.
class Postgres {
public:
    Postgres() {
        if (!in_.ready() || !out_.ready()) return;
        // The tables outlive the process on the server, so those of an earlier run are dropped
        // first.
        for (const char* t : {"cursorload_s", "cursorload_t"}) {
            in_.exec(std::string("DROP TABLE IF EXISTS ") + t);
            in_.exec(std::string("CREATE TABLE ") + t + " (i INTEGER NOT NULL, v VARCHAR(40), d NUMERIC(12,2), dt DATE)");
        }
        in_.exec(fillStatement("cursorload_s", true));
        ready_ = true;
    }
    bool ready() const { return ready_; }
    void truncate() { in_.exec("TRUNCATE cursorload_t"); }
    void insertSelect() { in_.exec("INSERT INTO cursorload_t SELECT * FROM cursorload_s"); }
    // COPY out of one connection piped into COPY in of the other.
    void copyPipe() {
        // Both ends use COPY's default text format, so chunks pass through unparsed.
        out_.startCopyOut("COPY (SELECT * FROM cursorload_s) TO STDOUT");
        in_.startCopyIn("COPY cursorload_t FROM STDIN");
        std::string chunk;
        while (out_.nextCopyOut(chunk)) in_.putCopyIn(chunk);
        // Ends the input; until then the server has not completed the COPY, and in_ cannot run the
        // next TRUNCATE.
        in_.endCopyIn();
    }

private:
    zqbench::PgConnection in_, out_;
    bool ready_ = false;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

// SQLite's file database with synchronous=FULL and the same rows.
class Sqlite {
public:
    Sqlite() {
        if (sqlite3_open(folder_.file("cursorload.db").c_str(), &db_) != SQLITE_OK) zqbench::die("the SQLite database");
        // SQLite keeps this setting per connection, not in the file, so it is set on the handle
        // that runs the measured inserts.
        exec("PRAGMA synchronous=FULL");
        for (const char* t : {"s", "t"}) exec(std::string("CREATE TABLE ") + t + " (i INTEGER NOT NULL, v VARCHAR(40), d DECIMAL(12,2), dt DATE)");
        exec(fillStatement("s", false));
    }
    // The destructor body runs before the members are destroyed, so the database is closed while
    // folder_ still exists.
    ~Sqlite() { sqlite3_close(db_); }
    void insertSelect() { exec("INSERT INTO t SELECT * FROM s"); }
    void empty() { exec("DELETE FROM t"); }

private:
    // No BEGIN is issued, so each statement is its own transaction and insertSelect includes its
    // commit, as the load side does.
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            zqbench::die("SQLite: " + sql.substr(0, 60) + ": " + sqlite3_errmsg(db_));
    }
    zqtest::ScratchFolder folder_{"cursorloadsqlite"};
    sqlite3* db_ = nullptr;
};

Sqlite& sqlite() {
    static Sqlite s;
    return s;
}

template <class Baseline, class Reset>
void againstPostgres(benchmark::State& state, int16_t formatters, Baseline baseline, Reset reset) {
    // This call also connects and fills the PostgreSQL tables, ahead of the rounds. Without a
    // server it returns before the engine is built.
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    Engine& e = engine();
    zqtest::alternateRounds(state, kRows, [&] { e.copy(formatters); }, baseline, reset);
}

void BM_CursorLoadOneVsInsertSelect(benchmark::State& s) {
    againstPostgres(s, 1, [] { postgres().insertSelect(); }, [] { postgres().truncate(); });
}
void BM_CursorLoadFourVsInsertSelect(benchmark::State& s) {
    againstPostgres(s, 4, [] { postgres().insertSelect(); }, [] { postgres().truncate(); });
}
void BM_CursorLoadFourVsCopyPipe(benchmark::State& s) {
    againstPostgres(s, 4, [] { postgres().copyPipe(); }, [] { postgres().truncate(); });
}
// Does not go through againstPostgres, so it also runs without a server.
void BM_CursorLoadFourVsSqlite(benchmark::State& s) {
    Engine& e = engine();
    zqtest::alternateRounds(s, kRows, [&] { e.copy(4); }, [] { sqlite().insertSelect(); }, [] { sqlite().empty(); });
}

// The iteration count and UseRealTime become part of the run's name, which main looks up; change
// them together with the suffix there.
BENCHMARK(BM_CursorLoadOneVsInsertSelect)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CursorLoadFourVsInsertSelect)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CursorLoadFourVsCopyPipe)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CursorLoadFourVsSqlite)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* name, const char* counter) {
        return zqtest::Rate{std::string(name) + "/iterations:3/real_time", counter};
    };
    // Both rates come from the same run: 400,000 rows/s for the load against 800,000 for the
    // baseline is a ratio of 0.5, just at the goal. The comparisons without a stated goal pass 0.
    const auto compare = [&](const char* label, const char* name, double goal) {
        return zqtest::Comparison{label, rate(name, "class_per_s"), rate(name, "raw_per_s"), goal};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {compare("LOAD FROM cursor, one formatter / PostgreSQL INSERT ... SELECT", "BM_CursorLoadOneVsInsertSelect", 0.5),
         compare("LOAD FROM cursor, four formatters / PostgreSQL INSERT ... SELECT", "BM_CursorLoadFourVsInsertSelect",
                 0.5),
         compare("LOAD FROM cursor, four formatters / PostgreSQL COPY TO STDOUT | COPY FROM STDIN",
                 "BM_CursorLoadFourVsCopyPipe", 0),
         compare("LOAD FROM cursor, four formatters / SQLite INSERT ... SELECT (synchronous=FULL)",
                 "BM_CursorLoadFourVsSqlite", 0)});
}
