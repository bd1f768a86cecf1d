// The load's catalog services: a table's columns, indexes and table spaces
// in the records the load reads, and the wait for a catalog row that DDL
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "CatalogTestSupport.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "kvtclock.h"
#include "sqlomem.h"
#include "sqlr.h"

namespace {

using cattest::agent;

// The tests create tables through DDL and then call the load's services on them, comparing the
// returned records with what the DDL said. Most calls start from a table name and take the
// descriptor pd from sqlrLoadGetTableInfo, which the later calls need and sqlrLoadFreeTableInfo
// gives back. Other tests switch the agent's authorization id and add grants step by step, or
// restart the database to see what was stored. The lock test uses a manual clock in place of real
// waiting.
class KvtCatalogLoad : public cattest::CatalogTest {
protected:
    void TearDown() override {
        // Done here so that it also happens when a failed ASSERT ends a test early, and before the
        // base class tears down, so that nothing there waits on a clock standing still.
        kvtClockReset();
        CatalogTest::TearDown();
    }
    static sqlr_name name(const std::string& text) {
        // Starts zeroed and then takes the length and the bytes; the text must fit into data.
        sqlr_name n{};
        n.length = uint16_t(text.size());
        std::memcpy(n.data, text.data(), text.size());
        return n;
    }
    // Goes by the stored length and does not look for a terminating zero.
    static std::string text(const sqlr_name& n) { return std::string(n.data, n.length); }
};

TEST_F(KvtCatalogLoad, TheServicesAnswerColumnsIndexesAndTableSpacesInTheLoadsRecords) {
    // The table spaces must exist before the CREATE TABLE below can name them.
    for (const char* ts : {"DATA1", "IDX1", "LONG1"})
        ok(std::string("CREATE TABLESPACE ") + ts + " MANAGED BY SYSTEM USING ('" + ts + "')");
    ok("CREATE TABLE APP.T (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER, "
       "TWICE INTEGER GENERATED ALWAYS AS (Q * 2), D DECIMAL(9,2), N VARCHAR(10)) IN DATA1 INDEX IN IDX1 LONG IN LONG1");
    sqlca ca{};
    sqlr_name table{}, schema{};
    ASSERT_EQ(sqlrLoadResolveTableAlias(agent(0), "T", 1, "APP", 3, &table, &schema, &ca), 0);
    EXPECT_EQ(text(table), "T");
    EXPECT_EQ(sqlrLoadResolveTableAlias(agent(0), "NONE", 4, "APP", 3, &table, &schema, &ca), SQLD_TCB_NOT_FOUND);
    EXPECT_EQ(ca.sqlcode, KVT_STORE_NOT_FOUND);
    // The failed lookup had table as its output, so the name is set again before it is used.
    table = name("T");

    sqlrg_pd* pd = nullptr;
    int32_t length = 0, pool = 0, object = 0;
    char kind = 0, kind2 = 0;
    ASSERT_EQ(sqlrLoadGetTableInfo(agent(0), &table, &schema, 9, 3, &pd, &length, &pool, &object, &kind, &kind2, &ca), 0);
    // The length handed back is the descriptor's own size.
    EXPECT_EQ(uint32_t(length), pd->size);
    EXPECT_EQ(pd->columnCount, 5);
    EXPECT_EQ(pd->poolId, pool);
    uint16_t found = 0, id = 0;
    ASSERT_TRUE(find("APP", "T", &found, &id));
    EXPECT_EQ(object, id);

    // The table-space names: a 16-bit length and a 20-byte name at 0, 22 and 44.
    sqlrl_table_parms parms{};
    ASSERT_EQ(sizeof parms, 172u);
    ASSERT_EQ(sqlrl_get_tspace_name(agent(0), &schema, &table, &parms, &ca), 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&parms);
    for (const auto& [at, expected] : {std::pair{0, "DATA1"}, {22, "IDX1"}, {44, "LONG1"}}) {
        uint16_t l = 0;
        std::memcpy(&l, bytes + at, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + at + 2), l), expected);
    }

    // The call is not told how much room the arrays have, so each needs an entry for all five
    // columns of the table.
    std::vector<int32_t> a(5), b(5), flags(5), c(5);
    std::vector<sqlr_name> names(5);
    std::vector<int16_t> types(5);
    std::vector<uint16_t> lengths(5);
    int32_t columns = 0, generated = 0, identity = 0;
    ASSERT_EQ(sizeof(sqlr_name), 132u);
    ASSERT_EQ(sqlrLoadGetColumnInfo(agent(0), pd, a.data(), b.data(), flags.data(), names.data(), types.data(),
                                    lengths.data(), c.data(), &columns, &generated, &identity, &ca), 0);
    EXPECT_EQ(columns, 5);
    // Only TWICE counts as generated. ID is also declared GENERATED ALWAYS, but as the identity it
    // is reported through its own output.
    EXPECT_EQ(generated, 1);
    EXPECT_GT(identity, 0);
    EXPECT_EQ(text(names[2]), "TWICE");
    // ID is NOT NULL and so lacks the nullable flag that the columns below carry.
    EXPECT_EQ(flags[0], SQLR_COLUMN_IDENTITY | SQLR_COLUMN_ALWAYS);
    EXPECT_EQ(flags[1], SQLR_COLUMN_NULLABLE);
    EXPECT_EQ(flags[2], SQLR_COLUMN_GENERATED | SQLR_COLUMN_ALWAYS | SQLR_COLUMN_NULLABLE);
    EXPECT_EQ(types[3], SQLV_TYPE_DECIMAL);
    // A decimal's length packs the scale into the high byte and the precision into the low one:
    // DECIMAL(9,2) gives 2 * 256 + 9 = 521.
    EXPECT_EQ(lengths[3], uint16_t(2 << 8 | 9));
    EXPECT_EQ(c[3], 5);   // the packed bytes of DECIMAL(9,2)
    EXPECT_EQ(c[4], 0);   // a varying column
    // The declared maximum of VARCHAR(10) is in the length, while the fixed size above stays 0.
    EXPECT_EQ(lengths[4], 10);

    int32_t status = 0;
    ASSERT_EQ(sqlrlgcpld(agent(0), &schema, &table, kind, pd, &status, &ca), 0);
    EXPECT_EQ(status, SQLR_CONSTRAINT_GENERATED);
    SQLD_IDEF defs[2];
    // Starts at -1 so that the 0 below is an answer and not the initial value. INDEX IN names a
    // place for indexes but creates none.
    int32_t attr[2], indexes = -1;
    ASSERT_EQ(sizeof(SQLD_IDEF), 200u);
    ASSERT_EQ(sqlrLoadGetIndexInfo(agent(0), pd, defs, attr, 2, &indexes, &ca), 0);
    EXPECT_EQ(indexes, 0);
    uint16_t space = 0;
    ASSERT_EQ(sqlrLoadTablespaceNameToID(agent(0), "USERSPACE1", 10, &space, &ca), 0);
    EXPECT_EQ(space, 2);
    EXPECT_EQ(sqlrLoadTablespaceNameToID(agent(0), "NOSUCH", 6, &space, &ca), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(ca.sqlcode, 100);
    // One node: every hash to node 0, the table on node 0, its first column the partitioning key.
    std::vector<int16_t> map(SQLR_PARTITION_MAP_ENTRIES, 7);
    int16_t mapId = -1;
    int32_t mapBytes = 0, nodeCount = 0;
    ASSERT_EQ(sqlrLoadGetPartitionMap(agent(0), &table, &schema, pd, map.data(), &mapId, &mapBytes, &ca), 0);
    // 8192 bytes are 4096 entries of two bytes each.
    EXPECT_EQ(mapBytes, 8192);
    EXPECT_EQ(std::count(map.begin(), map.end(), 0), SQLR_PARTITION_MAP_ENTRIES);
    int16_t nodes[4] = {-1, -1, -1, -1};
    ASSERT_EQ(sqlrLoadGetNodeInfo(agent(0), pd, mapId, nodes, 4, &nodeCount, &ca), 0);
    EXPECT_EQ(nodeCount, 1);
    EXPECT_EQ(nodes[0], 0);
    uint16_t keyColumns = 9;
    ASSERT_EQ(sqlrLoadGetPartColInfo(agent(0), &table, &schema, pd, &keyColumns, &ca), 0);
    EXPECT_EQ(keyColumns, 1);
    // The descriptor's six objects, the data object first.
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), uint16_t(pool), uint16_t(object), 0, 8, &tcb), 0);
    // One slot for each object kind of a table; a kind the table lacks has object id 0.
    SQLB_OBJECT_DESC objects[SQLD_TCB_OBJECTS];
    ASSERT_EQ(sqldGetTableObjects(agent(0), tcb, objects), 0);
    EXPECT_EQ(objects[0].objectId, object);
    EXPECT_EQ(objects[0].kind, SQLB_OBJ_DATA);
    EXPECT_EQ(objects[1].objectId, 0);  // no index object
    EXPECT_EQ(sqldLoadTableName(agent(0), tcb), 0);
    sqldUnfixTCB(agent(0), tcb);
    sqlrLoadFreeTableInfo(pd);
}

