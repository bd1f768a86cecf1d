// The catalog sub-agent over three in-process nodes of a partitioned
// database whose table lies on all three: the coordinator on node 1 sends
// the load request to the catalog node 0 and gets it back completed (the
// table's nodes, the flags word, the loading and partitioning nodes with
// their init replies), the load recorded in node 0's load list; a second
// load whose partitioning lands on node 2, where a first load holds the
// partitioning lock, fails there with -2038; the real catalog step of a
// load whose thread has a coordinator reaches the sub-agent; an invalid
// mode leaves the load without phases.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "initsatestsupport.h"
#include "kvtcatalog.h"
#include "sqluint.h"
#include "sqluCatalog.h"
#include "sqlusCatalogSA.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqloedu.h"
#include "sqlzkrcb.h"

// Runs the catalog step of a partitioned load inside one process and checks both what travels back
// to the coordinator and what stays behind on the catalog node. The fixture registers the
// sub-agent router, serves the nodes and creates the table; prepare() then builds a request on
// node 1, sends it through sqlusCoordCatalogSA and copies the result into an Outcome. loadList()
// reads node 0's list with the ids from that Outcome. One test goes through sqluCatalog instead,
// with its coordinator hung on the thread's load control block. Captured diagnostic text shows
// which sub-agents ran.
extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partcoordtest::FirstLoad;
using partcoordtest::Load;
using partcoordtest::TestPool;

// The coordinator's node differs from the catalog node 0, so the request has to leave node 1 and
// its reply has to come back.
constexpr int kNodes = 3, kCoordinatorNode = 1;

class CatalogSA : public testing::Test {
protected:
    // The router is registered and each node is opened and marked as partitioned before the nodes
    // are served. The DDL follows the serving because its statements have to reach every node.
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        for (int n = 0; n < kNodes; ++n) {
            ASSERT_EQ(harness.openCode(n), 0);
            harness.krcb(n).instanceType = SQLZ_INSTANCE_PARTITIONED;
            harness.application(n).catalogNode = 0;
        }
        ASSERT_EQ(harness.servePartitions(), 0);
        ddl("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')");
        ddl("CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SALESTS");
        // The temporary stream dies at the end of the statement, so the one-row file is flushed
        // and closed before a test names it as input.
        std::ofstream(scratch.file("sales.del")) << "1,\"a\"\n";
    }
    // On the catalog node's thread: the statement reaches every node.
    void ddl(const std::string& text) {
        harness.run(
            [&](sqle_agent_privatecb*) {
                sqlca ca{};
                ASSERT_EQ(kvtCatalogExecute(harness.database(0).catalog, "KVTOWNER", text.c_str(), &ca), 0)
                    << text << " " << ca.sqlcode;
            },
            0);
    }

    // What the coordinator got back.
    struct Outcome {
        // Stays -1 when an ASSERT inside the lambda of prepare() returns early, so a request that
        // was never sent cannot pass for a success.
        int rc = -1;
        sqlca load{};
        uint16_t flagsWord = 0;
        std::string loading, partitioning;
        int32_t tableNodes = 0;
        int32_t poolId = 0, objectId = 0;
    };
    // A null list and an empty one both give an empty string. Nodes 0, 1 and 2 give "0 1 2 " in
    // list order and with the trailing blank, which the tests compare literally.
    static std::string listOf(const sqluNodeArray* list) {
        std::string out;
        for (int32_t i = 0; list && i < list->count(); ++i) out += std::to_string(list->nodeAt(i)) + " ";
        return out;
    }
    // The load request of SALES with `mode` from node 1 through the catalog
    // sub-agent.
    Outcome prepare(uint16_t mode, int partitioningNode = -1) {
        Outcome o;
        // Pool, load and coordinator live only as long as the lambda, so whatever a test looks at
        // later is copied into the Outcome before it ends.
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                Load load(pool.pool);
                ASSERT_TRUE(load.ok);
                std::string table = "SALES", schema = "KVTOWNER";
                load.request.table = table.data();
                load.request.schema = schema.data();
                load.request.tableLength = uint32_t(table.size());
                load.request.schemaLength = uint32_t(schema.size());
                load.request.homeNode = kCoordinatorNode;
                load.mpp.optionBits = SQLU_MPP_OPTIONS_GIVEN;
                load.mpp.mode = mode;
                load.names(scratch.file("sales.del"));
                // With -1 the request names no partitioning node of its own. Otherwise the list is
                // a single uint16_t from the load's pool, hence the two bytes and the count of 1.
                if (partitioningNode >= 0) {
                    void* block = nullptr;
                    ASSERT_EQ(sqlogmblk(pool.pool, 2, 0, &block), 0);
                    load.mpp.partitioningNodes.nodes = static_cast<uint16_t*>(block);
                    load.mpp.partitioningNodes.nodes[0] = uint16_t(partitioningNode);
                    load.mpp.partitioningNodes.count = 1;
                }
                sqluTableInfo* info = load.request.tableInfo;
                ASSERT_EQ(info->getBasicInfo(agent, load.request.table, load.request.schema, 0, nullptr,
                                             &load.request.requestSqlca),
                          0);
                // The ids are kept because loadList() finds the load by them after this request is
                // gone.
                o.poolId = info->poolId;
                o.objectId = info->objectId;
                sqlusMPPCoordinator coordinator;
                coordinator.request = &load.request;
                coordinator.agent = agent;
                coordinator.pool = pool.pool;
                o.rc = sqlusCoordCatalogSA(1, info, &coordinator);
                o.load = load.request.requestSqlca;
                // The same field carries the mode into the call and the flags word out of it, so
                // it must be read after sqlusCoordCatalogSA.
                o.flagsWord = load.mpp.mode;
                // -1 tells a missing node list from an empty one, whose count would be 0. The
                // lists are reached through the request again, not through info, so they are those
                // the request holds after the call.
                o.tableNodes = load.request.tableInfo->tableNodes ? load.request.tableInfo->tableNodes->count() : -1;
                o.loading = listOf(load.request.tableInfo->loadNodes);
                o.partitioning = listOf(load.request.tableInfo->partitioningNodes);
                // The names the reply brought are the request's own.
                if (!load.request.namesOwned) load.request.table = load.request.schema = nullptr;
            },
            kCoordinatorNode);
        return o;
    }
    // Node 0's load list of the table.
    SQLU_RESOURCE_SUMMARY loadList(int32_t poolId, int32_t objectId) {
        // The summary starts zeroed and the lookup's result is dropped, so a load that is not
        // listed shows as totals[0] == 0.
        SQLU_RESOURCE_SUMMARY s{};
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                (void)sqlullstGetEntry(agent->database, uint32_t(poolId), uint32_t(objectId), &s);
            },
            0);
        return s;
    }

    // Members are built in this order and destroyed in reverse: the harness needs the scratch
    // folder for its databases, and the hooks outlive the harness.
    KVT_DATAUTIL_HOOKS hooks{};
    zqtest::KvtTestInstall install{kNodes, {}, {}};
    zqtest::ScratchFolder scratch{"catalogsa"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), kNodes};
};

