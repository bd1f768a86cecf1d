// The fixed cost of a table-level load: an empty INSERT load's start, end,
// commit and pending entries (the control file made and deleted, the load
// list, the locks held across the commit, the history entry, page 0), on a
// table in one table space and on a table whose data, index and long
// objects lie in three, beside PostgreSQL's COPY of zero rows into a table
// made before the round, in a transaction of its own (the server of
// scripts/pg; skipped without ZQ_PG_*), and beside sqlite3's .import of a
// one-row file (the sqlite3 program, per round), in alternating rounds.
// Goal: at most three times PostgreSQL's time (a share of at least 0.33).
// The database stays in use for the whole run, as PostgreSQL's connection
// does: a second application keeps an agent on it, so that no round pays
// the first connection's and the last disconnection's marks in the log
// control file (each round's load runs on an agent of its own).
//
//   scripts/pg build/release/bench/bench_loadfixedcost
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ScratchFolder.h"
#include "benchloadkit.h"
#include "benchratio.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlu.h"
#include "sqluTableInfo.h"
#include "sqluint.h"

namespace {

// Another application connected to the database for as long as it lives:
// an agent on a thread of its own that waits until it is told to end.
class Connection {
public:
    explicit Connection(sqle_dbcb& db) {
        app_.handle = 78;
        app_.database = &db;
        std::strcpy(app_.authid, "KVTOWNER");
        std::strcpy(app_.applicationId, "*LOCAL.KEEPER");
        thread_ = std::thread([this, &db] {
            uint32_t edu = 0;
            (void)kvtEduAdoptThread("keeper", &edu);
            sqle_agent_privatecb* agent = nullptr;
            const int rc = kvtAgentCreate(&db, &app_, &agent);
            std::unique_lock<std::mutex> lock(mutex_);
            code_ = rc;
            connected_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return ending_; });
            lock.unlock();
            if (agent) (void)kvtAgentDestroy(agent);
            kvtEduReleaseThread();
        });
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return connected_; }))
            zqbench::die("the second application did not connect");
        if (code_) zqbench::die("the second application's agent: " + std::to_string(code_));
    }
    ~Connection() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    sqle_appcb app_{};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false, ending_ = false;
    int code_ = 0;
};

// The engine with its datautil hooks and the two tables.
class Engine {
public:
    Engine() {
        for (const char* ts : {"TS1", "TS2", "TS3"})
            kit_.ddl(std::string("CREATE TABLESPACE ") + ts + " MANAGED BY SYSTEM USING ('" + ts + "')");
        kit_.ddl("CREATE TABLE ONE (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS1");
        kit_.ddl("CREATE TABLE THREE (C1 INTEGER NOT NULL, C2 CLOB(1M)) IN TS1 INDEX IN TS2 LONG IN TS3");
        kit_.ddl("CREATE INDEX THREEX ON THREE (C1)");
        one_ = kit_.table("ONE");
        three_ = kit_.table("THREE");
        keeper_ = std::make_unique<Connection>(kit_.harness().database());
    }
    ~Engine() { keeper_.reset(); }
    using Table = zqbench::BenchTable;
    const Table& one() const { return one_; }
    const Table& three() const { return three_; }

    // One empty load of the table, committed.
    void load(const Table& t) {
        kit_.harness().run([&](sqle_agent_privatecb* agent) {
            agent->utilityState = SQLE_UTILITY_LOAD;
            sqlu_loadapi_load_cb lb{};
            SQLD_TCB* tcb = nullptr;
            if (sqldFixTCB(agent, t.pool, t.id, 0, 0, &tcb)) std::abort();
            SQLB_OBJECT_DESC objects[6];
            (void)sqldGetTableObjects(agent, tcb, objects);
            for (const SQLB_OBJECT_DESC& o : objects) {
                if (!o.objectId) continue;
                bool seen = false;
                for (uint32_t i = 0; i < lb.poolCount; ++i) seen = seen || lb.poolIds[i] == o.poolId;
                if (!seen && lb.poolCount < SQLU_LOAD_MAX_POOLS) lb.poolIds[lb.poolCount++] = o.poolId;
            }
            (void)sqldUnfixTCB(agent, tcb);
            sqluSetAppUtilityState(agent, 0, t.id, lb.poolCount, lb.poolIds, 0, 0, 0);
            sqluTableInfo info;
            info.numTableSpaces = int32_t(lb.poolCount);
            for (uint32_t i = 0; i < lb.poolCount; ++i) info.tableSpaceIds[i] = int16_t(lb.poolIds[i]);
            sqlu_media_entry entry{};
            std::snprintf(entry.media_entry, sizeof entry.media_entry, "/dev/null");
            sqlu_media_list source{};
            source.media_type = 'L';
            source.sessions = 1;
            source.target.media = &entry;
            sqlu_media_list* sourcePointer = &source;
            SQLU_LOAD_TABLE_OPTIONS o{};
            o.tableInfo = &info;
            o.sourceList = &source;
            SQLP_LSN lsn{};
            sqlca ca{};
            int32_t pending = 0;
            uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
            SQLB_GLOBALS* g = agent->database->globals;
            if (sqluLoadTableStart("KVTOWNER", t.name.c_str(), &o, 'I', 0, agent, g, &lb, t.pool, t.id, 0, &lsn, &ca, &pending) ||
                sqluLoadTableEnd("KVTOWNER", t.name.c_str(), &o, 'I', 0, &sourcePointer, nullptr, t.pool, t.id, 0, agent, g, &lb,
                                 0, header, &ca) ||
                sqlrr_commit(agent, nullptr)) {
                std::fprintf(stderr, "the load failed: %d\n", int(ca.sqlcode));
                std::abort();
            }
            (void)sqluUnholdLocks(agent);
            sqluClearAppUtilityEntry(agent);
            leaveLoadList(agent, t);
            if (lb.tcb) (void)sqldUnfixTCB(agent, lb.tcb);
        });
    }

private:
    // The load agent's end takes the table's element off the load list once
    // the load is over; without it the next load of the table meets it.
    static void leaveLoadList(sqle_agent_privatecb* agent, const Table& t) {
        SQLU_LOAD_LIST_ELEM* element = nullptr;
        (void)sqlullstFind(agent->database, t.pool, t.id, 0, &element);
        sqlullstRelease(agent->database);
        if (element && sqlullstRemove(agent, element) != 0) {
            std::fprintf(stderr, "the load list element stayed\n");
            std::abort();
        }
    }