// The generated columns' definitions: each expression as the catalog keeps
// it (as its user wrote it), the columns it reads once each in the order first read, the pairs
// naming them, the identity column among them flagged.
TEST_F(KvtCatalogLoad, TheGeneratedColumnsComeWithTheirExpressionsAndTheColumnsTheyRead) {
    // Columns count from 0: ID 0, Q 1, R 2, SUM1 3, N 4, MIX 5, PLAIN 6. These are the indexes
    // expected below.
    ok("CREATE TABLE APP.G (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER, R DECIMAL(9,2), "
       "SUM1 INTEGER GENERATED ALWAYS AS (Q + ID), N VARCHAR(10), "
       "MIX DECIMAL(11,2) GENERATED ALWAYS AS (CASE WHEN Q > 0 THEN R * Q ELSE R END), PLAIN INTEGER)");
    sqlca ca{};
    sqlr_name table = name("G"), schema = name("APP");
    sqlrg_pd* pd = nullptr;
    int32_t length = 0, pool = 0, object = 0;
    char kind = 0, kind2 = 0;
    ASSERT_EQ(sqlrLoadGetTableInfo(agent(0), &table, &schema, 9, 3, &pd, &length, &pool, &object, &kind, &kind2, &ca), 0);
    std::vector<sqluGenColInfoCol> columns(2);
    std::vector<sqluGenColInfoRef> refs(7);
    // The two counts go in as the room of the arrays, 7 and 2, and come back as the entries used,
    // 3 and 2.
    sqluCGenColDefs defs{refs.data(), columns.data(), int32_t(refs.size()), int32_t(columns.size())};
    ASSERT_EQ(sqlrLoadGetGenColInfo(agent(0), &table, &schema, 2, nullptr, pd, &defs, &ca), 0);
    ASSERT_EQ(defs.columnCount, 2);
    // SUM1 reads Q and ID, and MIX reads Q and R. That is four reads but three references, because
    // both columns share the one for Q.
    ASSERT_EQ(defs.refCount, 3);
    // In MIX, Q comes first because the WHEN condition reads it before R, and the repeated Q and R
    // are not listed again.
    const struct {
        const char* name;
        int32_t index;
        std::vector<std::string> reads;
        const char* text;
    } expected[] = {{"SUM1", 3, {"Q", "ID"}, "Q + ID"}, {"MIX", 5, {"Q", "R"}, "CASE WHEN Q > 0 THEN R * Q ELSE R END"}};
    for (int i = 0; i < 2; ++i) {
        const sqluGenColInfoCol& c = columns[size_t(i)];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.columnIndex, expected[i].index);
        EXPECT_EQ(c.outputType, int32_t(i == 0 ? SQLV_TYPE_INTEGER : SQLV_TYPE_DECIMAL));
        // Built from the stored length, so the test does not rely on a terminating zero.
        const std::string text(c.expression, size_t(c.expressionLength));
        EXPECT_EQ(text, expected[i].text);
        ASSERT_EQ(size_t(c.pairCount), expected[i].reads.size());
        for (int32_t p = 0; p < c.pairCount; ++p) {
            // The pairs are one flat array: the even place holds the table's column index and the
            // odd place the position in refs. For SUM1 the column indexes are 1 for Q and then 0
            // for ID.
            const sqluGenColInfoRef& ref = refs[size_t(c.pairs[2 * p + 1])];
            EXPECT_EQ(std::string(ref.name), expected[i].reads[size_t(p)]);
            EXPECT_EQ(c.pairs[2 * p], ref.columnIndex);
            EXPECT_EQ(ref.flags, ref.columnIndex == 0 ? uint32_t(SQLR_COLUMN_IDENTITY) : 0u);
        }
        // Each column's expression and pairs are separate blocks that the caller has to free; the
        // refs and columns arrays are the test's own vectors.
        sqlofmblkEx(c.expression);
        sqlofmblkEx(c.pairs);
    }
    // The references stand in the order first read, Q, ID, R, so the third is R with its
    // DECIMAL(9,2).
    EXPECT_EQ(refs[2].type, int32_t(SQLV_TYPE_DECIMAL));
    EXPECT_EQ(refs[2].scale, 2);
    // References past the room given are refused.
    defs = {refs.data(), columns.data(), 1, 2};
    // The table needs three references and the room given is one.
    EXPECT_EQ(sqlrLoadGetGenColInfo(agent(0), &table, &schema, 2, nullptr, pd, &defs, &ca), SQLO_AREA_TOO_SMALL);
    sqlrLoadFreeTableInfo(pd);
}

