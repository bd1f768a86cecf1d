// The mini task sub-agent as the coordinator starts it: node 0 of the
// engine harness sends the request to node 1, whose router builds the
// sub-agent; its start reply carries the port and the listener's secret,
// the coordinator's answer goes back, the coordinator connects to the port
// and its end message (or a refused message) ends the run in the final
// reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "minitasktestsupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlr.h"
#include "sqluNodeArray.h"
#include "sqlusBDSChannel.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusMiniTaskSA.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusSARouter.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using minitasktest::words;

using partloadtest::TestPool;

constexpr uint32_t kStartReceive = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16;
constexpr uint32_t kFinalReceive = SQLUS_RECEIVE_NO_WORD16;

// The coordinator's connection to node `node`'s port: the messages, all
// bytes written, then the socket closed.
bool sendTo(int32_t node, int32_t port, const uint8_t* secret, const std::string& bytes) {
    TestPool own;
    sqluSocket out;
    bool ok = sqlusMiniTaskDial(&out, own.pool, node, port, secret) == 0;
    for (uint32_t done = 0; ok && done < bytes.size();) {
        uint32_t written = 0;
        ok = out.iSendBuffer(bytes.data() + done, uint32_t(bytes.size()) - done, &written) == 0 && written > 0;
        done += written;
    }
    (void)out.iTerm();
    return ok;
}

class MiniTaskSARouter : public testing::Test {
protected:
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }

    struct Outcome {
        int rc = -1;
        sqlca start{}, final{};
        int32_t port = 0;
        bool secretGiven = false;
        bool sent = false;
    };

    // One mini task on node 1 fed `bytes` by the coordinator; `answer`
    // false leaves the start reply unanswered and ends the conversation.
    Outcome runMiniTask(const std::string& bytes, bool answer = true) {
        Outcome out;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                sqlusMiniTaskReq request;
                ASSERT_EQ(request.init(pool.pool), 0);
                const unsigned low = zqtest::freePortRange(8);
                ASSERT_NE(low, 0u);
                request.lowPort = uint16_t(low);
                request.highPort = uint16_t(low + 7);
                request.connections = 1;
                sqlusBDSChannel channel;
                int rc = channel.init(pool.pool, agent, nullptr);
                if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MINI_TASK_KIND, 1, 1, nullptr, nullptr);
                if (rc == 0) rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
                if (rc == 0) rc = channel.sendRequest();
                sqluNodeArray list;
                (void)list.init(pool.pool);
                (void)list.append(1);
                std::vector<uint8_t> table(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
                sqlusMiniTaskStartRep start;
                (void)start.init(pool.pool);
                std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
                slots[0] = &start;
                sqlusPortReplyCallback callback(&list);
                if (rc == 0)
                    rc = channel.receive(slots.data(), kStartReceive, answer ? &callback : nullptr, &out.start,
                                         table.data(), nullptr);
                out.port = start.port;
                static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
                out.secretGiven = std::memcmp(start.secret, kNone, sizeof kNone) != 0;
                if (rc == 0 && answer && out.start.sqlcode == 0) {
                    out.sent = sendTo(1, start.port, start.secret, bytes);
                    sqlusMiniTaskRep finalReply;
                    (void)finalReply.init(pool.pool);
                    slots[0] = &finalReply;
                    rc = channel.receive(slots.data(), kFinalReceive, nullptr, &out.final, table.data(), nullptr);
                    (void)finalReply.term();
                }
                out.rc = rc;
                (void)start.term();
                (void)list.term();
                (void)channel.term();
                (void)request.term();
            },
            0);
        return out;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"minitaskrouter"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
    datautiltest::DiagCapture diag;  // after the instance, whose set-up names its own
};

TEST_F(MiniTaskSARouter, TheEndMessageEndsTheRunWithSuccess) {
    const Outcome out = runMiniTask(words({SQLUS_MINITASK_END, 0}));
    ASSERT_EQ(out.rc, 0);
    EXPECT_EQ(out.start.sqlcode, 0);
    EXPECT_GT(out.port, 0);
    EXPECT_TRUE(out.secretGiven) << "the coordinator learns the listener's secret";
    EXPECT_TRUE(out.sent);
    EXPECT_EQ(out.final.sqlcode, 0);
    EXPECT_NE(diag.all().find("MiniTask Sub-agent is running!"), std::string::npos);
}

TEST_F(MiniTaskSARouter, AHandleOfNoCursorReachesTheFinalReplyAsMinus423) {
    const Outcome out = runMiniTask(words({SQLUS_MINITASK_FREE_HANDLES, 4, 7, SQLUS_MINITASK_END, 0}));
    ASSERT_EQ(out.rc, 0);
    EXPECT_EQ(out.start.sqlcode, 0);
    EXPECT_EQ(out.final.sqlcode, -423);
}

TEST_F(MiniTaskSARouter, AnUnansweredStartReplyIsAPortSyncError) {
    const Outcome out = runMiniTask("", false);
    ASSERT_EQ(out.rc, 0);
    EXPECT_EQ(out.start.sqlcode, 0);
    const auto synced = [&] { return diag.all().find("Error during data port sync up") != std::string::npos; };
    EXPECT_TRUE(zqtest::waitUntil(synced, "the mini task's port sync error once the conversation ended"));
}

}  // namespace
