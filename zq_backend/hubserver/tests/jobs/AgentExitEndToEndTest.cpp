// A local agent killed while a command of its job waits for it, end to end:
// hubserver and hublogger as real processes, our test agent started by the
// hub, LOAD's fetch slowed. The server is the agent's parent and hears of
// its end from the thread that reaps it: the waiting command fails at once
// (7195, how the agent ended in the report), not at the queue's next poll,
// which these tests put an hour away.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;

class AgentExitNoticed : public jobtest::EndToEndDatabase, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        setenv("ZQ_AGENT_POLL_INTERVAL", "3600", 1);
    }
    void TearDown() override {
        EndToEndDatabase::TearDown();
        unsetenv("ZQ_AGENT_POLL_INTERVAL");
    }
    // The texts of the log table's reports of the number.
    std::vector<std::string> reports(int number) {
        std::vector<std::string> texts;
        for (const auto& row : hub->logger.rows("ErrorRC1, ErrorZQMsg"))
            if (std::atoi(row[0].c_str()) == number) texts.push_back(row[1]);
        return texts;
    }
};

TEST_P(AgentExitNoticed, AKilledAgentFailsTheWaitingCommandAtOnce) {
    const bool tree = GetParam();
    ASSERT_EQ(sourceIR->setHostName(u"127.0.0.1"), 0);
    ASSERT_EQ(sourceIR->update(), 0);
    shapeStep(2, 3, 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 10\n");
    int e = 0;
    if (tree) {
        ASSERT_EQ(send(POPULATE_BV, 0), 0);
        ASSERT_TRUE(zqtest::waitUntil(
            [&] {
                e = static_cast<int>(fresh("SELECT COALESCE(MAX(editionnumber), 0) FROM " +
                                           ServerDatabase::table("edition") +
                                           " WHERE businessview = 'LOAD' AND status = 2"));
                return e != 0;
            },
            "the tree's edition"));
    } else {
        e = newEdition(E::kPopulating);
        ASSERT_EQ(send(POPULATE_BE, e), 0);
    }
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    const std::vector<pid_t> agents = agentPids();
    ASSERT_EQ(agents.size(), 1u);
    ASSERT_EQ(kill(agents[0], SIGKILL), 0);

    const std::optional<ZQKernelMessage> reply = hub->client().answer(60000);
    ASSERT_TRUE(reply.has_value()) << "no answer before the poll" << dump();
    EXPECT_EQ(KernelClient::codeOf(*reply), srvcode::kReplyWaitFailed) << dump();
    if (tree) {
        EXPECT_EQ(fresh("SELECT status FROM " + ServerDatabase::table("edition") + " WHERE editionnumber = " +
                        std::to_string(e)),
                  E::kFailed);
    }
    ASSERT_TRUE(zqtest::waitUntil([&] { return !reports(srvcode::kReplyWaitFailed).empty(); }, "the 7195 report"));
    const std::string text = reports(srvcode::kReplyWaitFailed).front();
    EXPECT_NE(text.find("the agent process " + std::to_string(agents[0]) + " ended (killed by signal 9)"),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Paths, AgentExitNoticed, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tree" : "BareJob"; });

}  // namespace