TEST_F(KvtCatalogLoad, ACatalogRowThatDdlHoldsIsWaitedForUntilTheLockTimeOut) {
    // The lock time-out is written to the configuration file while the database is closed, so that
    // the open below reads it.
    close();
    kvt::inst::ConfigBlock cfg(kvt::inst::ConfigScope::Database);
    ASSERT_EQ(cfg.set("LOCKTIMEOUT", "10"), 0);
    ASSERT_EQ(kvt::inst::writeConfig(folder_ + "/db.cfg", cfg), 0);
    open();
    ok("CREATE TABLE BUSY (A INTEGER)");
    sqlr_name table = name("BUSY"), schema = name("TESTER");
    // Agent 1 holds the row as a DDL of the table does.
    SQLP_LOCKNAME lock{};
    // The service names the lock of the table's catalog row, so the test holds exactly the row
    // that the reader will ask for.
    ASSERT_EQ(sqlrLoadGetSysTablesLockName(agent(1), &table, &schema, &lock), 0);
    EXPECT_EQ(lock.kind, SQLP_KIND_ROW);
    SQLP_LOCK_REQUEST held{};
    held.poolId = lock.poolId;
    held.objectId = lock.objectId;
    held.rowId = lock.rowId;
    held.kind = lock.kind;
    held.mode = SQLP_MODE_X;
    // Held for the unit of work, so the lock stays until kvtLockEndUnitOfWork is called for agent
    // 1 below.
    held.duration = SQLP_DURATION_UNIT;
    held.mark = SQLP_REQUEST_MARK;
    ASSERT_EQ(sqlplrq(agent(1), &held), 0);
    // Must come before the reader starts, so that its wait is measured on the manual clock.
    kvtClockUseManual(0);
    // The reader blocks on the lock, so it needs a thread of its own while this one moves the
    // clock. The names it captures by reference outlive it, because the result is fetched before
    // they go.
    auto reader = std::async(std::launch::async, [&] {
        sqlca ca{};
        sqlrg_pd* pd = nullptr;
        const int rc = sqlrLoadGetTableInfo(agent(0), &table, &schema, 9, 3, &pd, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &ca);
        sqlrLoadFreeTableInfo(pd);
        return std::make_pair(rc, ca.sqlcode);
    });
    // Advancing before the reader sleeps would move the time its wait starts from, and the
    // time-out would then not be reached.
    ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() > 0; }, "the reader's wait"));
    // The clock counts microseconds: ten seconds are 10,000,000, and one more takes it past the
    // limit.
    ASSERT_EQ(kvtClockAdvance(10'000'001), 0);
    const auto [rc, sqlcode] = reader.get();
    EXPECT_EQ(rc, int(0x80100044));
    EXPECT_EQ(sqlcode, -911);
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(1)), 0);
    sqlca ca{};
    sqlrg_pd* pd = nullptr;
    // The same call succeeds once agent 1 has let go, so the lock alone caused the failure above.
    EXPECT_EQ(sqlrLoadGetTableInfo(agent(0), &table, &schema, 9, 3, &pd, nullptr, nullptr, nullptr, nullptr, nullptr, &ca), 0);
    sqlrLoadFreeTableInfo(pd);
}

