// The load sub-agent with its real steps over its node's own partition
// file: node 0 of a three-node harness reads the table's catalog
// information as the catalog step does and sends the load request to node
// 1, whose sub-agent loads "<name>.001" into its part of the table through
// the load driver; the reply's counters are the load's and the node's rows
// are the file's good lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "loadsatestsupport.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"
#include "sqlusFlagsWord.h"
#include "sqlusReplyCallbacks.h"
#include "LdReqDesc.h"
#include "LoadTableFixture.h"
#include "catalogtestutil.h"
#include "programrun.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqlusPartInfo.h"
#include "sqlu_header.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusLoadSA.h"
#include "sqlusSARouter.h"
#include "sqluvtld.h"
#include "sqlzkrcb.h"
#include "targetpaths.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class LoadSAPartitionFile : public loadtabletest::LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        hooks_.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(db_, 3);
        for (int n = 0; n < 3; ++n) ASSERT_EQ(harness_->openCode(n), 0);
        ASSERT_EQ(harness_->servePartitions(), 0);
        for (int n = 0; n < 3; ++n) harness_->krcb(n).instanceType = SQLZ_INSTANCE_PARTITIONED;
    }
    void ddl(const std::string& text) {
        harness_->run(
            [&](sqle_agent_privatecb*) {
                sqlca ca{};
                ASSERT_EQ(kvtCatalogExecute(harness_->database(0).catalog, "KVTOWNER", text.c_str(), &ca), 0)
                    << text << " " << ca.sqlcode;
            },
            0);
    }
    std::vector<std::string> dump(int node, const std::string& table) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "/NODE%04d", node);
        const zqtest::ProgramEnd out = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + folder, "KVTOWNER." + table, "--canonical-csv"}, {});
        EXPECT_EQ(out.status, 0) << out.err;
        return linesOf(out.out);
    }

    // The request of the load group for `node`: the load's descriptor with
    // the table's catalog information, a new load (INSERT) of `base`.
    // With `stream` the rows come over node's data socket: the start
    // reply's port goes to `stream`, which sends them.
    void loadOn(int node, const std::string& name, const std::string& base, sqlca* final, uint64_t* counters,
                const std::function<void(int32_t port, const uint8_t* secret)>& stream = nullptr,
                uint16_t modeWord = 0) {
        harness_->run(
            [&](sqle_agent_privatecb* agent) {
                cattest::Pool p;
                sqlusLoadSAReq request;
                ASSERT_EQ(request.init(p.pool), 0);
                loadsatest::fillRequest(p.pool, request, "KVTOWNER", name, base);
                LdReqDesc* d = request.descriptor;
                ASSERT_EQ(d->createMembers(), 0);
                sqlca cat{};
                ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &cat), 0) << cat.sqlcode;
                ASSERT_EQ(sqluGetCatalogInfo(d->tableInfo, agent, d->table, 0, 1, nullptr, d, &cat), 0) << cat.sqlcode;
                sqluLoadParms* parms = d->loadParms;
                if (modeWord) {
                    ASSERT_EQ(sqluCreateChild(p.pool, &parms->mppInput), 0);
                    parms->mppInput->mode = modeWord;
                }
                if (stream) loadsatest::streamFromOneSender(p.pool, request);
                sqlusLoadSARep reply;
                (void)reply.init(p.pool);
                std::unique_ptr<zqtest::BoundedThread> sender;
                const loadsatest::Answers a = loadsatest::askLoad(
                    p.pool, agent, int16_t(node), request, bool(stream), &reply, nullptr, [&](int32_t port) {
                        const uint8_t* secret = request.secret;
                        sender = std::make_unique<zqtest::BoundedThread>([&stream, port, secret] { stream(port, secret); });
                    });
                EXPECT_EQ(a.rc, 0);
                *final = a.final;
                std::memcpy(counters, reply.stats.loadTotals, sizeof reply.stats.loadTotals);
                if (sender) sender->join("the data sender");
                (void)reply.term();
                (void)request.term();
            },
            0);
    }
    // The partition file header a partition-only load writes for `node`
    // of table `name` (the map as the catalog gives it; `change` edits it).
    std::string headerFor(const std::string& name, int16_t node, const std::function<void(sqlusPartInfo&)>& change) {
        std::string text;
        harness_->run(
            [&](sqle_agent_privatecb* agent) {
                cattest::Pool p;
                auto* d = p.make<LdReqDesc>();
                ASSERT_EQ(d->reset(p.pool, 0), 1);
                ASSERT_EQ(d->createTableInfo(), 0);
                ASSERT_EQ(d->createMembers(), 0);
                std::string table = name, schema = "KVTOWNER";
                d->table = table.data();
                d->schema = schema.data();
                sqlca cat{};
                ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &cat), 0);
                ASSERT_EQ(sqluGetCatalogInfo(d->tableInfo, agent, d->table, 0, 1, nullptr, d, &cat), 0);
                auto info = std::make_unique<sqlusPartInfo>();
                info->pool = p.pool;
                ASSERT_EQ(info->sqlusReadPartMapFile(nullptr, d->tableInfo, '1', nullptr, &cat), 0);
                info->node = node;
                if (change) change(*info);
                ASSERT_EQ(info->writeHeaderText(), 0);
                text.assign(info->text, info->used);
                info->freeText();
                d->table = d->schema = nullptr;
                p.drop(d);
            },
            0);
        return text;
    }
    zqtest::KvtTestInstall install_{3, {}, {}};
};

