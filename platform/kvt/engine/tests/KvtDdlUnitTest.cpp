// DDL inside units of work (the database's log open): what a unit makes is
// its own until its commit, a rollback takes back rows, objects and table
// spaces, a drop happens at the commit, and a crash after the commit record
// is finished by restart. The load's check-pending change is such a change
// of the load's unit.
#include <filesystem>

#include "CatalogTestSupport.h"
#include "DmTestSupport.h"
#include "forkedchildren.h"
#include "sqli.h"
#include "sqlr.h"

namespace {

namespace fs = std::filesystem;
using cattest::agent;

// Runs DDL for two agents: agent 0 usually makes the changes and agent 1 stands for everybody
// else. A test starts work with inUnit(), looks at it through sees(), and ends it with
// sqlrr_commit or sqlrr_rollback; check() then compares the catalog with the stored objects.
class KvtDdlUnit : public cattest::CatalogTest {
protected:
    void SetUp() override {
        // Has to be set before the base class's SetUp, which prepares the database these tests
        // use.
        withLog_ = true;
        CatalogTest::SetUp();
    }
    // Leaves the agent's unit open whether the statement succeeds or not, so the caller must
    // commit or roll back. This differs from ok(), whose changes agent 1 sees at once. Only the
    // code is returned; the sqlca is dropped.
    int inUnit(const std::string& statement, int who = 0) {
        sqlca ca{};
        return kvtCatalogExecuteInUnit(catalog_, agent(who), "tester", statement.c_str(), &ca);
    }
    // The table as the agent sees it: 0 and its ids, or SQLD_TCB_NOT_FOUND.
    int sees(int who, const std::string& name, uint16_t* pool = nullptr, uint16_t* table = nullptr) {
        // Takes a fresh snapshot for each call, since an older one would not have to show what has
        // been committed since. It is released before returning, so only the ids leave this
        // method.
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        EXPECT_EQ(kvtCatalogSnapshotOfAgent(catalog_, agent(who), &s), 0);
        // Looked up into locals, which lets a caller that wants only the answer leave both
        // pointers null.
        uint16_t p = 0, t = 0;
        const int rc = kvtCatalogSnapshotFind(s, "TESTER", name.c_str(), &p, &t);
        kvtCatalogSnapshotRelease(s);
        if (pool) *pool = p;
        if (table) *table = t;
        return rc;
    }
    int insert(int who, SQLD_TCB* t, int32_t id) {
        dmtest::Values v;
        v.integer(0, id);
        // The pointers refer to values held by v, so v has to live until the insert returns.
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t rid = 0;
        return sqldRowInsert(agent(who), t, p.data(), uint32_t(p.size()), &rid);
    }
    // Reads as agent 1 without locks, so it also counts rows that agent 0 has not committed and
    // does not wait for them. The first fetch that does not return 0 ends the count.
    uint32_t rows(SQLD_TCB* t) {
        SQLD_SCAN* scan = nullptr;
        EXPECT_EQ(sqldScanOpen(agent(1), t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
        SQLD_ROW row;
        uint32_t n = 0;
        while (sqldRowFetch(scan, &row) == 0) ++n;
        sqldmclo(scan);
        return n;
    }
    int check() { return kvtCatalogCheck(dm_, catalog_, nullptr, nullptr); }
    bool poolExists(const std::string& name) {
        uint32_t count = 0;
        // The first call has no buffer and only asks for the number of pools; the second fills a
        // vector of that size.
        EXPECT_EQ(sqlbQryPools(globals_, nullptr, 0, &count), 0);
        std::vector<SQLB_POOL_INFO> pools(count);
        EXPECT_EQ(sqlbQryPools(globals_, pools.data(), count, &count), 0);
        // strnlen stops at the end of the array, so a name that fills it without a closing zero is
        // still compared correctly.
        for (const SQLB_POOL_INFO& p : pools)
            if (name == std::string(p.name, strnlen(p.name, sizeof p.name))) return true;
        return false;
    }
};

TEST_F(KvtDdlUnit, WhatAUnitMakesIsItsOwnUntilItCommits) {
    ASSERT_EQ(inUnit("CREATE TABLESPACE UNIT1 MANAGED BY SYSTEM USING ('unit1')"), 0);
    ASSERT_EQ(inUnit("CREATE TABLE T (A INTEGER) IN UNIT1"), 0);
    // A refused statement changes nothing and leaves the unit going.
    EXPECT_EQ(inUnit("CREATE TABLE U (A INTEGER) IN NOSUCH"), KVT_STORE_NOT_FOUND);
    uint16_t pool = 0, table = 0;
    // T is still there for its maker, so the refusal just before did not roll back the unit.
    ASSERT_EQ(sees(0, "T", &pool, &table), 0);
    EXPECT_EQ(sees(1, "T"), SQLD_TCB_NOT_FOUND);
    SQLD_TCB* mine = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &mine), 0);
    SQLD_TCB* theirs = nullptr;
    // Agent 1 is given the right ids and is still refused: an uncommitted table is hidden from
    // access by id as well as from lookup by name.
    EXPECT_EQ(sqldFixTCB(agent(1), pool, table, 0, 8, &theirs), SQLD_TCB_NOT_FOUND);
    ASSERT_EQ(insert(0, mine, 7), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_EQ(sees(1, "T"), 0);
    // The same call as before the commit now succeeds, while agent 0 still holds its own TCB.
    ASSERT_EQ(sqldFixTCB(agent(1), pool, table, 0, 8, &theirs), 0);
    EXPECT_EQ(rows(theirs), 1u);
    sqldUnfixTCB(agent(1), theirs);
    sqldUnfixTCB(agent(0), mine);
    EXPECT_EQ(sees(1, "U"), SQLD_TCB_NOT_FOUND);
    EXPECT_EQ(check(), 0);
    restart();
    EXPECT_EQ(sees(1, "T"), 0);
    EXPECT_EQ(check(), 0);
}

TEST_F(KvtDdlUnit, ARollbackTakesBackTheTableSpaceTheTableAndTheirRows) {
    // The first round rolls back and the second repeats the same statements and commits, which
    // works only if the first left neither the names nor the container folder behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(inUnit("CREATE TABLESPACE UNIT1 MANAGED BY SYSTEM USING ('unit1')"), 0);
        ASSERT_EQ(inUnit("CREATE TABLE T (A INTEGER) IN UNIT1"), 0);
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(sees(0, "T", &pool, &table), 0);
        SQLD_TCB* t = nullptr;
        ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &t), 0);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(insert(0, t, i), 0);
        EXPECT_TRUE(fs::exists(folder_ + "/unit1"));
        if (round == 0) {
            ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
            // The TCB stays fixed across the rollback and is given back only afterwards, though
            // its table is gone by then.
            sqldUnfixTCB(agent(0), t);
            EXPECT_EQ(sees(0, "T"), SQLD_TCB_NOT_FOUND);
            EXPECT_FALSE(poolExists("UNIT1"));
            EXPECT_FALSE(fs::exists(folder_ + "/unit1"));
            EXPECT_EQ(check(), 0);
            continue;
        }
        // The same statements again make the same ids, now committed.
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
        EXPECT_EQ(rows(t), 300u);
        sqldUnfixTCB(agent(0), t);
    }
    EXPECT_EQ(check(), 0);
}

