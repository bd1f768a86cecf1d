// The mini task sub-agent as the coordinator starts it: node 0 of the
// engine harness sends the request to node 1, whose router builds the
// sub-agent; its start reply carries the port and the listener's secret,
// the coordinator's answer goes back, the coordinator connects to the port
// and its end message (or a refused message) ends the run in the final
// reply.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "minitasktestsupport.h"
#include "partloadtestsupport.h"
#include "fuzz_cursor_rows_minitask.h"
#include "sqleagent.h"
#include "sqloque.h"
#include "sqlr.h"
#include "sqlusCoordRefs.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusSARouter.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using minitasktest::message;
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

// A cursor of node 1 named by its reference: the handles its block holds
// freed there, the waiting fetch side told on the cursor's queue.
TEST_F(MiniTaskSARouter, TheCursorsHandlesAreFreedOnItsNode) {
    char relational = 0;  // the cursor's block of locators, by its key
    SQLU_XLD_LOCATOR_WAIT wait{};
    ASSERT_EQ(sqloique(&wait.queue, wait.name, 1), 0);
    wait.created = 1;
    __atomic_store_n(&wait.waiting, 1, __ATOMIC_RELEASE);
    auto cross = std::make_unique<SQLU_CROSS_CB>();
    cross->agent = reinterpret_cast<sqle_agent_privatecb*>(&relational);
    cross->locatorWait = &wait;
    const std::vector<uint32_t> held = makeTestHandles(&relational, 5);
    int32_t ref = 0;
    harness.run([&](sqle_agent_privatecb*) { ref = sqlusRegisterRef(SQLUS_REF_CURSOR, cross.get()); }, 1);
    ASSERT_NE(ref, 0);
    std::string payload;
    for (size_t i = 0; i < 4; ++i) payload += words({held[i]});
    sqlca start{}, final{};
    bool sent = false;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            minitasktest::MiniTaskCall call(agent, pool.pool);
            const int rc = call.start(1, true, [&](sqlusMiniTaskReq& r) {
                r.cursorRef = ref;
                std::memcpy(r.feed, &wait, sizeof r.feed);
            });
            start = call.startCa;
            if (rc != 0 || start.sqlcode != 0) return;
            sent = sendTo(1, call.startReply.port, call.startReply.secret,
                          message(SQLUS_MINITASK_FREE_HANDLES, payload) + message(SQLUS_MINITASK_END, ""));
            EXPECT_EQ(call.finish(&final), 0);
        },
        0);
    harness.run([&](sqle_agent_privatecb*) { sqlusReleaseRef(ref); }, 1);
    EXPECT_EQ(start.sqlcode, 0);
    EXPECT_TRUE(sent);
    EXPECT_EQ(final.sqlcode, 0);
    EXPECT_EQ(kvtLocatorsHeld(&relational), 1u) << "four of the five freed";
    uint32_t area[8] = {sizeof area};
    EXPECT_EQ(sqlorque2(&wait.queue, area, 0, 0), 0) << "the fetch side told";
    EXPECT_EQ(area[1], 2u);
    (void)sqlrh_free_handle(&relational, held[4], 0, nullptr, 0);
    (void)sqlodque(&wait.queue);
}

// Requests no coordinator of this node sends: refused in the start reply.
TEST_F(MiniTaskSARouter, ARequestNoLoadCanSendIsRefusedAtStart) {
    const struct {
        const char* name;
        int32_t connections, cursorRef;
        int32_t code;
    } cases[] = {
        {"no connection", 0, 0, SQLUS_MINITASK_RC_REFUSED},
        {"a negative count", -1, 0, SQLUS_MINITASK_RC_REFUSED},
        {"more than the nodes and the coordinator", SQLUS_MAX_NODES + 2, 0, SQLUS_MINITASK_RC_REFUSED},
        {"a cursor reference that is not one of the node's", 1, 12345, SQLUS_RC_BAD_REFERENCE},
    };
    for (const auto& c : cases) {
        sqlca start{};
        int rc = -1;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                minitasktest::MiniTaskCall call(agent, pool.pool);
                rc = call.start(1, true, [&](sqlusMiniTaskReq& r) {
                    r.connections = c.connections;
                    r.cursorRef = c.cursorRef;
                });
                start = call.startCa;
            },
            0);
        EXPECT_EQ(rc, 0) << c.name;
        EXPECT_EQ(start.sqlcode, c.code) << c.name;
    }
}

TEST_F(MiniTaskSARouter, AnUnansweredStartReplyIsAPortSyncError) {
    const Outcome out = runMiniTask("", false);
    ASSERT_EQ(out.rc, 0);
    EXPECT_EQ(out.start.sqlcode, 0);
    const auto synced = [&] { return diag.all().find("Error during data port sync up") != std::string::npos; };
    EXPECT_TRUE(zqtest::waitUntil(synced, "the mini task's port sync error once the conversation ended"));
}

}  // namespace
