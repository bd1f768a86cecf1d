// The test agent's row loop against the database's own copy: 100,000 rows
// moved by zqtestagent (select edition, fetch and insert committing every
// 10,000 rows, commit) between a source and a target table of one data
// source, beside INSERT INTO target SELECT ... FROM source through ODBC on
// the same database, in alternating rounds; rows per second and the ratio.
// SQLite unless ZQ_TEST_DB says otherwise:
//
//   build/release/bench/bench_testagent
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_testagent
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AgentServerSide.h"
#include "ScratchAgentDatabases.h"
#include "benchratio.h"
#include "commandcodes.h"

namespace {

// The same count fills the source table, is handed to alternateRounds as the size of a round and
// is the total agentRound demands, so these three cannot drift apart. The text in main spells it
// out again.
constexpr int kRows = 100000;
constexpr int kCommitEvery = 10000;

// Ends the whole process with status 2, so no rate is reported after a step that went wrong.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_testagent: %s\n", why.c_str());
    std::exit(2);
}

ZQAttributeData column(const char* name, int sqlType, int precision, int scale = 0) {
    ZQAttributeData c;
    c.ColumnName = ZQSTRING(name);
    c.SQLType = sqlType;
    c.PrecDigits = precision;
    c.Scale = scale;
    return c;
}

// One agent connected to both schemas, and the source's rows, for the whole run.
struct Fixture {
    Fixture() {
        // The recursive query counts i from 1 to kRows and builds one row from each: i = 3 gives
        // 'row number 3' and 0.75. The last row holds a name of 17 characters and the amount
        // 25000.00, so every value fits its column without being cut or rounded.
        const std::string setUp = db.run(
            {"CREATE TABLE " + db.source("rows") + " (id INTEGER, name VARCHAR(40), amount DECIMAL(12,2))",
             "INSERT INTO " + db.source("rows") +
                 " (id, name, amount) SELECT i, 'row number ' || i, i * 0.25 FROM (WITH RECURSIVE n(i) AS "
                 "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) + ") SELECT i FROM n) numbers",
             "CREATE TABLE " + db.target("rows") + " (id INTEGER, name VARCHAR(40), amount DECIMAL(12,2), edition INTEGER)"});
        // An empty string from db.run means success; anything else is the error text.
        if (!setUp.empty()) fail(setUp);
        if (!server.startAgent(agent)) fail(server.lastError());
        for (int code : {AGENT_CONNECT_TO_SOURCE, AGENT_CONNECT_TO_TARGET}) expectSuccess(connect(code));
        // The order must match both the SELECT list and the first three parameter markers of the
        // INSERT in agentRound. The edition has no entry here because that statement writes it as
        // the literal 7.
        columns.append(column("id", SQL_INTEGER, 10));
        columns.append(column("name", SQL_VARCHAR, 40));
        columns.append(column("amount", SQL_DECIMAL, 12, 2));
    }
    ~Fixture() {
        ZQAgentMessage stop;
        stop.SetCommand(SHUTDOWN_AGENT);
        (void)server.send(stop, 0);
        (void)agent->WaitForEnd(AgentServerSide::kWaitMs);
    }

    // Source and target use one data source and one login; only the subcommand and the set of
    // fields filled in differ.
    ZQAgentMessage connect(int code) {
        ZQAgentMessage m;
        m.SetSubCommand(code);
        const bool source = code == AGENT_CONNECT_TO_SOURCE;
        (source ? m.SourceDBName : m.TargetDBName) = db.dataSource();
        (source ? m.SourceDBUserid : m.TargetDBUserid) = db.userId();
        (source ? m.SourceDBPassword : m.TargetDBPassword) = db.password();
        return server.exchange(m);
    }
    void expectSuccess(const ZQAgentMessage& reply) {
        if (reply.GetRC() != 0)
            fail("the agent answered " + std::to_string(reply.GetSubCommand()) + " with " +
                 std::to_string(reply.GetRC().GetCode()) + ": " + reply.GetRC().GetSystemMessage().toAscii() +
                 server.lastError());
    }

    // The order of the exchanges matters: the select names the rows that the fetch then moves, and
    // the commit closes the round's work. Each reply is checked before the next request goes out.
    void agentRound() {
        ZQAgentMessage select;
        select.SetSubCommand(AGENT_SELECT_EDITION);
        (void)select.SetSelectEditionData(ZQSTRING("SELECT id, name, amount FROM " + db.source("rows")), columns);
        expectSuccess(server.exchange(select));
        ZQAgentMessage fetch;
        (void)fetch.SetFetchAndInsertXData(
            ZQSTRING("INSERT INTO " + db.target("rows") + " (id, name, amount, edition) VALUES (?, ?, ?, 7)"), columns, 0, 0);
        fetch.SetDataRowsRequested(kCommitEvery);
        const ZQAgentMessage moved = server.exchange(fetch);
        expectSuccess(moved);
        // A round that moved fewer rows would look faster than it was, so any other total ends the
        // run.
        if (moved.BERowCountSoFar != kRows) fail("the agent moved " + std::to_string(moved.BERowCountSoFar) + " rows");
        ZQAgentMessage commit;
        commit.SetSubCommand(AGENT_COMMIT_WORK);
        expectSuccess(server.exchange(commit));
    }
    // Writes the same edition 7 as the agent does, so both sides leave equal rows in the target.
    void baselineRound() {
        const std::string done = db.run({"INSERT INTO " + db.target("rows") +
                                         " (id, name, amount, edition) SELECT id, name, amount, 7 FROM " + db.source("rows")});
        if (!done.empty()) fail(done);
    }
    // Both sides insert into the same target table; without this it would grow by 100,000 rows
    // with every round.
    void reset() {
        const std::string done = db.run({"DELETE FROM " + db.target("rows")});
        if (!done.empty()) fail(done);
    }

    ScratchAgentDatabases db;
    AgentServerSide server;
    std::unique_ptr<ZQabsProcess> agent;
    RWTValSlist<ZQAttributeData> columns;
};

void BM_MoveRows(benchmark::State& state) {
    // The library may call this function more than once; the static initialiser runs only the
    // first time, so the tables are created and filled once.
    static Fixture* f = new Fixture();  // one agent for every run; ends with the process
    zqtest::alternateRounds(
        state, kRows, [] { f->agentRound(); }, [] { f->baselineRound(); }, [] { f->reset(); });
    state.SetLabel(zqtest::backendName(f->db.backend()));
}
// Real time is needed because the agent works in a process of its own, which this thread's
// processor time would miss. The fixed iterations and the real time both become part of the run's
// name, which main has to repeat exactly.
BENCHMARK(BM_MoveRows)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"100,000 rows through zqtestagent (select, fetch and insert, commit) against INSERT ... SELECT",
          {"BM_MoveRows/iterations:6/real_time", "class_per_s"},
          {"BM_MoveRows/iterations:6/real_time", "raw_per_s"},
          0.5}});
}
