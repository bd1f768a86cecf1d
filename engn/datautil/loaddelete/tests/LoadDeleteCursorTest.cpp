// sqluLoadDelete through a cursor on a row of the unique-indexed table T:
// a cursor with a change under way is refused and left as it was; an agent
// that holds all its nested work areas cannot delete; the table's other
// cursors on the deleted row lose their position, those elsewhere keep it.
#include <cstring>

#include "DeletePhaseFixture.h"

namespace {

using namespace deletetest;

class LoadDeleteCursor : public DeletePhaseLoad {
protected:
    void SetUp() override {
        DeletePhaseLoad::SetUp();
        harness_->run([&](sqle_agent_privatecb* agent) {
            insertRows(agent, 0, kRows);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }
    // The row ids of T's rows in row order.
    std::vector<uint32_t> rids(sqle_agent_privatecb* agent, SQLD_TCB* t) {
        std::vector<uint32_t> out;
        SQLD_SCAN* s = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &s), 0);
        for (SQLD_ROW r{}; s && sqldRowFetch(s, &r) == 0;) out.push_back(r.rid);
        if (s) (void)sqldmclo(s);
        return out;
    }
    bool present(sqle_agent_privatecb* agent, SQLD_TCB* t, uint32_t rid) {
        std::vector<uint8_t> record(t->maxRecordLength + 64);
        uint32_t length = 0;
        return sqldFetchDirect(agent, t, rid, record.data(), uint32_t(record.size()), &length) == 0;
    }
    // Runs `body` with T fixed, its unit rolled back afterwards.
    void withTable(const std::function<void(sqle_agent_privatecb*, SQLD_TCB*)>& body) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* t = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
            body(agent, t);
            (void)sqlrr_rollback(agent, nullptr);
            (void)sqldUnfixTCB(agent, t);
        });
    }
    static constexpr int kRows = 40;
};

TEST_P(LoadDeleteCursor, ACursorWithAChangeUnderWayIsRefusedAndKeepsItsFlags) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_EQ(all.size(), size_t(kRows));
        for (int bit = 22; bit <= 26; ++bit) {
            SCOPED_TRACE(bit);
            SQLD_CCB c;
            ASSERT_EQ(sqldCursorInit(t, &c), 0);
            c.rid = all[3];
            c.privateFlags = (1u << bit) | SQLD_CCB_PRIV_AGENT_BOUND | SQLD_CCB_PRIV_REFETCH;
            c.positionFlags = SQLD_CCB_POS_ON_ROW;
            c.clusterFlags = SQLD_CCB_MDC_BLOCK_CHANGED | SQLD_CCB_MDC_BLOCK_EMPTIED;
            c.deleteModes[0] = 9;
            SQLD_CCB before;
            std::memcpy(static_cast<void*>(&before), &c, sizeof c);
            EXPECT_EQ(sqluLoadDelete(agent, &c, 0x5, nullptr), int(SQLD_INTERNAL_ERROR));
            EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0) << "the cursor changed";
            EXPECT_TRUE(present(agent, t, all[3]));
        }
        // Without the bits the same cursor deletes the row: its own position
        // goes, the binding and the change's bits are cleared.
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[3];
        c.privateFlags = SQLD_CCB_PRIV_AGENT_BOUND | SQLD_CCB_PRIV_REFETCH | SQLD_CCB_PRIV_REPOSITION;
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        c.deleteModes[0] = 9;
        const uint64_t deleted = t->deleteCount;
        ASSERT_EQ(sqluLoadDelete(agent, &c, 0x5, nullptr), 0);
        EXPECT_FALSE(present(agent, t, all[3]));
        EXPECT_EQ(t->deleteCount, deleted + 1);
        EXPECT_EQ(c.privateFlags, uint32_t(SQLD_CCB_PRIV_AGENT_BOUND)) << std::hex << c.privateFlags;
        EXPECT_EQ(c.positionFlags, 0u);
        EXPECT_EQ(c.deleteModes[0], 9) << "the delete modes are the cursor's again";
        EXPECT_EQ(c.boundAgent, nullptr);
        EXPECT_EQ(c.iudFlags, 0x5u);
    });
}

