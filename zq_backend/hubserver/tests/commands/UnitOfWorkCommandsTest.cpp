// The commit, rollback and disconnect commands: the code each sends and
// nothing else, their runs by execution mode, and with our test agent the
// units of work they end on a scratch target database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDeleteEditionCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"

namespace {

class UnitOfWorkCommands : public commandtest::EditionStepDatabase {};

TEST_F(UnitOfWorkCommands, EachSendsItsCodeAndNothingElse) {
    const struct {
        std::unique_ptr<ZQabsIRCommand> command;
        int code;
        const char* name;
    } cases[] = {
        {std::make_unique<ZQCommitWorkCommand>(0, 1), AGENT_COMMIT_WORK, "commitWork"},
        {std::make_unique<ZQRollbackWorkCommand>(1, 1), AGENT_ROLLBACK_WORK, "rollbackWork"},
        {std::make_unique<ZQDisconnectFromSourceCommand>(2, 0), AGENT_DISCONNECT_FROM_SOURCE, "disconnectFromSource"},
        {std::make_unique<ZQDisconnectFromTargetCommand>(2, 0), AGENT_DISCONNECT_FROM_TARGET, "disconnectFromTarget"},
    };
    commandtest::AddressAgent there(zqtest::freePort());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.command->Build(load.get(), &loadEdition), 0);
        ASSERT_EQ(c.command->Build(targetIR.get()), 0);
        EXPECT_EQ(c.command->GetResourceName().toAscii(), "TARGET");
        EXPECT_EQ(c.command->GetCommandType(), c.code);
        EXPECT_EQ(c.command->GetTypeName().toAscii(), c.name);
        EXPECT_FALSE(c.command->isAgentCancellable());
        ASSERT_EQ(c.command->FormatMessage(there, server->queue), 0);
        const ZQAgentMessage& m = c.command->GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), c.code);
        EXPECT_EQ(m.GetCommand(), COMMAND_NONE);
        EXPECT_EQ(m.GetBVName().toAscii(), "LOAD");
        EXPECT_EQ(m.GetBENumber(), 7u);
        EXPECT_TRUE(m.GetSQLStmt1().empty());
        EXPECT_TRUE(m.GetSourceDBConnectString().empty() && m.GetTargetDBConnectString().empty());
        EXPECT_TRUE(m.InputDataList.isEmpty() && m.OutputDataList.isEmpty());
    }
}

TEST_F(UnitOfWorkCommands, CommitAndRollbackEndTheAgentsUnitOfWorkAndDisconnectsRunAlways) {
    startAgent();
    ZQConnectToTargetCommand connect(0, 1);
    ASSERT_EQ(connect.Build(load.get(), &loadEdition), 0);
    ASSERT_EQ(run(connect), 0);
    auto deleteEdition = [&] {
        ZQDeleteEditionCommand remove(0, 0, 1);
        ASSERT_EQ(remove.Build(load.get(), &loadEdition), 0);
        ASSERT_EQ(run(remove), 0);
    };

    deleteEdition();
    ZQRollbackWorkCommand rollback(ZQabsCommand::kAfterFailure, 1);
    ASSERT_EQ(rollback.Build(load.get(), &loadEdition), 0);
    EXPECT_EQ(run(rollback, 0), 0);
    EXPECT_EQ(received(AGENT_ROLLBACK_WORK), 0u) << "no failure: no rollback";
    EXPECT_EQ(run(rollback, 1), 0);
    EXPECT_EQ(received(AGENT_ROLLBACK_WORK), 1u);
    EXPECT_EQ(targetRows("EDNO = 7"), 1) << "rolled back";

    deleteEdition();
    ZQCommitWorkCommand commit(0, 1);
    ASSERT_EQ(commit.Build(load.get(), &loadEdition), 0);
    EXPECT_EQ(run(commit), 0);
    EXPECT_EQ(targetRows("EDNO = 7"), 0) << "committed";
    EXPECT_EQ(targetRows("EDNO = 6"), 1);

    // A disconnect runs after a failure or a cancel of the list too.
    ZQDisconnectFromTargetCommand disconnect(ZQabsCommand::kAlways, 0);
    ASSERT_EQ(disconnect.Build(load.get(), &loadEdition), 0);
    EXPECT_EQ(run(disconnect, 1, 1), 0);
    EXPECT_EQ(received(AGENT_DISCONNECT_FROM_TARGET), 1u);
    // Nothing is open any more: a second disconnect is the agent's failure.
    ZQDisconnectFromTargetCommand again(ZQabsCommand::kAlways, 0);
    ASSERT_EQ(again.Build(load.get(), &loadEdition), 0);
    EXPECT_EQ(run(again).GetCode(), 15002);
}

}  // namespace