TEST_F(KvtDdlUnit, ADropHappensAtTheCommitAndARolledBackDropLeavesTheTable) {
    ok("CREATE TABLE T (A INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(sees(1, "T", &pool, &table), 0);
    // The four zeros are fixed, so this fits a table id of one digit: table 4 would give
    // O00004.DAT. The ASSERT below confirms the name before the test relies on it.
    const std::string file = folder_ + "/userspace1/O0000" + std::to_string(table) + ".DAT";
    ASSERT_TRUE(fs::exists(file)) << file;
    ASSERT_EQ(inUnit("DROP TABLE T"), 0);
    // The pending drop hides T from the agent that asked for it, while others go on seeing the
    // table.
    EXPECT_EQ(sees(0, "T"), SQLD_TCB_NOT_FOUND);
    EXPECT_EQ(sees(1, "T"), 0);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(sees(1, "T"), 0);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(inUnit("DROP TABLE T"), 0);
    // The file must outlast the statement, or a rollback would have nothing to give back; it goes
    // only with the commit below.
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_EQ(sees(1, "T"), SQLD_TCB_NOT_FOUND);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(check(), 0);
}

TEST_F(KvtDdlUnit, RestartFinishesTheDropsOfAUnitThatCommittedAndTakesBackOneThatDidNot) {
    ok("CREATE TABLE T (A INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(sees(1, "T", &pool, &table), 0);
    const std::string file = folder_ + "/userspace1/O0000" + std::to_string(table) + ".DAT";
    // The order matters: the kill at "uow.forced" leaves T in place for the next case, while the
    // one at "uow.commit" comes after the unit counts as committed and drops T for good.
    const struct {
        const char* killPoint;
        bool committed;
    } cases[] = {{"uow.forced", false}, {"uow.commit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killPoint);
        // The parent lets go of the database before the child opens it, and its own open()
        // afterwards is the restart that recovers.
        close();
        // The child should die at the kill point. Its own results tell what went wrong instead: 1
        // the open failed, 2 a statement was refused, 3 the commit failed, 4 the commit returned
        // without reaching the kill point.
        const int status = zqtest::inChild([&] {
            if (tryOpen()) return 1;
            // Set after the open, so that nothing done while opening can trip it.
            kvtKillPointSet(c.killPoint, 1);
            if (inUnit("DROP TABLE T") || inUnit("CREATE TABLE V (A INTEGER)")) return 2;
            return sqlrr_commit(agent(0), nullptr) ? 3 : 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();
        // For "uow.forced" committed is false, so T and its file must be there and V must not; for
        // "uow.commit" all three turn round. Both statements of the unit thus share one fate.
        EXPECT_EQ(sees(1, "T") == 0, !c.committed);
        EXPECT_EQ(sees(1, "V") == 0, c.committed);
        EXPECT_EQ(fs::exists(file), !c.committed);
        EXPECT_EQ(check(), 0);
    }
}

TEST_F(KvtDdlUnit, ARolledBackBufferPoolIsGoneAndADroppedOneGoesAtTheCommit) {
    ASSERT_EQ(inUnit("CREATE BUFFERPOOL BP8 SIZE 20 PAGESIZE 8K"), 0);
    // Uses a buffer pool that only this unit knows, so the rollback has to take back both the
    // table space and the pool under it.
    ASSERT_EQ(inUnit("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8"), 0);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_FALSE(poolExists("BIG"));
    EXPECT_EQ(check(), 0);
    restart();
    // bufpool.bpf holds it no more: the name serves again.
    ok("CREATE BUFFERPOOL BP8 SIZE 20 PAGESIZE 8K");
    ASSERT_EQ(inUnit("DROP BUFFERPOOL BP8"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    // Reopening makes sure the drop reached the stored list of buffer pools, not just the memory
    // of the running engine.
    restart();
    ok("CREATE BUFFERPOOL BP8 SIZE 20 PAGESIZE 8K");
    ok("CREATE TABLESPACE BIG MANAGED BY SYSTEM USING ('big') PAGESIZE 8K BUFFERPOOL BP8");
}

TEST_F(KvtDdlUnit, ARollbackTakesBackEveryObjectOfAMadeTable) {
    ASSERT_EQ(inUnit("CREATE TABLE T (A INTEGER)"), 0);
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(sees(0, "T", &pool, &table), 0);
    // An object beside the data, as index and LOB DDL make them.
    SQLB_OBJECT_DESC o{};
    // The index object shares the pool and id of the table and differs only in kind, so its file
    // has the same stem with .INX in place of .DAT.
    o.poolId = o.tablePoolId = pool;
    o.objectId = o.tableObjectId = table;
    o.kind = SQLB_OBJ_INDEX;
    ASSERT_EQ(sqlbCreateObject(&o, 1, globals_), 0);
    const std::string stem = folder_ + "/userspace1/O0000" + std::to_string(table);
    ASSERT_TRUE(fs::exists(stem + ".INX"));
    // The index object was made by a direct call and not by a statement of the unit, yet it has to
    // go together with the table.
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_FALSE(fs::exists(stem + ".DAT"));
    EXPECT_FALSE(fs::exists(stem + ".INX"));
    EXPECT_EQ(check(), 0);
}

TEST_F(KvtDdlUnit, ARowTheSecondUniqueIndexRefusesLeavesTheFirstIndexAndTheTableAsTheyWere) {
    ASSERT_EQ(inUnit("CREATE TABLE T (A INTEGER NOT NULL, B INTEGER NOT NULL)"), 0);
    ASSERT_EQ(inUnit("CREATE UNIQUE INDEX TA ON T (A)"), 0);
    ASSERT_EQ(inUnit("CREATE UNIQUE INDEX TB ON T (B)"), 0);
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(sees(0, "T", &pool, &table), 0);
    SQLD_TCB* t = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &t), 0);
    // Inserts both columns as agent 0, inside the unit that made the table and its indexes, and
    // returns the code so that a refusal can be compared.
    auto insert2 = [&](int32_t a, int32_t b) {
        dmtest::Values v;
        v.integer(0, a).integer(1, b);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t rid = 0;
        return sqldRowInsert(agent(0), t, p.data(), uint32_t(p.size()), &rid);
    };
    ASSERT_EQ(insert2(1, 1), 0);
    // TA takes A = 2 before TB refuses B = 1: the refusal takes it back, and
    // the row goes with it.
    EXPECT_EQ(insert2(2, 1), SQLI_DUPLICATE_KEY);
    // Here A = 1 is the duplicate, so TA itself refuses the row although B = 3 is free.
    EXPECT_EQ(insert2(1, 3), SQLI_DUPLICATE_KEY);
    EXPECT_EQ(rows(t), 1u);
    // The row count alone would not show an index entry left without its row, so the indexes are
    // checked against the table too.
    EXPECT_EQ(kvtIndexCheckTable(agent(0), t, 0, nullptr, nullptr), 0);
    ASSERT_EQ(insert2(2, 2), 0) << "A = 2 is free again in TA";
    EXPECT_EQ(rows(t), 2u);
    EXPECT_EQ(kvtIndexCheckTable(agent(0), t, 0, nullptr, nullptr), 0);
    sqldUnfixTCB(agent(0), t);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_EQ(check(), 0);
}

// The load's check pending and its generated columns' mark are changes of
// the load's unit: its own reads see them at once, another agent only after
// the commit; a rollback takes them back, a kill before the commit too, and
// a committed change outlasts a restart.
TEST_F(KvtDdlUnit, CheckPendingIsPartOfTheLoadsUnit) {
    ok("CREATE TABLE G (A INTEGER, B INTEGER GENERATED ALWAYS AS (A + 1))");
    // The name is a length and bytes without a closing zero: "TESTER" gives length 6. The text has
    // to fit the data array.
    auto name = [](const char* text) {
        sqlr_name n{};
        n.length = uint16_t(std::strlen(text));
        std::memcpy(n.data, text, n.length);
        return n;
    };
    const sqlr_name schema = name("TESTER"), g = name("G");
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(sees(1, "G", &pool, &table), 0);
    // Reads the mark from the TCB as the given agent gets it. If the fix fails, the EXPECT records
    // it and the null test keeps the lambda from reading through the pointer.
    auto pending = [&](int who) {
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent(who), pool, table, 0, 8, &tcb), 0);
        const bool marked = tcb && (tcb->flags & SQLD_TCB_LOAD_MARK) != 0;
        if (tcb) sqldUnfixTCB(agent(who), tcb);
        return marked;
    };
    sqlca ca{};
    ASSERT_EQ(sqlr_turnoff_constr(agent(0), &g, &schema, &g, 'I', 0, 0, &ca), 0);
    ASSERT_EQ(sqlrLoadSetConstCheckedGen(agent(0), &g, &schema, 'T'), 0);
    EXPECT_TRUE(pending(0));
    // The mark must not leak through a shared TCB: agent 1 fixes the same table and still sees it
    // unmarked.
    EXPECT_FALSE(pending(1));
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_FALSE(pending(0));
    EXPECT_FALSE(pending(1));
    EXPECT_EQ(check(), 0);

    close();
    // Uses the same child results as the restart test above: 1 for the open, 2 for the change, 3
    // for a failed commit and 4 for a kill point not reached.
    const int status = zqtest::inChild([&] {
        if (tryOpen()) return 1;
        kvtKillPointSet("uow.forced", 1);
        sqlca inner{};
        if (sqlr_turnoff_constr(agent(0), &g, &schema, &g, 'I', 0, 0, &inner)) return 2;
        return sqlrr_commit(agent(0), nullptr) ? 3 : 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    open();
    // The child died before its unit was committed, so opening the database has to undo the mark.
    EXPECT_FALSE(pending(1));

    // The load start's load-pending bits in the same unit join it (a unit
    // of the catalog's own would wait for this one's catalog lock).
    ASSERT_EQ(sqlr_turnoff_constr(agent(0), &g, &schema, &g, 'I', 0, 0, &ca), 0);
    // Has to run as agent 0, whose unit already holds the check-pending change, so that one commit
    // carries both.
    ASSERT_EQ(sqldTableAlter(agent(0), pool, table, 0, SQLD_ALTER_LOAD_STATE, SQLD_TCB_LOAD_PENDING, 0, nullptr,
                             nullptr, 0, nullptr, 0),
              0);
    auto loadPending = [&](int who) {
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent(who), pool, table, 0, 8, &tcb), 0);
        const bool marked = tcb && (tcb->flags & SQLD_TCB_LOAD_PENDING) != 0;
        if (tcb) sqldUnfixTCB(agent(who), tcb);
        return marked;
    };
    EXPECT_TRUE(loadPending(0));
    // The load-pending bit follows the same rule as the check-pending mark: seen by its own agent
    // at once, by agent 1 only after the commit.
    EXPECT_FALSE(loadPending(1));
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_TRUE(pending(1));
    restart();
    // Both marks have to come back from the stored state, since the reopened database has no TCB
    // left from before.
    EXPECT_TRUE(pending(1));
    EXPECT_TRUE(loadPending(1));
    EXPECT_EQ(check(), 0);
}

}  // namespace