TEST_P(LoadDeleteCursor, AFifthNestedWorkAreaFailsTheDeleteAndTheRowStays) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_FALSE(all.empty());
        void* held[SQLD_WORKAREA_LEVELS] = {};
        for (void*& a : held) ASSERT_EQ(sqldGetWorkArea(agent, 256, &a), 0);
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[0];
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        EXPECT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), int(SQLD_WORKAREA_NESTING_TOO_DEEP));
        EXPECT_EQ(uint32_t(SQLD_WORKAREA_NESTING_TOO_DEEP), 0x87040055u);
        EXPECT_TRUE(present(agent, t, all[0])) << "the savepoint was rolled back";
        EXPECT_EQ(c.privateFlags & SQLD_CCB_PRIV_BUSY, 0u) << "the cursor is free for its next change";
        EXPECT_EQ(c.positionFlags, uint32_t(SQLD_CCB_POS_ON_ROW));
        // Only the innermost area goes back; freed, the levels are taken again.
        EXPECT_EQ(sqldFreeWorkArea(agent, held[0]), int(SQLB_REQUEST_NOT_VALID));
        for (int i = SQLD_WORKAREA_LEVELS - 1; i >= 0; --i) ASSERT_EQ(sqldFreeWorkArea(agent, held[i]), 0);
        void* again = nullptr;
        ASSERT_EQ(sqldGetWorkArea(agent, 128, &again), 0);
        EXPECT_EQ(again, held[0]) << "the level's area is reused when large enough";
        ASSERT_EQ(sqldFreeWorkArea(agent, again), 0);
        EXPECT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), 0);
        EXPECT_FALSE(present(agent, t, all[0]));
    });
}

TEST_P(LoadDeleteCursor, OtherCursorsOnTheDeletedRowLoseTheirPosition) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_GE(all.size(), 10u);
        struct Case {
            const char* what;
            uint32_t rid;
            int16_t objectDelta;
            bool keeps;
        } cases[] = {{"on the deleted row", all[5], 0, false},
                     {"a second one on the deleted row", all[5], 0, false},
                     {"on the next row", all[6], 0, true},
                     {"on the same row id of another object", all[5], 1, true}};
        std::vector<SQLD_CCB> others(std::size(cases));
        for (size_t i = 0; i < others.size(); ++i) {
            ASSERT_EQ(sqldCursorInit(t, &others[i]), 0);
            others[i].rid = cases[i].rid;
            others[i].objectId = uint16_t(others[i].objectId + cases[i].objectDelta);
            others[i].positionFlags = SQLD_CCB_POS_ON_ROW;
            others[i].privateFlags = SQLD_CCB_PRIV_LATCHED;
            ASSERT_EQ(sqldCursorAttach(&others[i]), 0);
        }
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[5];
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        ASSERT_EQ(sqldCursorAttach(&c), 0);
        EXPECT_EQ(sqldCursorAttach(&c), int(SQLB_REQUEST_NOT_VALID)) << "listed once";
        ASSERT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), 0);
        EXPECT_EQ(c.positionFlags, 0u);
        for (size_t i = 0; i < others.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ((others[i].positionFlags & SQLD_CCB_POS_ON_ROW) != 0, cases[i].keeps);
            EXPECT_EQ(others[i].privateFlags, uint32_t(SQLD_CCB_PRIV_LATCHED));
        }
        for (SQLD_CCB& o : others) ASSERT_EQ(sqldCursorDetach(&o), 0);
        ASSERT_EQ(sqldCursorDetach(&c), 0);
        EXPECT_EQ(sqldCursorDetach(&c), int(SQLB_REQUEST_NOT_VALID));
        EXPECT_EQ(t->cursors, nullptr);
        // A cursor on no list: the change reaches it alone, and it is no
        // longer waiting to be repositioned; a cursor off the list keeps its row.
        SQLD_CCB alone, off;
        ASSERT_EQ(sqldCursorInit(t, &alone), 0);
        ASSERT_EQ(sqldCursorInit(t, &off), 0);
        alone.rid = off.rid = all[7];
        alone.positionFlags = off.positionFlags = SQLD_CCB_POS_ON_ROW;
        alone.privateFlags = SQLD_CCB_PRIV_REPOSITION | SQLD_CCB_PRIV_LATCHED;
        ASSERT_EQ(sqluLoadDelete(agent, &alone, 0, nullptr), 0);
        EXPECT_EQ(alone.positionFlags, 0u);
        EXPECT_EQ(alone.privateFlags, uint32_t(SQLD_CCB_PRIV_LATCHED));
        EXPECT_EQ(off.positionFlags, uint32_t(SQLD_CCB_POS_ON_ROW));
    });
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadDeleteCursor, ::testing::Values(false));

}  // namespace
