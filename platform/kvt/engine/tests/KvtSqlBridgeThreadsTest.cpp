// Two agents running statements at once, each in a session of its own over
// one database opened in the test process (the asan and tsan presets run it).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "kvtsql.h"
#include "sqlp.h"

namespace {

// The database opened as the engine opens it, and closed in reverse.
class OpenDatabase {
public:
    // Stops at the first step that fails and keeps its code in rc. Each step uses what the ones
    // before it made, and the handles not reached stay null, which tells the destructor what there
    // is to close.
    explicit OpenDatabase(const std::string& folder) {
        std::filesystem::create_directories(folder);
        if ((rc = kvtCatalogCreateDatabase(folder.c_str(), "KVTOWNER"))) return;
        if ((rc = kvtStorageOpen(folder.c_str(), &globals))) return;
        if ((rc = sqldOpenDatabase(folder.c_str(), globals, &dm))) return;
        if ((rc = kvtLogOpen(dm))) return;
        logOpen = true;
        rc = kvtCatalogOpen(dm, &catalog);
    }
    ~OpenDatabase() {
        if (catalog) kvtCatalogClose(catalog);
        if (logOpen) kvtLogClose(dm);
        if (dm) sqldCloseDatabase(dm);
        if (globals) kvtStorageClose(globals);
    }
    // Zero only when all steps succeeded. A constructor cannot return a code, so tests check this
    // before they use the handles.
    int rc = 0;
    SQLB_GLOBALS* globals = nullptr;
    SQLD_DATABASE* dm = nullptr;
    KVT_CATALOG* catalog = nullptr;
    // Opening the log yields no handle to test for null, so a flag records that it has to be
    // closed.
    bool logOpen = false;
};

// An agent of the database: a token the data manager binds.
struct Agent {
    explicit Agent(SQLD_DATABASE* db) { rc = sqldInitAgent(self(), db); }
    ~Agent() { sqldTermAgent(self()); }
    sqle_agent_privatecb* self() { return reinterpret_cast<sqle_agent_privatecb*>(&token); }
    // Only the address of this byte is used, as the agent's identity. An Agent must therefore stay
    // where it was built: a copy would have another address, one that was never bound.
    char token = 0;
    int rc = 0;
};

// Returns the call's own code, 0 for success, and drops the sqlca, since callers here only ask
// whether the statement worked.
int execute(KVT_SQL_SESSION* s, const std::string& text) {
    sqlca ca{};
    return kvtSqlExecute(s, text.c_str(), &ca);
}

// Gives -1 when the query fails, has no row or does not yield a BIGINT; a real count is never
// negative, so a comparison with the expected number fails in each case.
int64_t count(KVT_SQL_SESSION* s, const std::string& query) {
    sqlca ca{};
    KVT_SQL_STMT* st = nullptr;
    if (kvtSqlPrepare(s, query.data(), uint32_t(query.size()), &st, &ca)) return -1;
    int64_t n = -1;
    if (kvtSqlStep(st, &ca) == 0) {
        sqlz_value v{};
        // The number is copied out before the statement is finalized, so nothing refers to its
        // data afterwards.
        if (kvtSqlColumnValue(st, 0, &v) == 0 && v.type == SQLV_TYPE_BIGINT) n = *static_cast<int64_t*>(v.data);
    }
    kvtSqlFinalize(st);
    return n;
}

TEST(KvtSqlBridgeThreads, TwoAgentsRunStatementsAtOnceEachInItsOwnUnit) {
    zqtest::ScratchFolder scratch("kvtsqlthreads");
    OpenDatabase db((scratch.path() / "db").string());
    ASSERT_EQ(db.rc, 0);
    {
        // The block ends the setup agent before the threads start. Here and below, an Agent is
        // declared after the database and so is ended before the database closes.
        Agent setup(db.dm);
        KVT_SQL_SESSION* s = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(db.catalog, setup.self(), "app", &s), 0);
        // Only APP.A has an index, so one thread maintains index entries while the other just adds
        // rows. The COMMIT makes both tables visible to the sessions opened later.
        for (const char* ddl : {"CREATE TABLE APP.A (K INTEGER NOT NULL, V VARCHAR(20))", "CREATE UNIQUE INDEX APP.AK ON APP.A (K)",
                                "CREATE TABLE APP.B (K INTEGER NOT NULL, V VARCHAR(20))", "COMMIT"})
            ASSERT_EQ(execute(s, ddl), 0) << ddl;
        kvtSqlSessionClose(s);
    }
    const char* tables[] = {"APP.A", "APP.B"};
    // One slot for each thread, written by that thread alone and read after the join, so no lock
    // is needed.
    std::vector<int> failures(2, 0);
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop changes it while the threads run. The rest
    // can be captured by reference, as the threads are joined before those variables go out of
    // scope.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            Agent agent(db.dm);
            KVT_SQL_SESSION* s = nullptr;
            // The session is opened only if the agent was bound. A failure here is counted in the
            // thread's slot and judged by the main thread.
            if (agent.rc || kvtSqlSessionOpen(db.catalog, agent.self(), "app", &s)) {
                ++failures[size_t(t)];
                return;
            }
            const std::string table = tables[t];
            // Unit 0 writes keys 0 to 19, unit 1 keys 100 to 119, up to 419, so no key repeats in
            // the unique index.
            for (int unit = 0; unit < 5; ++unit) {
                for (int i = 0; i < 20; ++i)
                    failures[size_t(t)] += execute(s, "INSERT INTO " + table + " VALUES (" + std::to_string(unit * 100 + i) +
                                                          ", 'row " + std::to_string(i) + "')") != 0;
                // Counted before the COMMIT, so a session has to see its own pending rows: 20 in
                // the first unit, 40 in the second, 100 in the last.
                failures[size_t(t)] += count(s, "SELECT COUNT(*) FROM " + table + " WHERE K >= 0") != (unit + 1) * 20;
                failures[size_t(t)] += execute(s, "COMMIT") != 0;
            }
            kvtSqlSessionClose(s);
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(2, 0));
    Agent check(db.dm);
    KVT_SQL_SESSION* s = nullptr;
    ASSERT_EQ(kvtSqlSessionOpen(db.catalog, check.self(), "app", &s), 0);
    EXPECT_EQ(count(s, "SELECT COUNT(*) FROM APP.A"), 100);
    EXPECT_EQ(count(s, "SELECT COUNT(*) FROM APP.B"), 100);
    // A unit rolled back by ROLLBACK leaves nothing of itself.
    EXPECT_EQ(execute(s, "DELETE FROM APP.A WHERE K < 50"), 0);
    // Keys below 50 are the 20 rows of unit 0, so 80 of 100 remain until the ROLLBACK brings them
    // back.
    EXPECT_EQ(count(s, "SELECT COUNT(*) FROM APP.A"), 80);
    EXPECT_EQ(execute(s, "ROLLBACK"), 0);
    EXPECT_EQ(count(s, "SELECT COUNT(*) FROM APP.A"), 100);
    kvtSqlSessionClose(s);
}