TEST_F(KvtCatalogLoad, TheLoadAuthorityComesFromTheDatabasesGrants) {
    ok("CREATE TABLE T (A INTEGER)");
    static_assert(sizeof(sqlr_aainfo2) == 64, "the authorization-id information is 64 bytes");
    sqlr_name table = name("T"), schema = name("TESTER");
    sqlca ca{};
    int32_t result = -1;
    // The process's user owns the database: it holds every authority.
    ASSERT_EQ(sqlr_check_load_auth(agent(0), &schema, &table, 0, 0, 'R', 'I', 1, &result, &ca), 0);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(kvtAgentSetAuthid(agent(0), "someone"), 0);
    sqlr_aainfo2 info{};
    ASSERT_EQ(sqlra_get_authid_info(agent(0), 2, &info, &ca), 0);
    // The id was set in lower case and is reported in upper case.
    EXPECT_EQ(std::string(info.authid, info.authidLength), "SOMEONE");
    // The cases depend on their order, because grants add up. LOAD is enough for action 'I' but
    // not for 'R', which is refused until CONTROL is granted as well.
    const struct {
        const char* grant;  // made before the checks, or null
        char action;
        int32_t expected;
    } cases[] = {
        {nullptr, 'I', KVT_STORE_NOT_AUTHORIZED},
        {"LOAD", 'I', 0},
        {nullptr, 'R', KVT_STORE_NOT_AUTHORIZED},
        {"CONTROL", 'R', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.action) + (c.grant ? c.grant : ""));
        if (c.grant) {
            ASSERT_EQ(kvtGrantWrite(folder_.c_str(), "someone", c.grant), 0);
        }
        // Cleared for each case, so a code left by an earlier refusal cannot pass for this one's.
        ca = sqlca{};
        // The call returns 0 for a refusal too, since the check itself worked; the verdict is in
        // result and in the sqlcode.
        ASSERT_EQ(sqlr_check_load_auth(agent(0), &schema, &table, 0, 0, c.action, 'I', 1, &result, &ca), 0);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ca.sqlcode, c.expected);
    }
    EXPECT_EQ(kvtGrantWrite(folder_.c_str(), "someone; rm", "LOAD"), SQLO_CALL_FAILED);
    ASSERT_EQ(kvtAgentSetAuthid(agent(0), nullptr), 0);
}

