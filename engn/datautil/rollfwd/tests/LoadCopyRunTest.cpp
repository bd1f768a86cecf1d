// A load copy restored by sqludcpy with its real threads: media readers
// read copy images from disk files, the restore buffer manipulator writes
// their pages into a table space of a harness database. Checked: the
// pages come back byte for byte with one and with two readers; a copy
// whose header belongs to another instance, and a copy missing from its
// medium, answer 3799 and the restore completes once the file is right;
// a terminate ends it with status 64; a device done with nothing left to
// read is the end of the restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "loadcopyimage.h"
#include "loadcopyrun.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqloenv.h"
#include "sqlp.h"

extern "C" int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, sqlca* ca);

namespace {

using imagefixture::Bytes;
using imagefixture::LoadedCopy;

std::vector<std::string> tokensOf(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

class LoadCopyRestoreRun : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        ASSERT_EQ(harness_->openCode(), 0);
        ASSERT_TRUE(copy_.setUp(harness_->database().globals));
    }
    void TearDown() override {
        if (state_.copyRun && state_.copyRunFree) state_.copyRunFree(state_.copyRun);
        harness_.reset();
    }
    void lccbFor(const std::vector<std::string>& paths) {
        if (state_.copyRun && state_.copyRunFree) state_.copyRunFree(state_.copyRun);
        lccb_ = copy_.lccb(paths);
        state_ = SQLP_LRSCB{};
        state_.lccb = lccb_.data();
        state_.lccbLength = uint32_t(lccb_.size());
    }
    int call(uint16_t action) {
        int rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) { rc = sqludcpy(action, agent, &state_, &recovery_, &ca_); });
        return rc;
    }

    zqtest::ScratchFolder scratch_{"loadcopyrun"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    LoadedCopy copy_;
    Bytes lccb_;
    SQLP_LRSCB state_{};
    SQLD_RECOV_INFO recovery_{};
    sqlca ca_{};
};

TEST_F(LoadCopyRestoreRun, TheCopysPagesComeBackWithOneAndWithTwoReaders) {
    for (int media : {1, 2}) {
        SCOPED_TRACE(media);
        lccbFor(copy_.write(scratch_.file("copy" + std::to_string(media)), media));
        state_.defaultSessions = 3;  // more readers than entries: one per entry
        ASSERT_EQ(call(SQLUD_CPY_ACTION_START), 0) << ca_.sqlcode << " " << tokensOf(ca_).back();
        EXPECT_EQ(state_.recoveryStatus, SQLUD_CPY_STATUS_RESTORED);
        EXPECT_EQ(state_.sessions, uint32_t(media));
        EXPECT_EQ(state_.agentState, SQLUD_CPY_CLEANED_UP);
        EXPECT_EQ(state_.restoreAgent, nullptr);
        EXPECT_TRUE(copy_.readBack() == copy_.pages);
    }
}

TEST_F(LoadCopyRestoreRun, AHeaderOfAnotherInstanceIs3799AndTheCorrectedFileCompletes) {
    const std::string stem = scratch_.file("copy");
    imagefixture::HeaderShape other = LoadedCopy::header();
    other.instance = "";
    const auto paths = copy_.write(stem, 1, other);
    lccbFor(paths);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), 3799);
    const auto t = tokensOf(ca_);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], "-2532");
    EXPECT_EQ(t[4], "4");
    EXPECT_EQ(state_.agentState, SQLUD_CPY_SET_UP);
    (void)copy_.write(stem, 1);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_CONTINUE), 0) << tokensOf(ca_).back();
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

TEST_F(LoadCopyRestoreRun, ACopyMissingFromItsMediumIs3799AndContinuesOnceItIsThere) {
    const std::string stem = scratch_.file("gone");
    lccbFor({stem + ".1"});
    const int first = call(SQLUD_CPY_ACTION_START);
    EXPECT_EQ(first, 3799) << tokensOf(ca_).back();
    EXPECT_EQ(state_.agentState, SQLUD_CPY_SET_UP);
    (void)copy_.write(stem, 1);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_CONTINUE), 0) << tokensOf(ca_).back();
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

TEST_F(LoadCopyRestoreRun, TerminateWhileTheRestoreWaitsEndsItWithStatus64) {
    lccbFor({scratch_.file("none.1")});
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), 3799);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_TERMINATE), -3785);
    EXPECT_EQ(tokensOf(ca_).at(4), "terminated by caller");
    EXPECT_EQ(state_.recoveryStatus, SQLUD_CPY_STATUS_TERMINATED);
    EXPECT_EQ(state_.restoreAgent, nullptr);
    // The restore has ended: a new start is refused.
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), -3785);
}

}  // namespace

namespace {

// The tail says two media, the block names one: once the reader of the
// first has ended, the missing medium is the caller's to give (3799),
// never an endless wait; with both in the location file it completes.
TEST_F(LoadCopyRestoreRun, AMediumTheBlockDoesNotNameIs3799AndTheLocationFileCompletesIt) {
    const auto paths = copy_.write(scratch_.file("split"), 2);
    lccbFor({paths[0]});
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), 3799);
    const auto t = tokensOf(ca_);
    ASSERT_EQ(t.size() >= 4, true);
    EXPECT_EQ(t[3], "-2068");
    EXPECT_EQ(state_.agentState, SQLUD_CPY_SET_UP);
    const std::string rec = scratch_.file("loadrec.txt");
    const imagefixture::HeaderShape h = LoadedCopy::header();
    std::ofstream(rec) << "TIM " << h.timestamp << "\nSCH APP\nTAB LOADED\nDAT " << h.database << "\nKVT "
                       << h.instance << "\nBUF NULL\nSES NULL\nTYP L\nLOC 2\nENT " << paths[0] << "\nENT " << paths[1]
                       << "\n";
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTLOADREC, rec.c_str()), 0);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_CONTINUE), 0) << tokensOf(ca_).back();
    (void)sqloputenv2(SQLO_ENV_KVTLOADREC, "");
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

}  // namespace

namespace {

// A descriptor of a table space the load did not use (pool 77, which does
// not exist) is left alone: touching it would fail the restore.
TEST_F(LoadCopyRestoreRun, ADescriptorOfAnotherTableSpaceIsLeftAlone) {
    lccbFor(copy_.write(scratch_.file("other"), 1));
    uint8_t* second = lccb_.data() + SQLUD_LCCB_OBJECTS_AT + SQLUD_LCCB_OBJECT_SLOT;
    const uint16_t pool = 77, object = 5;
    const uint32_t flags = 0x20;
    std::memcpy(second, &pool, 2);
    std::memcpy(second + 2, &object, 2);
    std::memcpy(second + 40, &flags, 4);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), 0) << tokensOf(ca_).back();
    EXPECT_TRUE(copy_.readBack() == copy_.pages);
}

}  // namespace
