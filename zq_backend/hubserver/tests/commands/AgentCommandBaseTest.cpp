// The agent command base against our test agent, taken from the pool:
// the names of the codes, the execution modes, the reply codes and their
// reports, the start and end records, and the wait for the reply with what
// may come before it: a late reply of another command, a reply marked as a
// request, kernel messages, cancels, a forged reply from another address,
// a flood of strays, a dead agent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "ForgedPeer.h"
#include "ZQWipMessage.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using commandtest::ScriptedCommand;

TEST(AgentCommandBaseNames, EveryCodeHasItsNameAndTheOthersAreInvalid) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0, "none"},         {1, "cancel"},          {2, "commitWork"},     {15, "fetchAndInsertX"},
        {19, "Invalid"},     {28, "selectEdition"},  {29, "Invalid"},       {30, "Invalid"},
        {48, "importColumnsInformation"}, {49, "Invalid"}, {-1, "Invalid"}, {1000, "Invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZQabsCommand::ConvertCommandTypeToString(c.code).toAscii(), c.name) << c.code;
}

TEST(AgentCommandBaseModes, EachModeRunsInItsStateOfTheList) {
    // expected[mode][listFailed][fetchFailed]
    const bool expected[5][2][2] = {
        {{true, true}, {false, false}},   // 0: while nothing failed
        {{false, false}, {true, true}},   // 1: after a failure
        {{true, true}, {true, true}},     // 2: always
        {{false, true}, {false, true}},   // 3: after a failed fetch with a commit count
        {{false, false}, {false, false}}, // any other: never
    };
    for (int mode = 0; mode < 5; ++mode)
        for (int listFailed = 0; listFailed < 2; ++listFailed)
            for (int fetchFailed = 0; fetchFailed < 2; ++fetchFailed)
                EXPECT_EQ(ScriptedCommand(2, false, mode).isExecutionNecessary(listFailed, fetchFailed),
                          expected[mode][listFailed][fetchFailed])
                    << "mode " << mode << ", list failed " << listFailed << ", fetch failed " << fetchFailed;
}

class AgentCommandBase : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        (void)step("S1");
        edition(7, "S1", 2, "P1");  // the reports of edition 7 name it
        stored = reload("S1");
    }
    // A command of the code built for edition 7 of S1.
    std::unique_ptr<ScriptedCommand> command(int code, bool cancellable = false, int mode = 0) {
        auto c = std::make_unique<ScriptedCommand>(code, cancellable, mode);
        ZQBusinessEdition e = editionOf("S1", 7);
        EXPECT_EQ(c->Build(stored.get(), &e), 0);
        return c;
    }
    // The 7185 reports: their counts (token 2) and last strays (token 3).
    std::vector<ZQLogMessage> strayReports() {
        std::vector<ZQLogMessage> found;
        for (const ZQLogMessage& m : ofKind(kLogError))
            if (m.GetRC().GetCode() == srvcode::kStrayMessage) found.push_back(m);
        return found;
    }
    int straysCounted() {
        int n = 0;
        for (const ZQLogMessage& m : strayReports()) n += std::stoi(m.GetRC().token(1).toAscii());
        return n;
    }

    std::unique_ptr<BusinessView> stored;
};

TEST_F(AgentCommandBase, ASkippedCommandSendsNothingAndWritesNoRecord) {
    startAgent();
    for (const auto& [mode, listFailed] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{3, 1}, std::pair{4, 1}}) {
        auto c = command(AGENT_COMMIT_WORK, false, mode);
        EXPECT_EQ(run(*c, listFailed, 0), 0) << mode;
        EXPECT_EQ(c->completions, 0) << mode;
    }
    EXPECT_THAT(ofKind(kLogCommandStart), testing::IsEmpty());
    EXPECT_THAT(ofKind(kLogCommandEnd), testing::IsEmpty());
    EXPECT_EQ(received(AGENT_COMMIT_WORK), 0u);
}

