// The sub-agent router of the real libdatautil.so in a kvtinstd node of a
// test instance started by kvtstart: the engine's hook table reaches the
// exported router, which answers a kind not built yet and a pair it
// rejects with the error reply and its sqlca; a node killed with -9 fails
// the next request cleanly.
#include <signal.h>

#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "datautilnodetest.h"
#include "boundedwait.h"
#include "instancecontrol.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqleagent.h"
#include "sqlusBDSChannel.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"

namespace {

using sectiontest::Leaf;

class SubAgentRouterProcess : public partloadtest::DatautilNodeTest {
protected:
    SubAgentRouterProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    // One request of (code, type) with a section to node 0: the result, the
    // reply's sqlca and whether the reply section took anything.
    struct Answer {
        int rc;
        sqlca ca;
        int32_t number;
    };
    Answer ask(uint32_t code, uint32_t type) {
        Answer a{};
        sqlusBDSChannel channel;
        Leaf request, reply;
        (void)request.init(m_pool.pool);
        (void)reply.init(m_pool.pool);
        reply.number = -1;
        sectiontest::setLeaf(&request, 9, "request");
        a.rc = channel.init(m_pool.pool, &m_agent, nullptr);
        if (a.rc == 0) a.rc = channel.create(code, type, 1, 0, nullptr, nullptr);
        if (a.rc == 0) a.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
        if (a.rc == 0) a.rc = channel.sendRequest();
        sqluCSection* replies[SQLUS_MAX_NODES] = {&reply};
        if (a.rc == 0) a.rc = channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &a.ca, nullptr, nullptr);
        a.number = reply.number;
        (void)channel.term();
        (void)request.term();
        (void)reply.term();
        return a;
    }

};

TEST_F(SubAgentRouterProcess, TheNodesRouterAnswersKindsNotBuiltAndRejectedPairsWithItsSqlca) {
    const struct {
        uint32_t code, type;
        const char* token;
    } cases[] = {
        {SQLUS_REQUEST_SUBAGENT, 6, "Unexpected sub-request type!"},
        {SQLUS_REQUEST_CATALOG, 2, "Unexpected sub-request type!"},
    };
    for (const auto& c : cases) {
        const Answer a = ask(c.code, c.type);
        ASSERT_EQ(a.rc, 0) << c.token;
        EXPECT_EQ(a.ca.sqlcode, SQLUS_RC_KIND_NOT_BUILT) << c.token;
        EXPECT_EQ(std::string(a.ca.sqlerrmc, size_t(a.ca.sqlerrml)), c.token);
        EXPECT_EQ(a.number, -1) << "the error reply carries no section";
    }
    // A built kind (the load sub-agent) given a request it cannot read
    // answers an error, never a success.
    const Answer unreadable = ask(SQLUS_REQUEST_SUBAGENT, 7);
    ASSERT_EQ(unreadable.rc, 0);
    EXPECT_LT(unreadable.ca.sqlcode, 0);
    EXPECT_EQ(unreadable.number, -1);
}

TEST_F(SubAgentRouterProcess, ANodeKilledWithMinusNineFailsTheNextRequestCleanly) {
    ASSERT_EQ(ask(SQLUS_REQUEST_SUBAGENT, 6).ca.sqlcode, SQLUS_RC_KIND_NOT_BUILT);
    const std::string service = kvt::inst::serviceNameOf("KVTT", 0, true);
    const int pid = nodePid(service);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                  std::chrono::milliseconds(30000)));
    const Answer a = ask(SQLUS_REQUEST_SUBAGENT, 6);
    EXPECT_NE(a.rc, 0) << "a dead node answers nothing";
    EXPECT_EQ(a.number, -1);
}

}  // namespace