// A table of node 1 only: every row is node 1's; one line is no number.
TEST_P(LoadSAPartitionFile, TheNodesOwnFileIsLoadedAndTheReplyCarriesTheLoadsCounters) {
    ddl("CREATE DATABASE PARTITION GROUP G1 ON DBPARTITIONNUMS (1)");
    ddl("CREATE TABLESPACE S1 IN DATABASE PARTITION GROUP G1 MANAGED BY SYSTEM USING ('s1')");
    ddl("CREATE TABLE P (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN S1");
    std::string text;
    std::vector<std::string> good;
    for (int i = 0; i < 500; ++i) {
        const bool bad = i == 123;
        const std::string c1 = bad ? "x" : std::to_string(i * 31);
        text += c1 + ",\"r" + std::to_string(i) + "\"\n";
        if (!bad) good.push_back(c1 + ",\"r" + std::to_string(i) + "\"");
    }
    const std::string base = scratch_.file("rows.del");
    std::ofstream(base + ".001") << text;
    sqlca final{};
    uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
    loadOn(1, "P", base, &final, counters);
    EXPECT_GE(final.sqlcode, 0) << final.sqlcode << " "
                                << std::string(final.sqlerrmc, size_t(std::max<int16_t>(final.sqlerrml, 0)));
    // read, skipped, loaded, rejected, deleted, committed
    EXPECT_EQ(counters[0], 500u);
    EXPECT_EQ(counters[2], 499u);
    EXPECT_EQ(counters[3], 1u);
    harness_.reset();
    std::vector<std::string> rows = dump(1, "P");
    std::sort(rows.begin(), rows.end());
    std::sort(good.begin(), good.end());
    EXPECT_TRUE(rows == good) << rows.size() << " rows";
}

