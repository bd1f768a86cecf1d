// The transformer installation: the request's create type to the agent on
// the target that the list connected it to (scripted: the agent installs
// procedures of a product that is not here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQInstallTransformerCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"

namespace {

using commandtest::AddressAgent;

class TransformerCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        target = resource({.name = "TGTWH", .dbName = u"TGTDB", .userId = u"tgtuser", .password = u"Tgt-Pw-9"});
    }

    std::unique_ptr<InformationResource> target;
};

TEST_F(TransformerCommands, TheCreateTypeOfTheRequestIsSent) {
    AddressAgent there(zqtest::freePort());
    for (int createType : {0, 1, 3}) {
        SCOPED_TRACE(createType);
        ZQInstallTransformerCommand command(createType, 0, 1);
        ASSERT_EQ(command.Build(target.get()), 0);
        ASSERT_EQ(command.FormatMessage(there, server->queue), 0);
        EXPECT_EQ(command.GetAgentMessage().GetSubCommand(), AGENT_INSTALL_TRANSFORMER);
        EXPECT_EQ(command.GetAgentMessage().TransformerCreateType, createType);
        EXPECT_EQ(command.GetTypeName().toAscii(), "installTransformer");
    }
}

TEST_F(TransformerCommands, TheInstallationRunsOnTheTargetConnectionItsListOpened) {
    ScratchAgentDatabases scratch;
    auto real = resource({.name = "SCRATCH", .dbName = scratch.dataSource(), .userId = scratch.userId(),
                          .password = scratch.password()});
    startAgent("44 reply\n");
    ZQConnectToTargetCommand connect(0, 1);
    ZQInstallTransformerCommand install(2, 0, 1);
    ZQCommitWorkCommand commit(0, 1);
    ZQRollbackWorkCommand rollback(1, 1);
    ZQDisconnectFromTargetCommand disconnect(2, 0);
    EXPECT_EQ(runResourceList({&connect, &install, &commit, &rollback, &disconnect}, real.get()), 0);
    const auto got = requests(AGENT_INSTALL_TRANSFORMER);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at("createtype"), "2");
    EXPECT_EQ(received(AGENT_COMMIT_WORK), 1u);
    EXPECT_EQ(received(AGENT_ROLLBACK_WORK), 0u);
}

}  // namespace