TEST_F(AgentCommandBase, ARunWritesItsStartAndEndRecordsWithTheReplysCounts) {
    startAgent("25 reply rows=3 bytes=12 status=done\n");
    auto c = command(AGENT_RUN_SYSTEM_COMMAND);
    EXPECT_EQ(run(*c), 0);
    EXPECT_EQ(c->completions, 1);
    EXPECT_EQ(c->GetAgentMessage().GetStatusMsg().toAscii(), "done") << "the reply replaced the request";
    const auto starts = ofKind(kLogCommandStart);
    const auto ends = ofKind(kLogCommandEnd);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    for (const ZQLogMessage& m : {starts[0], ends[0]}) {
        EXPECT_EQ(m.GetCLSubCommand().toAscii(), "runSystemCommand");
        EXPECT_EQ(m.GetBVName().toAscii(), "S1");
        EXPECT_EQ(m.GetBENumber(), 7u);
        EXPECT_EQ(m.GetProcessName().toAscii(), "P1");
        EXPECT_EQ(m.StepGroupType, 5);
    }
    EXPECT_EQ(ends[0].BERowCountSoFar, 3);
    EXPECT_EQ(ends[0].BEByteCountSoFar, 12);
    const auto requests = server->journal("received");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("command"), "0");
    EXPECT_EQ(requests[0].at("request"), "1");
    EXPECT_EQ(requests[0].at("reply"), "1");
    EXPECT_EQ(requests[0].at("step"), "S1");
    EXPECT_EQ(requests[0].at("edition"), "7");
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(AgentCommandBase, ReplyCodesInTheAgentsRangesStayTheOthersBecome7356) {
    const struct {
        int commandCode;
        int replyCode;
        bool ownNumber;
    } cases[] = {
        {AGENT_COPY_FILE, 700, false},          {AGENT_CREATE_ALIAS, 701, true},
        {AGENT_CREATE_BUSINESS_VIEW, 799, true}, {AGENT_DELETE_ALIAS, 800, false},
        {AGENT_DELETE_FILE, 14999, false},       {AGENT_DELETE_BUSINESS_VIEW, 15000, true},
        {AGENT_DESCRIBE_COLUMNS, 15599, true},   {AGENT_GRANT_BV_PRIVILEGE, 15600, false},
    };
    std::string script;
    for (const auto& c : cases)
        script += std::to_string(c.commandCode) + " error " + std::to_string(c.replyCode) + " first-token second\n";
    startAgent(script);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replyCode);
        auto cmd = command(c.commandCode);
        const ZQRC rc = run(*cmd);
        EXPECT_EQ(cmd->completed.GetCode(), rc.GetCode()) << "ExecuteComplete has the result";
        if (c.ownNumber) {
            EXPECT_EQ(rc.GetCode(), c.replyCode);
            EXPECT_EQ(rc.token(0).toAscii(), "first-token");
            EXPECT_EQ(rc.GetMethodName().toAscii(), "ZQabsCommand::ExecuteOnce");
            const auto reports = ofKind(kLogError);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].GetRC().GetCode(), c.replyCode);
            EXPECT_EQ(reports[0].GetRC().token(1).toAscii(), "second");
        } else {
            EXPECT_EQ(rc.GetCode(), srvcode::kAgentFailed);
            EXPECT_EQ(rc.GetSecondaryCode(), c.replyCode);
            EXPECT_EQ(rc.token(0), ZQabsCommand::ConvertCommandTypeToString(c.commandCode));
            EXPECT_THAT(errorCodes(), testing::ElementsAre(c.replyCode, srvcode::kAgentFailed));
        }
        EXPECT_EQ(ofKind(kLogCommandEnd).size(), 1u);
        logged.clear();
    }
}

TEST_F(AgentCommandBase, ALateReplyOfAnotherCommandIsAStrayAndTheAwaitedReplyCompletes) {
    startAgent("2 reply\n2 first 13\n");
    auto c = command(AGENT_COMMIT_WORK);
    EXPECT_EQ(run(*c), 0);
    const auto strays = strayReports();
    ASSERT_EQ(strays.size(), 1u);
    EXPECT_EQ(strays[0].GetRC().token(0).toAscii(), "commitWork");
    EXPECT_EQ(strays[0].GetRC().token(1).toAscii(), "1");
    EXPECT_EQ(strays[0].GetRC().token(2).toAscii(), "an agent reply with code 13 from 127.0.0.1");
    EXPECT_EQ(strays[0].GetRC().GetMethodName().toAscii(), "ZQabsCommand::SendToAgent");
}