TEST_F(KvtCatalogLoad, TheUtilitiesAuthorityIsDbadmOfTheGrantsOrTheInstanceOwners) {
    sqlca ca{}, scratch{};
    // Passes without a grant, since the agent still runs under the owner's id.
    EXPECT_EQ(sqlex_get_user_authinfo(agent(0), 0, 1, 1, 0x200C3, 0, &ca, &scratch), 0);
    ASSERT_EQ(kvtAgentSetAuthid(agent(0), "someone"), 0);
    // LOAD and CONTROL are enough for the load's own check above but not here, not even both
    // together, as the first is still in place when the second is added.
    for (const char* grant : {"LOAD", "CONTROL"}) {
        ASSERT_EQ(kvtGrantWrite(folder_.c_str(), "someone", grant), 0);
        ca = sqlca{};
        EXPECT_EQ(sqlex_get_user_authinfo(agent(0), 0, 1, 1, 65, 0, &ca, &scratch), SQLEX_AUTH_REFUSED) << grant;
        EXPECT_EQ(ca.sqlcode, KVT_STORE_NO_AUTHORITY);
        // The message token names the refused id, and its length comes from sqlerrml.
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "SOMEONE");
    }
    ASSERT_EQ(kvtGrantWrite(folder_.c_str(), "someone", "DBADM"), 0);
    ca = sqlca{};
    EXPECT_EQ(sqlex_get_user_authinfo(agent(0), 0, 1, 1, 195, 0, &ca, &scratch), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    ASSERT_EQ(kvtAgentSetAuthid(agent(0), nullptr), 0);
}