TEST_F(CatalogSA, TheCatalogNodeCompletesTheRequestReservesTheNodesAndListsTheLoad) {
    datautiltest::DiagCapture diag;
    const Outcome o = prepare(SQLUS_LOAD_MODE_PARTITION_AND_LOAD);
    ASSERT_EQ(o.rc, 0) << o.load.sqlcode << "\n" << diag.all();
    EXPECT_EQ(o.load.sqlcode, 0);
    EXPECT_EQ(o.tableNodes, 3);
    EXPECT_EQ(o.flagsWord, SQLUS_PHASE_PREPART | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD);
    EXPECT_EQ(o.loading, "0 1 2 ");
    // The request named no partitioning nodes, so the test does not fix which ones are chosen,
    // only that there are some.
    EXPECT_FALSE(o.partitioning.empty());
    const std::string log = diag.all();
    EXPECT_NE(log.find("Catalog Sub Agent running now!"), std::string::npos);
    EXPECT_NE(log.find("Init SA is running! 1"), std::string::npos) << "the loading nodes reserved";
    EXPECT_NE(log.find("Init SA is running! 2"), std::string::npos) << "the partitioning nodes reserved";
    EXPECT_NE(log.find("Init SA is running! 4"), std::string::npos) << "the pre-partitioning node reserved";
    const SQLU_RESOURCE_SUMMARY s = loadList(o.poolId, o.objectId);
    EXPECT_EQ(s.totals[0], 3u) << "three nodes load the table";
    // The total alone would not tell which nodes were counted, so each node's bit in the matching
    // set is checked too.
    for (int n = 0; n < kNodes; ++n) EXPECT_TRUE(sqluNodeInMask(s.sets[0], n)) << n;
    EXPECT_TRUE(sqluNodeInMask(s.sets[2], kCoordinatorNode)) << "pre-partitioned where it was issued";
}