TEST_F(AgentCommandBase, AReplyMarkedAsARequestIsAStray) {
    startAgent("2 reply\n2 asrequest\n");
    auto c = command(AGENT_COMMIT_WORK);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(zqtest::waitUntil([&] { return !strayReports().empty(); }, "the report of the stray"));
    EXPECT_EQ(strayReports()[0].GetRC().token(2).toAscii(), "an agent request with code 2 from 127.0.0.1");
    // The command still waits: the agent's proper reply completes it.
    ZQAgentMessage reply;
    reply.SetSubCommand(AGENT_COMMIT_WORK);
    reply.SetIsRequest(0);
    reply.SetOriginQueuePort(server->queue.GetPort());
    reply.SetOrigInetAddr(u"127.0.0.1");
    ASSERT_EQ(reply.Send(), 0);
    running.join("the end of the command");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(straysCounted(), 1);
}

TEST_F(AgentCommandBase, KernelMessagesOtherThanACancelAndOtherKindsAreStraysReportedOnce) {
    startAgent("2 reply\n2 delay 2000\n");
    auto c = command(AGENT_COMMIT_WORK);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(awaitReceived(AGENT_COMMIT_WORK));
    sendKernel(TEST_CONNECT);
    ZQWipMessage other;
    ASSERT_EQ(other.SetRouting(ZQCharUnicode, 0, 0, u"127.0.0.1", server->queue.GetPort(), 0), 0);
    ASSERT_EQ(other.Send(), 0);
    running.join("the end of the command");
    EXPECT_EQ(rc, 0) << "the reply completes the command";
    EXPECT_EQ(straysCounted(), 2);
    const auto strays = strayReports();
    ASSERT_FALSE(strays.empty());
    EXPECT_EQ(strays[0].GetRC().token(2).toAscii(), "a kernel message with command 17 from 127.0.0.1");
    EXPECT_EQ(strays.back().GetRC().token(2).toAscii(), "a message of type 5 from 127.0.0.1");
    EXPECT_EQ(c->isCancelled(), false);
}

TEST_F(AgentCommandBase, ACancelOfACommandThatIsNotAgentCancellableReachesNoAgent) {
    // Its reply then decides: success is 7500, a failure stays the failure.
    startAgent("2 reply\n2 delay 1500\n24 delay 1500\n24 error 15100\n");
    for (const auto& [code, expected] :
         {std::pair{AGENT_COMMIT_WORK, srvcode::kEditionCancelled}, std::pair{AGENT_ROLLBACK_WORK, 15100}}) {
        auto c = command(code);
        ZQRC rc;
        zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
        ASSERT_TRUE(awaitReceived(code));
        sendKernel(CANCEL_BE);
        running.join("the end of the cancelled command");
        EXPECT_EQ(rc.GetCode(), expected) << code;
        EXPECT_TRUE(c->isCancelled());
        int warnings = 0;
        for (const ZQLogMessage& m : ofKind(kLogWarning))
            if (m.GetRC().GetCode() == srvcode::kEditionCancelled) ++warnings;
        EXPECT_EQ(warnings, 1) << code;
        logged.clear();
    }
    EXPECT_EQ(received(AGENT_CANCEL), 0u);
}

TEST_F(AgentCommandBase, EachCancelOfAnAgentCancellableCommandSendsTheAgentOneCancel) {
    startAgent("2 reply\n2 delay 2500\n");
    auto c = command(AGENT_COMMIT_WORK, true);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(awaitReceived(AGENT_COMMIT_WORK));
    sendKernel(CANCEL_BE);
    ASSERT_TRUE(awaitReceived(AGENT_CANCEL, 1));
    sendKernel(CANCEL_BE);
    ASSERT_TRUE(awaitReceived(AGENT_CANCEL, 2));
    running.join("the end of the cancelled command");
    // The agent answers the cancelled command itself, with its code for a cancel.
    EXPECT_EQ(rc.GetCode(), 15007);
    EXPECT_EQ(received(AGENT_CANCEL), 2u);
    const auto cancels = server->journal("received");
    for (const auto& line : cancels) {
        if (line.at("code") != "1") continue;
        EXPECT_EQ(line.at("reply"), "0");
        EXPECT_EQ(line.at("step"), "S1");
        EXPECT_EQ(line.at("edition"), "7");
    }
    int warnings = 0;
    for (const ZQLogMessage& m : ofKind(kLogWarning))
        if (m.GetRC().GetCode() == srvcode::kEditionCancelled) ++warnings;
    EXPECT_EQ(warnings, 2);
}

