// The table-space load quiesces through the quiesce routine: its start
// quiesces the table's table space exclusive with the table as quiescer
// and one quiesce record, no history entry; while a second application
// holds the table space quiesced exclusive, the load's start fails with
// "Unable to quiesce pools for table." and leaves the other application's
// quiesce as it was.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "historysupport.h"
#include "kvtcatalog.h"
#include "kvtlogrecords.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloedu.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqluvtld.h"

namespace {

constexpr uint32_t kExclusive = 2, kReset = 9;

class TableQuiesceLoad : public ::testing::Test {
protected:
    // The table is created and its ids are read before the configuration is changed; openCode() is
    // checked last, so a database that does not come up again after the crash step ends the setup
    // here and no test body runs.
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        for (const char* text : {"CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')",
                                 "CREATE TABLE L (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN S1"}) {
            sqlca ca{};
            ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca), 0) << text;
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        // The ids are copied into the fixture's own integers, so they stay usable after the
        // snapshot is released on the next line.
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "L", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        // Lock waits end after a second instead of never.
        cfgPath_ = std::string(harness_->database().path) + "/db.cfg";
        harness_->crash([&] {
            kvt::inst::ConfigBlock cfg(kvt::inst::ConfigScope::Database);
            ASSERT_EQ(cfg.set("LOCKTIMEOUT", "1"), 0);
            ASSERT_EQ(kvt::inst::writeConfig(dbCfg(), cfg), 0);
        });
        ASSERT_EQ(harness_->openCode(), 0);
    }
    void TearDown() override { harness_.reset(); }
    const std::string& dbCfg() const { return cfgPath_; }

    // Fills a control block for table L and starts a load on the caller's agent. L lies in S1
    // alone, so the pool list has one entry. The caller ends the unit of work and, when lb.tcb is
    // set afterwards, unfixes it first.
    int startLoad(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb& lb, sqlca& ca) {
        lb = sqlu_loadapi_load_cb{};
        lb.poolId = pool_;
        lb.objectId = table_;
        lb.poolCount = 1;
        lb.poolIds[0] = pool_;
        // This fix only serves to read the table's objects into the block and is given back before
        // the start. The check is an EXPECT because ASSERT macros cannot be used in a function
        // that returns a value.
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        if (tcb) {
            (void)sqldGetTableObjects(agent, tcb, lb.objects);
            (void)sqldUnfixTCB(agent, tcb);
        }
        sqloinca(&ca);
        SQLP_LSN lsn{};
        static uint8_t header[SQLU_MEDIA_HEADER_SIZE];
        return sqluLoadPoolsStart("KVTOWNER", "L", 'R', 0, agent, agent->database->globals, &lb, pool_, table_, header,
                                  &lsn, &ca);
    }
    SQLB_POOL_STATE state() {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(harness_->database().globals, &pool_, 1, &s), 0);
        return s;
    }
    // The comparison adds 1 for a quiesce record and 0 for another kind. The result counts the
    // whole log, so a test has to compare it with a count taken earlier.
    size_t quiesceRecords() {
        size_t n = 0;
        for (const zqtest::KvtLogRecord& r : zqtest::kvtLogRecords(*harness_)) n += r.kind == SQLP_LR_QUIESCE;
        return n;
    }

    // Declared before harness_, so the folder object is destroyed after the engine that works in
    // it.
    zqtest::ScratchFolder scratch_{"tablequiesceload"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    std::string cfgPath_;
};