    zqbench::LoadBenchEngine kit_{"loadfixedcost"};
    Table one_, three_;
    std::unique_ptr<Connection> keeper_;
};

Engine& engine() {
    static Engine e;
    return e;
}

// PostgreSQL's side: a table made untimed, then COPY of no row in its own
// transaction, committed.
class Postgres {
public:
    bool ready() const { return pg_.ready(); }
    void freshTable() {
        pg_.exec("DROP TABLE IF EXISTS loadcost");
        pg_.exec("CREATE TABLE loadcost (c1 INTEGER NOT NULL, c2 VARCHAR(20))");
    }
    void copyNothing() {
        pg_.exec("BEGIN");
        pg_.copyIn("COPY loadcost FROM STDIN", "");
        pg_.exec("COMMIT");
    }

private:
    zqbench::PgConnection pg_;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

void againstPostgres(benchmark::State& state, bool threeTableSpaces) {
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    Engine& e = engine();
    const Engine::Table& t = threeTableSpaces ? e.three() : e.one();
    auto system = [&] { e.load(t); };
    auto baseline = [&] { postgres().copyNothing(); };
    postgres().freshTable();
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, 1, system, baseline, [] { postgres().freshTable(); });
}

void BM_EmptyLoadOneTableSpace(benchmark::State& state) { againstPostgres(state, false); }
void BM_EmptyLoadThreeTableSpaces(benchmark::State& state) { againstPostgres(state, true); }

// sqlite3's .import of a one-row file into a fresh database file.
void BM_EmptyLoadAgainstSqliteImport(benchmark::State& state) {
    Engine& e = engine();
    static zqtest::ScratchFolder folder{"loadfixedsqlite"};
    const std::string rows = folder.write("row.csv", "1,one\n");
    const std::string db = folder.file("import.db");
    const std::string command = "sqlite3 " + db + " -cmd 'CREATE TABLE t (c1 INTEGER, c2 TEXT)' -cmd '.mode csv' "
                                "-cmd '.import " + rows + " t' .quit";
    auto system = [&] { e.load(e.one()); };
    auto baseline = [&] {
        std::remove(db.c_str());
        if (std::system(command.c_str()) != 0) std::abort();
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, 1, system, baseline);
}

BENCHMARK(BM_EmptyLoadOneTableSpace)->Iterations(60)->UseRealTime();
BENCHMARK(BM_EmptyLoadThreeTableSpaces)->Iterations(60)->UseRealTime();
BENCHMARK(BM_EmptyLoadAgainstSqliteImport)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"empty load, one table space / PostgreSQL COPY of no row", {"BM_EmptyLoadOneTableSpace/iterations:60/real_time", "class_per_s"},
          {"BM_EmptyLoadOneTableSpace/iterations:60/real_time", "raw_per_s"}, 1.0 / 3},
         {"empty load, three table spaces / PostgreSQL COPY of no row",
          {"BM_EmptyLoadThreeTableSpaces/iterations:60/real_time", "class_per_s"},
          {"BM_EmptyLoadThreeTableSpaces/iterations:60/real_time", "raw_per_s"}, 1.0 / 3},
         {"empty load / sqlite3 .import of one row", {"BM_EmptyLoadAgainstSqliteImport/iterations:30/real_time", "class_per_s"},
          {"BM_EmptyLoadAgainstSqliteImport/iterations:30/real_time", "raw_per_s"}, 0}});
}
