// The transport between nodes in one process: three nodes of the harness,
// each on its own kernel control block and database, listening on
// run/node%04d.part of a test instance whose node file names them; the
// test datautil's router answers on each node; the requester is a database
// agent of node 0. killNode ends a node as a killed process would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "PartTestSupport.h"
#include "ScratchFolder.h"
#include "targetpaths.h"

namespace {

using parttest::Requester;

class KvtMultiNode : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.registerDatautil(PROBE_DATAUTIL), 0);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    // Runs fn as a requester on an agent of node 0.
    void onNode0(const std::function<void(Requester&)>& fn) {
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                Requester r(agent, &harness.krcb(0));
                fn(r);
            },
            0);
    }
    // Sends `request` to node 1 on a transport block of its own; `f` then
    // serves the reply.
    void dispatchToNode1(void*& block, sqlkdRqstRplyFmt& f, std::vector<uint8_t>& header, parttest::Array& request,
                         uint32_t completion) {
        ASSERT_EQ(sqlkdini(&block, &harness.krcb(0), kvtAgentOfThread()), 0);
        f = sqlkdRqstRplyFmt{};
        f.completion = completion;
        f.targetKind = SQLKD_TARGET_NODE;
        f.targetNode = 1;
        f.transport = block;
        f.header = header.data();
        f.data = request.array();
        ASSERT_EQ(sqlkdDispatchRequest(&f, nullptr), 0);
    }
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"kvtmultinode"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    std::string goFolder = scratch.folder("go");
};

TEST_F(KvtMultiNode, MaskRepliesArriveInTheOrderTheNodesAnswer) {
    onNode0([&](Requester& r) { parttest::checkRepliesInOrderOfAnswers(r, goFolder); });
}

TEST_F(KvtMultiNode, InterruptNamesTheDeadNodeInBAndNotInA) {
    onNode0([&](Requester& r) { parttest::checkInterruptWithDeadNode(r, 2, [&] { harness.killNode(2); }); });
}

TEST_F(KvtMultiNode, NodeKilledBeforeItsReplyFailsAndAfterItFailsNothing) {
    onNode0([&](Requester& r) {
        parttest::checkKilledBeforeAndAfterReply(r, goFolder, [&](int n) { harness.killNode(n); });
        // The requesting agent's application sees the failure as its interrupt state.
        uint32_t code = 0;
        EXPECT_EQ(sqleQueryInterrupt(1, 0x80000000u, 1, &code), 0);
        EXPECT_EQ(code, SQLE_INTERRUPT_NODE_FAILED);
    });
}

// A node may answer and end before the request's last frame (its
// COMPLETE) is sent, more so on a loaded machine: the completion then
// reaches nobody, and the node has not failed.
TEST_F(KvtMultiNode, ANodeThatAnsweredAndEndedBeforeTheRequestWasCompleteHasNotFailed) {
    onNode0([&](Requester& r) {
        std::vector<uint8_t> header = r.header(SQLKD_REQUEST_LOAD_SUBAGENT);
        uint32_t type = 99;  // no route: an error reply at once, and the router ends
        char loadId[70];
        std::memset(loadId, 'L', sizeof loadId);
        parttest::Array request({{4, &type}, {70, loadId}});
        void* block = nullptr;
        sqlkdRqstRplyFmt f{};
        ASSERT_NO_FATAL_FAILURE(dispatchToNode1(block, f, header, request, 1));  // the request stays open
        uint8_t reply[SQLKD_REPLY_HEADER_SIZE] = {};
        uint32_t state = 7;
        parttest::Array data({{4, &state}});
        f.header = reply;
        f.data = data.array();
        ASSERT_EQ(sqlkdReceiveReply(&f), 0);
        sqlca ca{};
        std::memcpy(&ca, reply + SQLKD_REPLY_SQLCA_OFFSET, sizeof ca);
        EXPECT_EQ(ca.sqlcode, -901);
        // Up to the node's CLOSE; stopping the node then makes sure its end is closed.
        int32_t rc = 0;
        for (int i = 0; i < 3 && rc != SQLKD_CONVERSATION_ENDED; ++i) rc = sqlkdReceiveData(&f);
        EXPECT_EQ(rc, SQLKD_CONVERSATION_ENDED);
        harness.killNode(1);
        EXPECT_EQ(sqlkd_snd_complete(block), 0);
        EXPECT_TRUE(r.failedNodes().empty());
        EXPECT_EQ(sqlkdtrm(&block, 1), 0);
    });
}