TEST_F(KvtCatalogLoad, CheckPendingAndTheGeneratedColumnsCheckOutlastARestart) {
    ok("CREATE TABLE G (A INTEGER, B INTEGER GENERATED ALWAYS AS (A + 1))");
    ok("CREATE TABLE P (A INTEGER)");
    const sqlr_name schema = name("TESTER"), g = name("G"), p = name("P"), missing = name("NOSUCH");
    // Reads the table's mark from scratch on each call: a new snapshot gives the numbers, then the
    // descriptor is fixed and its flags are masked. It reads catalog_ at the time of the call, so
    // it also works after a restart. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    auto state = [&](const char* table) {
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        EXPECT_EQ(kvtCatalogSnapshotTake(catalog_, &s), 0);
        uint16_t pool = 0, id = 0;
        EXPECT_EQ(kvtCatalogSnapshotFind(s, "TESTER", table, &pool, &id), 0);
        kvtCatalogSnapshotRelease(s);
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent(0), pool, id, 0, 8, &tcb), 0);
        // The flags are copied while the descriptor is fixed, because it must not be read after
        // the unfix. If the fix failed the mark reads as 0.
        const uint32_t flags = tcb ? tcb->flags : 0;
        if (tcb) sqldUnfixTCB(agent(0), tcb);
        return flags & SQLD_TCB_LOAD_MARK;
    };
    sqlca ca{};
    EXPECT_EQ(sqlr_turnoff_constr(agent(0), &missing, &schema, &missing, 'I', 0, 0, &ca), SQLD_TCB_NOT_FOUND);
    EXPECT_EQ(ca.sqlcode, KVT_STORE_NOT_FOUND);
    EXPECT_EQ(state("G"), 0u);
    ASSERT_EQ(sqlr_turnoff_constr(agent(0), &g, &schema, &g, 'I', 0, 0, &ca), 0);
    // P has no generated column and is set with 'R' where G uses 'I'; the mark must appear for
    // both.
    ASSERT_EQ(sqlr_turnoff_constr(agent(0), &p, &schema, &p, 'R', 0, 0, &ca), 0);
    EXPECT_EQ(state("G"), uint32_t(SQLD_TCB_LOAD_MARK));
    restart();
    EXPECT_EQ(state("G"), uint32_t(SQLD_TCB_LOAD_MARK));
    EXPECT_EQ(state("P"), uint32_t(SQLD_TCB_LOAD_MARK));
    // The generated columns checked: the table stays in check pending.
    ASSERT_EQ(sqlrLoadSetConstCheckedGen(agent(0), &g, &schema, 'T'), 0);
    EXPECT_EQ(sqlrLoadSetConstCheckedGen(agent(0), &missing, &schema, 'T'), SQLD_TCB_NOT_FOUND);
    // A second restart shows that recording the check did not clear the stored mark.
    restart();
    EXPECT_EQ(state("G"), uint32_t(SQLD_TCB_LOAD_MARK));
}

}  // namespace