TEST_F(CatalogSA, ASecondLoadPartitioningWhereTheFirstDoesFailsThereWithMinus2038) {
    int32_t poolId = 0, objectId = 0;
    // The table's ids are fetched first, on node 2, because the lock of the first load is taken
    // for exactly this pool and object.
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            Load load(pool.pool);
            ASSERT_TRUE(load.ok);
            std::string table = "SALES", schema = "KVTOWNER";
            ASSERT_EQ(load.request.tableInfo->getBasicInfo(agent, table.data(), schema.data(), 0, nullptr,
                                                           &load.request.requestSqlca),
                      0);
            poolId = load.request.tableInfo->poolId;
            objectId = load.request.tableInfo->objectId;
        },
        2);
    // Lives to the end of the test, so the lock on node 2 is held throughout prepare(). The
    // capture starts after it and holds only the second load's messages.
    FirstLoad first(harness.database(2), 2, poolId, objectId);
    datautiltest::DiagCapture diag;
    const Outcome o = prepare(SQLUS_LOAD_MODE_PARTITION_AND_LOAD, 2);
    EXPECT_EQ(o.partitioning, "2 ");
    EXPECT_EQ(o.rc, -2038);
    EXPECT_EQ(o.load.sqlcode, -2038) << diag.all();
    // The token is taken by its length field, since sqlerrmc need not end in a null byte.
    EXPECT_EQ(std::string(o.load.sqlerrmc, size_t(o.load.sqlerrml)), std::to_string(int(SQLP_LOCK_TIMEOUT)));
    EXPECT_NE(diag.all().find("Catalog SA: failure acquiring partitioning resources."), std::string::npos);
    EXPECT_EQ(loadList(poolId, objectId).totals[0], 0u) << "a refused load is not listed";
}

// The real catalog step on node 1 of a partitioned instance reaches the
// catalog sub-agent through the coordinator of the thread's load.
TEST_F(CatalogSA, TheCatalogStepOfALoadWithACoordinatorRunsIt) {
    datautiltest::DiagCapture diag;
    // Set to a failure so that an ASSERT leaving the lambda early still fails the check of rc
    // below.
    int rc = -1;
    sqlca ca{};
    uint16_t flagsWord = 0;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            Load load(pool.pool);
            ASSERT_TRUE(load.ok);
            std::string table = "SALES", schema = "KVTOWNER";
            load.request.table = table.data();
            load.request.schema = schema.data();
            load.request.tableLength = uint32_t(table.size());
            load.request.schemaLength = uint32_t(schema.size());
            load.request.requestWordA = SQLU_OPERATION_LOAD;
            load.request.homeNode = kCoordinatorNode;
            load.mpp.optionBits = SQLU_MPP_OPTIONS_GIVEN;
            load.mpp.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD;
            load.names(scratch.file("sales.del"));
            sqlusMPPCoordinator coordinator;
            coordinator.request = &load.request;
            coordinator.agent = agent;
            coordinator.pool = pool.pool;
            // This block is how the catalog step learns of the coordinator, which is not among the
            // arguments of sqluCatalog.
            sqlu_loadapi_load_cb block{};
            block.coordinator = &coordinator;
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* const saved = sd->loadControl;
            // No ASSERT may stand between here and the restore: it would return from the lambda
            // and leave the thread's static data pointing at a dead local block.
            sd->loadControl = &block;
            sqluCatalogContext context{};
            sqlca constraint{};
            rc = sqluCatalog(agent, &load.request, &context, nullptr, nullptr, load.request.tableInfo, &constraint,
                             &ca);
            sd->loadControl = saved;
            flagsWord = load.mpp.mode;
            // The two strings are declared after the load and so die before it. Unless the request
            // owns its names by now, the pointers are cleared so that its teardown finds none that
            // dangle.
            if (!load.request.namesOwned) load.request.table = load.request.schema = nullptr;
        },
        kCoordinatorNode);
    EXPECT_EQ(rc, 0) << ca.sqlcode << "\n" << diag.all();
    EXPECT_NE(diag.all().find("Catalog Sub Agent running now!"), std::string::npos);
    EXPECT_EQ(flagsWord, SQLUS_PHASE_PREPART | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD);
}

TEST_F(CatalogSA, AnInvalidModeLeavesTheLoadWithoutPhases) {
    datautiltest::DiagCapture diag;
    // The call itself succeeds with 0. Only the flags word, still the plain 6 with no phase bit
    // added, and the message show that the mode was refused.
    const Outcome o = prepare(6);
    EXPECT_EQ(o.rc, 0) << o.load.sqlcode;
    EXPECT_EQ(o.flagsWord, 6);
    EXPECT_NE(diag.all().find("Invalid external load mode"), std::string::npos);
}

}  // namespace
