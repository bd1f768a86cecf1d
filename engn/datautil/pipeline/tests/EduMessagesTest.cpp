// Inter-EDU messages: the kinds' numbers, the records' length words, and
// the queue roles found for every queue of a load by its name.
#include <gtest/gtest.h>

#include <cstring>

#include "PipelineTestSupport.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;

TEST(EduMessages, KindsAreTheirPlacesInTheTable) {
    const struct {
        uint32_t kind;
        uint32_t number;
        const char* name;
    } cases[] = {
        {sqluKind::SQLU_INITIATE_MSG, 0, "SQLU_INITIATE_MSG"},          {sqluKind::SQLU_END_OF_LOAD_MSG, 7, "SQLU_END_OF_LOAD_MSG"},
        {sqluKind::SQLU_TERMINATE_MSG, 12, "SQLU_TERMINATE_MSG"},       {sqluKind::SQLU_BUFADDR_MSG, 19, "SQLU_BUFADDR_MSG"},
        {sqluKind::SQLU_NEW_DEVICE_MSG, 21, "SQLU_NEW_DEVICE_MSG"},     {sqluKind::SQLU_END_OF_BUFFER_MSG, 28, "SQLU_END_OF_BUFFER_MSG"},
        {sqluKind::SQLU_DATA_REQUEST_MSG, 33, "SQLU_DATA_REQUEST_MSG"}, {sqluKind::SQLU_END_OF_ENDDATA_MSG, 42, "SQLU_END_OF_ENDDATA_MSG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, c.number);
        EXPECT_STREQ(sqluMessageName(c.kind), c.name);
    }
        EXPECT_EQ(sqluMessageName(43), nullptr);
}

TEST(EduMessages, LengthWordsCountTheBytesThatFollow) {
    SQLU_TBUF_ADDR_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, 7);
    EXPECT_EQ(m.head.length, 12 + sizeof(void*));
    EXPECT_EQ(m.head.action, 2);
    EXPECT_EQ(m.head.sender, 7u);
    SQLU_EDU_END_MSG e;
    sqlulMsgHeader(&e.head, sizeof e, sqluKind::SQLU_END_OF_LOAD_MSG, 7);
    EXPECT_EQ(e.head.length, 172);
    SQLU_LOAD_INIT_MSG i;
    sqlulMsgHeader(&i.head, sizeof i, sqluKind::SQLU_INITIATE_MSG, 7);
    EXPECT_EQ(i.head.length, 1620);
}

TEST(EduMessages, EveryQueueOfTheLoadHasItsRole) {
    AdoptedThread thread;
    LoadBlocks b({2, 3, 0});
    squeduinfo& t = b.table;
    struct Case {
        SQLU_QUEUE_REC* queue;
        sqlu_queue_role role;
        int32_t index;
    } cases[] = {
        {t.mrQ, SQLU_QROLE_MR, 0},          {&t.frmInQ[1], SQLU_QROLE_FRM_IN, 1}, {&t.frmRetQ[0], SQLU_QROLE_FRM_RET, 0},
        {t.ridQ, SQLU_QROLE_RID, 0},        {t.ridScanQ, SQLU_QROLE_RID_SCAN, 0}, {t.freeQ, SQLU_QROLE_FREE, 0},
        {t.bmQ, SQLU_QROLE_BM, 0},          {&t.bmOwnQ[2], SQLU_QROLE_BM_OWN, 2}, {t.copyQ, SQLU_QROLE_COPY, 0},
        {t.pAgentEDU->queue, SQLU_QROLE_AGENT, 0},
    };
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(sqlulQueueRole(&b.cacb, c.queue, &index), c.role) << c.queue->name;
        EXPECT_EQ(index, c.index);
        EXPECT_NE(sqlulQueueRoleInfo(c.role)->readBy[0], '\0');
    }
    // A buffer manipulator's copy of the shared queue is the shared queue.
    SQLU_QUEUE_REC copy = *t.bmQ;
    EXPECT_EQ(sqlulQueueRole(&b.cacb, &copy, nullptr), SQLU_QROLE_BM);
    SQLU_QUEUE_REC other{};
    std::strcpy(other.name, "NOTOURS");
    EXPECT_EQ(sqlulQueueRole(&b.cacb, &other, nullptr), SQLU_QROLE_UNKNOWN);
    // Twelve plain queue records, every one created with its own name.
    EXPECT_EQ(t.numQueues, 2 * 2 + 3 + 6);
    for (int32_t i = 0; i < t.numQueues; ++i) {
        EXPECT_EQ(t.queues[i].state, SQLU_QSTATE_CREATED);
        for (int32_t j = 0; j < i; ++j) EXPECT_STRNE(t.queues[i].name, t.queues[j].name);
    }
    EXPECT_EQ(t.numAll, 2 + 3 + 0 + 5);
    EXPECT_EQ(t.pAgentEDU->eduId, thread.id);
    EXPECT_EQ(t.pAgentEDU->queue->state, SQLU_QSTATE_USABLE);
}

}  // namespace
