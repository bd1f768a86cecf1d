// A partitioned load from a cursor over three in-process nodes, issued on
// node 0 where the source table lies: the coordinator fetches the cursor,
// turns its LOB locators into LOB files, feeds the partitioning sub-agents
// and the load sub-agents load every node's share. Each target row must
// sit on the node that the test's own CRC-32 of the documented key bytes
// and the load's map name, its LOB value equal to the source's, and the
// cursor must hold no locator once the load has ended.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kvtsql.h"
#include "partitionloadrig.h"
#include "parthashtestsupport.h"
#include "sqlr.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusReplyDescs.h"
#include "sqlusSARouter.h"
#include "sqlusPartInfo.h"

namespace {

using partloadrig::Outcome;
using partloadrig::PartitionLoad;

// The bucket by the documented key bytes: INTEGER as four bytes, then the
// VARCHAR's text without its trailing blanks.
uint32_t bucketOf(int32_t number, std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return parthashtest::bucketOf(parthashtest::integerBytes(number) + text);
}

// The coordinator's totals of each load: partitioning (read, rejected,
// partitioned) and the load's six counters.
// The locators the cursor still holds when every group has ended, before
// the coordinator closes it: the mini task freed the others.
std::vector<uint64_t> g_partTotals, g_loadTotals;
uint32_t g_heldAtEnd = ~0u;
int recordingDriver(LdReqDesc* request, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA* sd) {
    const int rc = int(sqluvtld(request, coordinator, sd));
    g_heldAtEnd = coordinator->cursorFeed ? kvtLocatorsHeld(coordinator->agent) : ~0u;
    const sqlusCoordStatsDesc* s = coordinator->stats;
    g_partTotals.assign(s->partTotals, s->partTotals + 3);
    g_loadTotals.assign(s->loadTotals, s->loadTotals + SQLUS_LOAD_REPLY_COUNTERS);
    return rc;
}

struct Row {
    std::string key2, doc;
    bool docNull = false;
    bool operator==(const Row&) const = default;
};

class CursorMppLoad : public ::testing::Test {
protected:
    // At most four locators at once in this process (read at its first
    // locator): the cursor's fetch waits until the mini task freed the
    // locators of the buffers already sent.
    CursorMppLoad() : rig((setenv("KVT_MAX_LOCATORS", "4", 1), "cursormppload")) {
        sqlusSetCoordinatorDriver(&recordingDriver);
    }
    ~CursorMppLoad() override { sqlusSetCoordinatorDriver(nullptr); }
    void SetUp() override {
        const std::string why = rig.open();
        ASSERT_TRUE(why.empty()) << why;
    }
    // The rows of `table` on `node`: C1 -> (C2, DOC).
    std::map<int32_t, Row> rowsOn(int node, const std::string& table) {
        std::map<int32_t, Row> out;
        rig.harness.run(
            [&](sqle_agent_privatecb* agent) {
                KVT_SQL_SESSION* session = nullptr;
                ASSERT_EQ(kvtSqlSessionOpen(rig.harness.database(node).catalog, agent, "KVTOWNER", &session), 0);
                const std::string text = "SELECT C1, C2, DOC FROM " + table;
                KVT_SQL_STMT* st = nullptr;
                sqlca ca{};
                ASSERT_EQ(kvtSqlPrepare(session, text.c_str(), uint32_t(text.size()), &st, &ca), 0) << ca.sqlcode;
                std::vector<char> room(1 << 20);
                auto column = [&](int c, bool* isNull) {
                    sqlz_value v{};
                    EXPECT_EQ(kvtSqlColumnValue(st, c, &v), 0);
                    uint32_t n = 0;
                    const int rc = kvtSqlColumnCanonical(st, c, room.data(), uint32_t(room.size()), &n);
                    if (isNull) *isNull = (v.flags & SQLZ_VALUE_NULL) != 0;
                    return rc == 0 ? std::string(room.data(), n) : std::string();
                };
                while (kvtSqlStep(st, &ca) == 0) {
                    Row r;
                    const int32_t k = std::stoi(column(0, nullptr));
                    r.key2 = column(1, nullptr);
                    if (r.key2.size() >= 2 && r.key2.front() == '"') r.key2 = r.key2.substr(1, r.key2.size() - 2);
                    r.doc = column(2, &r.docNull);
                    EXPECT_EQ(out.count(k), 0u) << "a row loaded twice: " << k;
                    out[k] = r;
                }
                EXPECT_GE(ca.sqlcode, 0);
                (void)kvtSqlFinalize(st);
                (void)kvtSqlSessionClose(session);
            },
            node);
        return out;
    }
    partloadrig::Rig rig;
};

class CursorMppLoadOver : public CursorMppLoad, public ::testing::WithParamInterface<std::vector<uint16_t>> {};

// The catalog's partitioning node (the coordinator's), or nodes 1 and 2,
// each of which gets its share of the cursor's buffers.
TEST_P(CursorMppLoadOver, EveryRowLandsOnItsNodeWithItsLobAndNoLocatorStaysHeld) {
    const std::vector<uint16_t> partitioning = GetParam();
    // The source lies on the coordinator's node alone.
    ASSERT_EQ(rig.ddl("CREATE DATABASE PARTITION GROUP G0 ON DBPARTITIONNUMS (0)"), "");
    ASSERT_EQ(rig.ddl("CREATE TABLESPACE SRCTS IN DATABASE PARTITION GROUP G0 MANAGED BY SYSTEM USING ('SRCTS')"), "");
    ASSERT_EQ(rig.ddl("CREATE TABLE DOCSRC (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M)) IN SRCTS"), "");
    ASSERT_EQ(rig.ddl("CREATE TABLE DOCS (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M)) IN SALESTS "
                      "PARTITIONING KEY (C1, C2)"),
              "");
    // Values above 32,703 bytes travel as locators; a few nulls and short ones inline.
    std::map<int32_t, Row> source;
    std::vector<std::string> inserts;
    for (int i = 0; i < 120; ++i) {
        const int32_t k = i * 7919 - 40000;
        Row r;
        r.key2 = "k" + std::to_string(i % 17);
        r.docNull = i % 11 == 0;
        if (!r.docNull) r.doc = i % 4 == 0 ? std::string(40000 + i, char('a' + i % 26)) : "d" + std::to_string(i);
        source[k] = r;
        inserts.push_back("INSERT INTO DOCSRC VALUES (" + std::to_string(k) + ", '" + r.key2 + "', " +
                          (r.docNull ? std::string("NULL") : "'" + r.doc + "'") + ")");
    }
    rig.harness.run(
        [&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(rig.harness.database(0).catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            for (const std::string& s : inserts)
                ASSERT_EQ(kvtSqlExecute(session, s.c_str(), &ca), 0) << s << " " << std::string(ca.sqlerrmc, ca.sqlerrml) << " " << std::string(ca.sqlerrp, 8);
            ASSERT_EQ(kvtSqlCommit(session, &ca), 0);
            ASSERT_EQ(kvtSqlSessionClose(session), 0);
        },
        0);

    const std::map<int32_t, Row> canonical = rowsOn(0, "DOCSRC");
    ASSERT_EQ(canonical.size(), source.size());
    uint32_t held = ~0u;
    const Outcome o = rig.run("", [&](PartitionLoad& l) {
        l.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD;
        l.table = "DOCS";
        l.cursor = "SELECT C1, C2, DOC FROM DOCSRC";
        l.partitioningNodes = partitioning;
        l.afterLoad = [&](sqle_agent_privatecb* agent) { held = kvtLocatorsHeld(agent); };
    });
    ASSERT_EQ(o.ca.sqlcode, 0) << std::string(o.ca.sqlerrmc, o.ca.sqlerrml) << " " << std::string(o.ca.sqlerrp, 8);
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(g_heldAtEnd, 0u);
    // The coordinator fed the partitioning sub-agents and a mini task ran.
    EXPECT_EQ(o.flagsWord & (SQLUS_PHASE_COORD_FEED | SQLUS_PHASE_MINI_TASK | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD),
              SQLUS_PHASE_COORD_FEED | SQLUS_PHASE_MINI_TASK | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD);
    // Every row read and partitioned once, and loaded.
    EXPECT_EQ(g_partTotals, (std::vector<uint64_t>{source.size(), 0, source.size()}));
    ASSERT_EQ(g_loadTotals.size(), size_t(SQLUS_LOAD_REPLY_COUNTERS));
    EXPECT_EQ(g_loadTotals[0], source.size());
    EXPECT_EQ(g_loadTotals[2], source.size());
    // The LOB files the coordinator's node wrote are gone with the load.
    EXPECT_TRUE(rig.filesEndingWith(".000").empty() || [&] {
        for (const auto& f : rig.filesEndingWith(".000"))
            if (f.filename().string().starts_with("xlob.lob")) return false;
        return true;
    }());
    ASSERT_EQ(o.map.size(), size_t(SQLUS_PINFO_MAP_ENTRIES));
    // The nodes dropped as a killed process leaves them and opened again
    // from disk: the load's rows are there, each on its node.
    rig.harness.crash();
    std::map<int32_t, Row> loaded;
    for (int n = 0; n < partloadrig::kNodes; ++n) {
        SCOPED_TRACE(n);
        for (const auto& [k, r] : rowsOn(n, "DOCS")) {
            EXPECT_EQ(o.map[bucketOf(k, r.key2)], n) << k << " " << r.key2;
            EXPECT_EQ(loaded.count(k), 0u) << "on two nodes: " << k;
            loaded[k] = r;
        }
    }
    EXPECT_EQ(loaded.size(), source.size());
    for (const auto& [k, r] : canonical) {
        SCOPED_TRACE(k);
        ASSERT_EQ(loaded.count(k), 1u);
        EXPECT_EQ(loaded[k].key2, r.key2);
        EXPECT_EQ(loaded[k].docNull, source[k].docNull);
        EXPECT_EQ(loaded[k].doc.size(), r.doc.size());
        EXPECT_TRUE(loaded[k].doc == r.doc);
    }
}

INSTANTIATE_TEST_SUITE_P(Partitioning, CursorMppLoadOver,
                         ::testing::Values(std::vector<uint16_t>{}, std::vector<uint16_t>{1, 2}));

// A cursor load whose groups cannot be built (no load kind on this node)
// fails with the group's code; the cursor it opened is closed again and
// holds no locator.
TEST_F(CursorMppLoad, ALoadWhoseGroupsCannotStartFailsAndClosesItsCursor) {
    ASSERT_EQ(rig.ddl("CREATE TABLE DOCSRC (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M))"), "");
    ASSERT_EQ(rig.ddl("CREATE TABLE DOCS (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M)) IN SALESTS "
                      "PARTITIONING KEY (C1, C2)"),
              "");
    const sqlusGroupKind* const loadKind = sqlusFindGroupKind(SQLUS_SUB_LOAD);
    sqlusSetGroupKind(SQLUS_SUB_LOAD, nullptr);
    uint32_t held = ~0u;
    const Outcome o = rig.run("", [&](PartitionLoad& l) {
        l.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD;
        l.table = "DOCS";
        l.cursor = "SELECT C1, C2, DOC FROM DOCSRC";
        l.afterLoad = [&](sqle_agent_privatecb* agent) { held = kvtLocatorsHeld(agent); };
    });
    sqlusSetGroupKind(SQLUS_SUB_LOAD, loadKind);
    EXPECT_EQ(o.ca.sqlcode, SQLUS_RC_KIND_NOT_BUILT);
    EXPECT_EQ(held, 0u);
}

}  // namespace
