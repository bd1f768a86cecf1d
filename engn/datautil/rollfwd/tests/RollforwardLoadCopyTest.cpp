// ROLLFORWARD TO END OF LOGS AND STOP over a committed load whose copy
// must be restored, with the real load-copy restore (sqludcpy): the
// replay pauses at the copy entry, the copy is read back from its disk
// file into the table space and the database completes; a copy missing
// from its medium answers 3799 with reply 64, and the next request, once
// the file is there, continues and completes; a copy found only through
// the copy location file; a terminate of the waiting restore.
#include <gtest/gtest.h>

#include <fstream>

#include "forkedchildren.h"
#include "kvtfault.h"
#include "loadcopyimage.h"
#include "loadcopyrun.h"
#include "rfwdfixture.h"
#include "sqloenv.h"

extern "C" int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, sqlca* ca);

namespace {

using namespace rfwdtest;
using imagefixture::Bytes;
using imagefixture::LoadedCopy;

class RollforwardLoadCopy : public Database {
protected:
    void SetUp() override {
        Database::SetUp();
        hooks_.sqludcpy = reinterpret_cast<void*>(&sqludcpy);
        recoverable();
        ASSERT_TRUE(copy_.setUp(globals()));
    }
    void TearDown() override {
        (void)sqloputenv2(SQLO_ENV_KVTLOADREC, "");
        Database::TearDown();
    }
    uint32_t roll(Request& r) {
        uint32_t reply = 0;
        harness_->run([&](sqle_agent_privatecb*) { reply = kvtRollforwardTripletRouteIn(r.block()); });
        return reply;
    }
    // The load committed with its copy entry, then the database restored.
    void loadedThenRestored(const std::vector<std::string>& paths) {
        commitPending(SQLP_PENDING_LOAD_COPY, copy_.copyEntry(paths));
        restoredPending();
        ASSERT_GT(pendingPools(), 0u);
    }
    LoadedCopy copy_;
};

TEST_F(RollforwardLoadCopy, ToTheEndOfTheLogsAndStopReappliesTheCopyAndCompletes) {
    const auto paths = copy_.write(scratch_.file("copy"), 1);
    loadedThenRestored(paths);
    auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(r->ca.sqlcode, 0) << r->ca.sqlerrmc;
    EXPECT_EQ(*r->out<int32_t>(14), -1);
    EXPECT_EQ(pendingPools(), 0u);
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

TEST_F(RollforwardLoadCopy, AMissingCopyWaitsWithReply64AndTheNextRequestCompletes) {
    const std::string stem = scratch_.file("late");
    loadedThenRestored({stem + ".1"});
    auto first = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*first), SQLU_RFWD_REPLY_KEPT);
    EXPECT_EQ(first->ca.sqlcode, SQLU_RFWD_SQL_COPY_WAITING);
    EXPECT_EQ(std::string(first->ca.sqlerrp, 8), "SQLUDCPY");
    EXPECT_EQ(*first->out<int32_t>(14), 0);
    EXPECT_GT(pendingPools(), 0u);
    (void)copy_.write(stem, 1);
    auto next = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT, 0);
    EXPECT_EQ(roll(*next), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(next->ca.sqlcode, 0) << next->ca.sqlerrmc;
    EXPECT_EQ(pendingPools(), 0u);
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

TEST_F(RollforwardLoadCopy, ACopyMovedIsFoundThroughTheLocationFile) {
    const auto moved = copy_.write(scratch_.folder("moved") + "/copy", 1);
    loadedThenRestored({scratch_.file("where-the-load-put-it.1")});
    const std::string rec = scratch_.file("loadrec.txt");
    const imagefixture::HeaderShape h = LoadedCopy::header();
    std::ofstream(rec) << "* the copy moved\nTIM " << h.timestamp << "\nSCH APP\nTAB LOADED\nDAT " << h.database
                       << "\nKVT " << h.instance << "\nBUF NULL\nSES NULL\nTYP L\nLOC 1\nENT " << moved[0] << "\n";
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTLOADREC, rec.c_str()), 0);
    auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(r->ca.sqlcode, 0) << r->ca.sqlerrmc;
    EXPECT_EQ(pendingPools(), 0u);
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

TEST_F(RollforwardLoadCopy, CancelOfAWaitingCopyRestoreLeavesTheDatabasePending) {
    loadedThenRestored({scratch_.file("never.1")});
    auto first = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*first), SQLU_RFWD_REPLY_KEPT);
    EXPECT_EQ(first->ca.sqlcode, SQLU_RFWD_SQL_COPY_WAITING);
    auto cancel = version5(SQLU_RFWD_CANCEL, 0, "");
    EXPECT_EQ(roll(*cancel), SQLU_RFWD_REPLY_ENDED);
    EXPECT_GT(pendingPools(), 0u);
}

}  // namespace

namespace {

// A node killed while the copy is re-applied (after the readers started,
// between two object writes, once every page is back): the database
// opens again and the same rollforward completes with the loaded pages.
TEST_F(RollforwardLoadCopy, AKillDuringTheCopysReapplyThenTheRollforwardAgainCompletes) {
    struct Point {
        const char* name;
        unsigned pass;
    } const points[] = {{"loadcopy.started", 1}, {"restore.object", 3}, {"loadcopy.restored", 1}};
    const auto paths = copy_.write(scratch_.file("copy"), 1);
    loadedThenRestored(paths);
    for (const Point& p : points) {
        const std::string what = std::string(p.name) + ":" + std::to_string(p.pass);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
            kvtDatautilRegister(&hooks_);
            auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
            harness_->run([&](sqle_agent_privatecb*) {
                kvtKillPointSet(p.name, p.pass);
                (void)kvtRollforwardTripletRouteIn(r->block());
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << what;
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
        ASSERT_EQ(harness_->openCode(), 0) << what;
        kvtDatautilRegister(&hooks_);
        copy_.globals = globals();
        EXPECT_GT(pendingPools(), 0u) << what;
    }
    auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(r->ca.sqlcode, 0) << r->ca.sqlerrmc;
    EXPECT_EQ(pendingPools(), 0u);
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

}  // namespace