TEST_F(AgentCommandBase, AForgedReplyFromAnotherAddressIsAStrayAndTheAgentsOwnReplyCompletes) {
    // The agent's own reply fails; a forged success that comes first must not hide it.
    startAgent("2 delay 1500\n2 error 15100 refused\n");
    auto c = command(AGENT_COMMIT_WORK);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(awaitReceived(AGENT_COMMIT_WORK));
    ZQAgentMessage forged;
    forged.SetSubCommand(AGENT_COMMIT_WORK);
    forged.SetIsRequest(0);
    forged.SetBVName(u"S1");
    forged.SetBENumber(7);
    std::string why;
    ASSERT_TRUE(sendFrom("127.0.0.2", server->queue.GetPort(), forged, why)) << why;
    running.join("the end of the command");
    EXPECT_EQ(rc.GetCode(), 15100);
    const auto strays = strayReports();
    ASSERT_EQ(strays.size(), 1u);
    EXPECT_EQ(strays[0].GetRC().token(2).toAscii(), "an agent reply with code 2 from 127.0.0.2");
}

TEST_F(AgentCommandBase, AFloodOfStraysIsReportedAtMostOnceASecondWithCounts) {
    startAgent("2 reply\n2 delay 2500\n");
    auto c = command(AGENT_COMMIT_WORK);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(awaitReceived(AGENT_COMMIT_WORK));
    constexpr int kStrays = 60;
    ZQAgentMessage forged;
    forged.SetSubCommand(AGENT_COMMIT_WORK);
    forged.SetIsRequest(0);
    std::string why;
    for (int i = 0; i < kStrays; ++i) ASSERT_TRUE(sendFrom("127.0.0.2", server->queue.GetPort(), forged, why)) << why;
    running.join("the end of the command");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(straysCounted(), kStrays);
    // The first at once, then one a second while the wait lasts (2.5 s), and
    // the rest when it ends.
    EXPECT_LE(strayReports().size(), 5u);
}

TEST_F(AgentCommandBase, ADeadAgentEndsTheWaitWith7195) {
    startAgent("2 never\n");
    auto c = command(AGENT_COMMIT_WORK);
    ZQRC rc;
    zqtest::BoundedThread running([&] { rc = c->Execute(*agent, server->queue, 0, 0); });
    ASSERT_TRUE(awaitReceived(AGENT_COMMIT_WORK));
    ASSERT_EQ(kill(agenttest::AgentPoolDatabase::processId(*agent), SIGKILL), 0);
    running.join("the end of the command");
    EXPECT_EQ(rc.GetCode(), srvcode::kReplyWaitFailed);
    EXPECT_EQ(rc.GetSecondaryCode(), zqcode::kPollClientDead);
    EXPECT_EQ(c->completions, 1);
    EXPECT_EQ(ofKind(kLogCommandEnd).size(), 1u);
}

TEST_F(AgentCommandBase, ARequestThatCannotBeSentIs7169AndStillEndsWithItsRecord) {
    commandtest::AddressAgent nowhere(zqtest::freePort());
    auto c = command(AGENT_COMMIT_WORK);
    const ZQRC rc = c->Execute(nowhere, server->queue, 0, 0);
    EXPECT_EQ(rc.GetCode(), srvcode::kCommandNotSent);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(c->completions, 1);
    EXPECT_EQ(c->completed.GetCode(), srvcode::kCommandNotSent);
    EXPECT_EQ(ofKind(kLogCommandStart).size(), 1u);
    EXPECT_EQ(ofKind(kLogCommandEnd).size(), 1u);
}

}  // namespace