// A second application on a thread and agent of its own that quiesces L
// exclusive and holds it until it is told to reset.
class OtherApplication {
public:
    // Returns only when run() has stored quiesceCode_ and set the flag under the mutex, so the
    // caller can read quiesceCode() without a lock. The database must outlive this object, because
    // the thread keeps using it until the destructor joins.
    explicit OtherApplication(sqle_dbcb& db) : thread_([this, &db] { run(db); }) {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return quiesced_; });
    }
    ~OtherApplication() {
        {
            // The flag changes under the mutex, so the thread cannot test it, find it false and
            // then miss the notification before it sleeps.
            std::lock_guard<std::mutex> g(m_);
            release_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    int quiesceCode() const { return quiesceCode_; }
    int resetCode() const { return resetCode_; }

private:
    void run(sqle_dbcb& db) {
        uint32_t edu = 0;
        kvtEduAdoptThread("otherapp", &edu);
        sqle_appcb app{};
        app.handle = 78;
        app.database = &db;
        std::strcpy(app.authid, "KVTOWNER");
        std::strcpy(app.applicationId, "*LOCAL.OTHERLOAD");
        sqle_agent_privatecb* agent = nullptr;
        const int created = kvtAgentCreate(&db, &app, &agent);
        sqlca ca{};
        quiesceCode_ = created ? created : int(sqluvqdp("KVTOWNER", "L", kExclusive, sqlo_get_static_data(), &ca));
        // Zero means that the agent was created, the call returned 0 and the sqlca holds 0. A
        // failed creation keeps its own code, since the quiesce was then never called.
        if (quiesceCode_ == 0) quiesceCode_ = ca.sqlcode;
        {
            std::unique_lock<std::mutex> g(m_);
            // Set after a failed quiesce as well, otherwise the constructor would wait forever; a
            // test therefore has to check quiesceCode() itself.
            quiesced_ = true;
            cv_.notify_all();
            cv_.wait(g, [&] { return release_; });
        }
        // The reset runs on the agent that quiesced, before that agent is destroyed; without an
        // agent there is nothing to reset.
        if (created == 0) {
            sqlca reset{};
            resetCode_ = int(sqluvqdp("KVTOWNER", "L", kReset, sqlo_get_static_data(), &reset));
            (void)kvtAgentDestroy(agent);
        }
        kvtEduReleaseThread();
    }

    std::mutex m_;
    std::condition_variable cv_;
    bool quiesced_ = false, release_ = false;
    int quiesceCode_ = -1, resetCode_ = -1;
    // Declared last because members are initialised in this order: the mutex, the condition
    // variable and the flags must exist before the thread starts to use them.
    std::thread thread_;
};

TEST_F(TableQuiesceLoad, ALoadStartQuiescesItsTableSpaceThroughTheQuiesce) {
    const size_t before = quiesceRecords();
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb{};
        sqlca ca{};
        ASSERT_EQ(startLoad(agent, lb, ca), 0) << ca.sqlcode;
        const SQLB_POOL_STATE s = state();
        EXPECT_NE(s.state & SQLB_POOL_QUIESCED_EXCLUSIVE, 0u);
        EXPECT_NE(s.state & SQLB_POOL_LOAD_PENDING, 0u);
        ASSERT_EQ(s.quiescerCount, 1u);
        EXPECT_EQ(s.quiescers[0].poolId, pool_);
        EXPECT_EQ(s.quiescers[0].tableId, table_);
        // The block can come back with a fixed TCB, which is given back before the commit ends the
        // unit.
        if (lb.tcb) (void)sqldUnfixTCB(agent, lb.tcb);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    EXPECT_EQ(quiesceRecords(), before + 1) << "the quiesce's own record";
    EXPECT_TRUE(historytest::entriesOfFile(std::string(harness_->database().path) + "/" + SQLUH_FILE_NAME).empty())
        << "the load's quiesce asks for no history entry";
}

TEST_F(TableQuiesceLoad, AnotherApplicationsExclusiveQuiesceFailsTheLoadStart) {
    auto other = std::make_unique<OtherApplication>(harness_->database());
    ASSERT_EQ(other->quiesceCode(), 0);
    const SQLB_POOL_STATE held = state();
    // The mask keeps the three low bits that hold the quiesce mode, so equality also rules out a
    // share or update bit beside the exclusive one.
    ASSERT_EQ(held.state & 7u, uint32_t(SQLB_POOL_QUIESCED_EXCLUSIVE));
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb{};
        sqlca ca{};
        // The short LOCKTIMEOUT from SetUp bounds this call while the other application keeps its
        // locks.
        EXPECT_NE(startLoad(agent, lb, ca), 0);
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_EQ(state().state & SQLB_POOL_LOAD_PENDING, 0u) << "the load did not take the table space";
        if (lb.tcb) (void)sqldUnfixTCB(agent, lb.tcb);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
    const SQLB_POOL_STATE after = state();
    // Compares the whole state word, not just the quiesce bits, so a bit left behind by the failed
    // load would show.
    EXPECT_EQ(after.state, held.state) << "the other application's quiesce stays";
    EXPECT_EQ(after.quiescerCount, 1u);
    // Destroying the object releases its thread and joins it, so the reset has finished before the
    // state is read again.
    other.reset();
    EXPECT_EQ(state().state & 7u, 0u) << "its reset lifts it";
}

}  // namespace
