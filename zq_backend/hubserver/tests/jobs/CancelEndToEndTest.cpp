// A cancel of a running population end to end: hubserver and hublogger as
// real processes, our test agent started by the hub, LOAD's fetch slowed so
// that the cancel meets it at the agent. The cancel comes as a client's
// CANCEL_BE, to the bare edition job (POPULATE_BE) or to the edition job
// that a tree job's node started (POPULATE_BV, as zqkernelcmd and the
// scheduler run a step). Each ends cancelled (7500), whatever code the agent
// answers for the cancel it carried out; the tree's edition ends in status 6
// and a step with retries is not run again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;

struct CancelCase {
    const char* what;
    bool tree;  // POPULATE_BV, else the bare POPULATE_BE
    const char* script;  // the agent's
    int during = AGENT_FETCH_AND_INSERT;  // the command that the cancel meets at the agent
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.what; }

// The agent answers a cancelled fetch with its cancel code (15007), or with
// success and the rows so far ("cancelok").
const CancelCase kCases[] = {
    {.what = "bare job, the agent's cancel code", .tree = false, .script = "15 rowdelay 10\n"},
    {.what = "bare job, the agent's success", .tree = false, .script = "15 rowdelay 10\n15 cancelok\n"},
    {.what = "tree, the agent's cancel code", .tree = true, .script = "15 rowdelay 10\n"},
    {.what = "tree, the agent's success", .tree = true, .script = "15 rowdelay 10\n15 cancelok\n"},
    // The commit's cancel does not reach the agent: it commits, and the run
    // still ends cancelled.
    {.what = "tree, a command that the agent does not cancel", .tree = true, .script = "2 delay 1500\n",
     .during = AGENT_COMMIT_WORK},
    {.what = "bare job, a command that the agent does not cancel", .tree = false, .script = "2 delay 1500\n",
     .during = AGENT_COMMIT_WORK},
};

class CancelThroughTree : public jobtest::EndToEndDatabase, public testing::WithParamInterface<CancelCase> {
protected:
    // The edition of LOAD that the tree job made, once it populates; 0 for none.
    int populatingTreeEdition() {
        return static_cast<int>(fresh("SELECT COALESCE(MAX(editionnumber), 0) FROM " +
                                      ServerDatabase::table("edition") + " WHERE businessview = 'LOAD' AND status = 2"));
    }
    // The answers to the populate and the cancel, whichever comes first.
    void answers(std::optional<ZQKernelMessage>& populate, std::optional<ZQKernelMessage>& cancel) {
        for (int i = 0; i < 2; ++i) {
            std::optional<ZQKernelMessage> reply = hub->client().answer(60000);
            ASSERT_TRUE(reply.has_value()) << "answer " << i << dump();
            (reply->GetCommand() == CANCEL_BE ? cancel : populate) = reply;
        }
    }
};

TEST_P(CancelThroughTree, ACancelAtTheAgentEndsTheRunCancelledAndNothingRunsAgain) {
    const CancelCase& c = GetParam();
    // A source on another host: the rows travel through the agent's fetch.
    ASSERT_EQ(sourceIR->setHostName(u"127.0.0.1"), 0);
    ASSERT_EQ(sourceIR->update(), 0);
    shapeStep(2, 3, 0);
    // Retries that a transient failure would use, at once.
    ASSERT_EQ(load->setRetryCount(2), 0);
    ASSERT_EQ(load->setRetryInterval(0), 0);
    ASSERT_EQ(load->update(), 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script(c.script);
    int e = 0;
    if (c.tree) {
        ASSERT_EQ(send(POPULATE_BV, 0), 0);
        ASSERT_TRUE(zqtest::waitUntil([&] { return (e = populatingTreeEdition()) != 0; }, "the tree's edition"));
    } else {
        e = newEdition(E::kPopulating);
        ASSERT_EQ(send(POPULATE_BE, e), 0);
    }
    ASSERT_TRUE(awaitReceived(c.during));
    ASSERT_EQ(send(CANCEL_BE, e), 0);
    std::optional<ZQKernelMessage> populate, cancel;
    ASSERT_NO_FATAL_FAILURE(answers(populate, cancel));
    EXPECT_EQ(KernelClient::codeOf(*cancel), 0) << "the cancel was taken";
    EXPECT_EQ(KernelClient::codeOf(*populate), srvcode::kEditionCancelled) << dump();
    if (c.tree) {
        EXPECT_EQ(fresh("SELECT status FROM " + ServerDatabase::table("edition") + " WHERE editionnumber = " +
                        std::to_string(e)),
                  E::kCancelled)
            << dump();
    }
    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_EQ(received(AGENT_FETCH_AND_INSERT), 1u) << "a cancelled run is not retried";
}

INSTANTIATE_TEST_SUITE_P(Paths, CancelThroughTree, testing::ValuesIn(kCases));

}  // namespace