// The integer columns of a query's rows (BIGINT or INTEGER), row by row.
std::vector<std::vector<int64_t>> rowsOf(KVT_SQL_SESSION* s, const std::string& query) {
    sqlca ca{};
    KVT_SQL_STMT* st = nullptr;
    std::vector<std::vector<int64_t>> out;
    // A query that cannot be prepared looks like one without rows, so callers have to check the
    // number of rows.
    if (kvtSqlPrepare(s, query.data(), uint32_t(query.size()), &st, &ca)) return out;
    // Any code but 0 ends the loop, the end of the rows and an error alike; an error shows only as
    // missing rows.
    while (kvtSqlStep(st, &ca) == 0) {
        std::vector<int64_t> row;
        for (int c = 0; c < kvtSqlColumnCount(st); ++c) {
            sqlz_value v{};
            int64_t n = 0;
            // Copied bytewise, which asks nothing of the alignment of the data. A column of
            // another type goes in as 0.
            if (kvtSqlColumnValue(st, c, &v) == 0 && v.type == SQLV_TYPE_BIGINT) std::memcpy(&n, v.data, 8);
            else if (v.type == SQLV_TYPE_INTEGER) { int32_t i; std::memcpy(&i, v.data, 4); n = i; }
            row.push_back(n);
        }
        out.push_back(std::move(row));
    }
    kvtSqlFinalize(st);
    return out;
}