// The rows of node 1 over its incoming data socket from one sender: the
// start reply carries the port, the sender streams, the load's counters
// come back; a sender that dies midway leaves the load failed and the
// table load pending, and no sub-agent thread behind.
TEST_P(LoadSAPartitionFile, StreamedRecordsAreLoadedAndASenderKilledMidwayLeavesTheTableLoadPending) {
    ddl("CREATE DATABASE PARTITION GROUP G1 ON DBPARTITIONNUMS (1)");
    ddl("CREATE TABLESPACE S1 IN DATABASE PARTITION GROUP G1 MANAGED BY SYSTEM USING ('s1')");
    ddl("CREATE TABLE Q (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN S1");
    ddl("CREATE TABLE R (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN S1");
    std::string text;
    std::vector<std::string> good;
    for (int i = 0; i < 3000; ++i) {
        const bool bad = i % 1000 == 7;
        const std::string c1 = bad ? "y" : std::to_string(i);
        text += c1 + ",\"s" + std::to_string(i) + "\"\n";
        if (!bad) good.push_back(c1 + ",\"s" + std::to_string(i) + "\"");
    }
    {
        SCOPED_TRACE("whole stream");
        sqlca final{};
        uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
        bool sent = false;
        loadOn(1, "Q", scratch_.file("unused.del"), &final, counters,
               [&](int32_t port, const uint8_t* secret) { sent = partloadtest::sendRecords(1, port, secret, text); });
        EXPECT_TRUE(sent);
        EXPECT_GE(final.sqlcode, 0) << final.sqlcode;
        EXPECT_EQ(counters[0], 3000u);
        EXPECT_EQ(counters[2], 2997u);
        EXPECT_EQ(counters[3], 3u);
    }
    {
        SCOPED_TRACE("sender killed midway");
        sqlca final{};
        uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
        loadOn(1, "R", scratch_.file("unused.del"), &final, counters,
               [&](int32_t port, const uint8_t* secret) { (void)partloadtest::sendRecords(1, port, secret, text, text.size() / 2); });
        EXPECT_LT(final.sqlcode, 0) << "a stream cut short is no success";
    }
    EXPECT_TRUE(zqtest::waitUntil([] { return loadsatest::threadsNamed("self", "kvtlload") == 0; }, "the end of every kvtlload thread"));
    // The cut load's table stays load pending on its node.
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database(1).catalog, &snap), 0);
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "R", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snap);
    uint32_t flags = 0;
    harness_->run(
        [&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
            flags = tcb->flags;
            (void)sqldUnfixTCB(agent, tcb);
        },
        1);
    EXPECT_NE(flags & SQLD_TCB_LOAD_PENDING, 0u) << "the table is load pending";
    harness_.reset();
    std::vector<std::string> rows = dump(1, "Q");
    std::sort(rows.begin(), rows.end());
    std::sort(good.begin(), good.end());
    EXPECT_TRUE(rows == good) << rows.size() << " rows";
}

// LOAD_ONLY of partition files: the header checked against this node, the
// table's map and key before the load, stepped over by the load; a file
// cut for another node or another map is refused and nothing is loaded.
TEST_P(LoadSAPartitionFile, LoadOnlyChecksTheHeaderOfTheNodesFile) {
    ddl("CREATE DATABASE PARTITION GROUP G3 ON DBPARTITIONNUMS (1)");
    ddl("CREATE TABLESPACE S3 IN DATABASE PARTITION GROUP G3 MANAGED BY SYSTEM USING ('s3')");
    std::string rows;
    for (int i = 0; i < 50; ++i) rows += std::to_string(i) + ",\"h" + std::to_string(i) + "\"\n";
    struct Case {
        const char* name;
        int16_t node;
        bool otherMap;
        int32_t code;
        size_t loaded;
    } const cases[] = {
        {"its own node and map", 1, false, 0, 50},
        {"a file cut for node 2", 2, false, SQLU_HEADER_BAD_NODE, 0},
        {"a file cut for another map", 1, true, SQLU_HEADER_BAD_MAP, 0},
    };
    int made = 0;
    std::vector<std::pair<std::string, size_t>> tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "H" + std::to_string(made++);
        ddl("CREATE TABLE " + table + " (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN S3");
        const std::string header = headerFor(table, c.node, [&](sqlusPartInfo& info) {
            if (c.otherMap) info.map[7] = int16_t((info.map[7] + 1) % 3);
        });
        ASSERT_FALSE(header.empty());
        const std::string base = scratch_.file(table + ".del");
        std::ofstream(base + ".001") << header << rows;
        sqlca final{};
        uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
        loadOn(1, table, base, &final, counters, nullptr, SQLUS_LOAD_MODE_LOAD_ONLY | SQLUS_PHASE_LOAD);
        if (c.code) EXPECT_EQ(final.sqlcode, c.code);
        else EXPECT_GE(final.sqlcode, 0) << final.sqlcode << " " << std::string(final.sqlerrmc, size_t(std::max<int16_t>(final.sqlerrml, 0)));
        if (!c.code) EXPECT_EQ(counters[2], c.loaded) << counters[0] << " read " << counters[3] << " rejected";
        tables.emplace_back(table, c.loaded);
    }
    harness_.reset();
    for (const auto& [table, loaded] : tables) EXPECT_EQ(dump(1, table).size(), loaded) << table;
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadSAPartitionFile, testing::Values(false));

}  // namespace
