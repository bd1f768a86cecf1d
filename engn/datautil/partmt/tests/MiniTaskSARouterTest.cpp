// The mini task sub-agent as the coordinator starts it: node 0 of the
// engine harness sends the request to node 1, whose router builds the
// sub-agent; its start reply carries the port and the listener's secret,
// the coordinator's answer goes back, the coordinator connects to the port
// and its end message (or a refused message) ends the run in the final
// reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "minitasktestsupport.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusSARouter.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using minitasktest::words;

using partloadtest::TestPool;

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
                minitasktest::MiniTaskCall call(agent, pool.pool);
                int rc = call.start(1, answer);
                out.start = call.startCa;
                out.port = call.startReply.port;
                static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
                out.secretGiven = std::memcmp(call.startReply.secret, kNone, sizeof kNone) != 0;
                if (rc == 0 && answer && out.start.sqlcode == 0) {
                    out.sent = sendTo(1, call.startReply.port, call.startReply.secret, bytes);
                    rc = call.finish(&out.final);
                }
                out.rc = rc;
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