// Identity values of 10,000 inserts from two agents at once, each a unit
// of 100 inserts at a time: every value comes once, and each agent's values
// rise with its inserts.
TEST(KvtSequenceThroughSql, TwoAgentsInsertingGetDistinctIdentityValuesIncreasingInEach) {
    zqtest::ScratchFolder scratch("kvtsqlidentity");
    OpenDatabase db((scratch.path() / "db").string());
    ASSERT_EQ(db.rc, 0);
    {
        Agent setup(db.dm);
        KVT_SQL_SESSION* s = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(db.catalog, setup.self(), "app", &s), 0);
        for (const char* ddl : {"CREATE TABLE APP.I (ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, "
                                "INCREMENT BY 1, CACHE 20), T INTEGER NOT NULL, N INTEGER NOT NULL)",
                                "COMMIT"})
            ASSERT_EQ(execute(s, ddl), 0) << ddl;
        kvtSqlSessionClose(s);
    }
    constexpr int kEach = 5000;
    std::vector<int> failures(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            Agent agent(db.dm);
            KVT_SQL_SESSION* s = nullptr;
            if (agent.rc || kvtSqlSessionOpen(db.catalog, agent.self(), "app", &s)) {
                ++failures[size_t(t)];
                return;
            }
            for (int i = 0; i < kEach; ++i) {
                failures[size_t(t)] += execute(s, "INSERT INTO APP.I (T, N) VALUES (" + std::to_string(t) + ", " +
                                                      std::to_string(i) + ")") != 0;
                // Commits after i = 99, 199 and so on to 4999; 5000 is a multiple of 100, so no
                // insert is left in an open unit when the session closes.
                if (i % 100 == 99) failures[size_t(t)] += execute(s, "COMMIT") != 0;
            }
            kvtSqlSessionClose(s);
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(2, 0));
    Agent check(db.dm);
    KVT_SQL_SESSION* s = nullptr;
    ASSERT_EQ(kvtSqlSessionOpen(db.catalog, check.self(), "app", &s), 0);
    // Sorting by thread and insert number restores the order in which each thread inserted, so the
    // loop below need only compare a value with the one before it.
    const std::vector<std::vector<int64_t>> rows = rowsOf(s, "SELECT ID, T, N FROM APP.I ORDER BY T, N");
    kvtSqlSessionClose(s);
    ASSERT_EQ(rows.size(), size_t(2 * kEach));
    std::set<int64_t> ids;
    std::map<int64_t, int64_t> last;  // thread: its last value
    for (const std::vector<int64_t>& r : rows) {
        ASSERT_EQ(r.size(), 3u);
        // insert() reports false in second when the set already holds the value, whichever thread
        // it came from.
        EXPECT_TRUE(ids.insert(r[0]).second) << "value " << r[0] << " came twice";
        EXPECT_GT(r[0], 0);
        // The first row of a thread has no predecessor. Without count(), last[] would create one
        // with the value 0.
        if (last.count(r[1])) EXPECT_GT(r[0], last[r[1]]) << "thread " << r[1] << " insert " << r[2];
        last[r[1]] = r[0];
    }
    EXPECT_EQ(ids.size(), size_t(2 * kEach));
}

}  // namespace
