// The deletion of a replication subscription: the step's two statements,
// the control tables' in SQLStmt1 and the source's in SQLStmt2, as the step
// gives them, to the agent (scripted: the replication product is not here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZQDeleteJRSubscriptionCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"

namespace {

using commandtest::AddressAgent;

// The replication program's parameters (control server, its user and
// password, subscription set, apply qualifier, event, interval, capture
// schema, levels and the texts of the set).
std::vector<commandtest::ParmSpec> replicationParms() {
    std::vector<commandtest::ParmSpec> parms;
    for (const char* value : {"ctlsrv01x", "", "ctluser", "Ctl-Pw-7", "SET1", "AQ1", "EV1", "30", "", "CAPSCHEMA",
                              "0201", "0201", "", "", "", ""})
        parms.push_back({value});
    parms[3].type = PASSWORD;
    return parms;
}

class SubscriptionCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        auto src = resource({.name = "SRCWH", .dbName = u"SRCDB", .userId = u"srcuser", .password = u"Src-Pw-8"});
        auto tgt = resource({.name = "TGTWH", .dbName = u"TGTDB", .userId = u"tgtuser", .password = u"Tgt-Pw-9"});
        auto input = table(*src, "S.SRC", {{.name = "A"}});
        auto output = table(*tgt, "T.TGT", {{.name = "A"}});
        auto made = step("REPL");
        reads(*made, *input);
        writes(*made, *output);
        program(*made, 7, {.parms = replicationParms(), .programName = "replicate"});
        ASSERT_EQ(db.connection().commit(), 0);
        repl = reload("REPL");
        edition(5, "REPL", 2, "P1");
        replEdition = editionOf("REPL", 5);
    }

    std::unique_ptr<BusinessView> repl;
    ZQBusinessEdition replEdition;
};

TEST_F(SubscriptionCommands, TheDeletionSendsTheStepsTwoStatementsAsTheyAre) {
    const ZQSTRING control = repl->sync_getDeleteJRControlSubscriptionSQL();
    const ZQSTRING atSource = repl->sync_getDeleteJRSourceSubscriptionSQL();
    ASSERT_FALSE(control.empty());
    ZQDeleteJRSubscriptionCommand command(0, 1);
    ASSERT_EQ(command.Build(repl.get(), &replEdition), 0);
    AddressAgent there(zqtest::freePort());
    ASSERT_EQ(command.FormatMessage(there, server->queue), 0);
    const ZQAgentMessage& m = command.GetAgentMessage();
    EXPECT_EQ(m.GetSubCommand(), AGENT_DELETE_JR_SUBSCRIPTION);
    EXPECT_EQ(m.GetSQLStmt1(), control);
    EXPECT_EQ(m.GetSQLStmt2(), atSource);
    EXPECT_EQ(m.GetBVName().toAscii(), "REPL");
    EXPECT_EQ(m.GetBENumber(), 5u);
    EXPECT_EQ(command.GetTypeName().toAscii(), "deleteJRSubscription");
}

TEST_F(SubscriptionCommands, TheAgentGetsBothTextsAndItsFailureIsTheResult) {
    startAgent("41 error 15003 deleteJRSubscription\n");
    ZQDeleteJRSubscriptionCommand command(0, 1);
    ASSERT_EQ(command.Build(repl.get(), &replEdition), 0);
    EXPECT_EQ(run(command).GetCode(), 15003);
    const auto got = requests(AGENT_DELETE_JR_SUBSCRIPTION);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at("stmt1"), repl->sync_getDeleteJRControlSubscriptionSQL().toAscii());
    EXPECT_EQ(got[0].at("stmt2"), repl->sync_getDeleteJRSourceSubscriptionSQL().toAscii());
}

}  // namespace