// The other way round: a requester may take a node's whole reply and end
// the conversation before the node completes the reply; the completion
// then reaches nobody, and it is no failure of the node's.
TEST_F(KvtMultiNode, ARequesterThatTookTheReplyAndEndedBeforeItsCompleteFailsNothingOnTheNode) {
    onNode0([&](Requester& r) {
        std::vector<uint8_t> header = r.header(SQLKD_REQUEST_LOAD_SUBAGENT);
        uint32_t type = PROBE_ROUTE_LATE_COMPLETE;
        char loadId[70];
        std::memset(loadId, 'L', sizeof loadId);
        char folder[PROBE_ROUTE_FOLDER_SIZE] = {};
        std::strncpy(folder, goFolder.c_str(), sizeof folder - 1);
        parttest::Array request({{4, &type}, {70, loadId}, {sizeof folder, folder}});
        void* block = nullptr;
        sqlkdRqstRplyFmt f{};
        ASSERT_NO_FATAL_FAILURE(dispatchToNode1(block, f, header, request, 0));
        uint8_t reply[SQLKD_REPLY_HEADER_SIZE] = {};
        uint32_t state = 0;
        parttest::Array data({{4, &state}});
        f.header = reply;
        f.data = data.array();
        ASSERT_EQ(sqlkdReceiveReply(&f), 0);
        EXPECT_EQ(state, 1u);
        EXPECT_EQ(sqlkdtrm(&block, 1), 0);  // the conversation ends before the node's COMPLETE
        std::ofstream(goFolder + "/go1") << "go";
        const std::string done = goFolder + "/complete1";
        ASSERT_TRUE(zqtest::waitUntil([&] { return std::filesystem::exists(done); }, "node 1's completion"));
        std::string code;
        ASSERT_TRUE(zqtest::waitUntil([&] { return bool(std::ifstream(done) >> code); }, "its code"));
        EXPECT_EQ(code, "0");
        EXPECT_TRUE(r.failedNodes().empty());
    });
}

TEST_F(KvtMultiNode, UnknownRequestCodeGetsAnErrorReply) {
    onNode0([&](Requester& r) {
        std::vector<uint8_t> header = r.header(0x80000099u);
        std::vector<uint8_t> mask = parttest::maskOf({1});
        sqlkdRqstRplyFmt f{};
        void* block = nullptr;
        ASSERT_EQ(sqlkdini(&block, &harness.krcb(0), kvtAgentOfThread()), 0);
        f.targetKind = SQLKD_TARGET_NODE;
        f.targetNode = 1;
        f.transport = block;
        f.header = header.data();
        ASSERT_EQ(sqlkdDispatchRequest(&f, nullptr), 0);
        uint8_t reply[SQLKD_REPLY_HEADER_SIZE] = {};
        uint32_t state = 7;
        parttest::Array data({{4, &state}});
        f.header = reply;
        f.data = data.array();
        ASSERT_EQ(sqlkdReceiveReply(&f), 0);
        sqlca ca{};
        std::memcpy(&ca, reply + SQLKD_REPLY_SQLCA_OFFSET, sizeof ca);
        EXPECT_EQ(ca.sqlcode, -901);
        EXPECT_EQ(state, 0u) << "the error reply's state word";
        EXPECT_EQ(sqlkdtrm(&block, 1), 0);
    });
}

}  // namespace
