// The replication subscription commands: each sends the step's two texts
// unchanged in SQLStmt1 and SQLStmt2 with its code, the agent (scripted:
// the replication product is not here) gets them, and at trace level 5 the
// apply program's password file is in no trace, dump, record or journal
// line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "ZQActivateJRSubscriptionCommand.h"
#include "ZQCreateJRSubscriptionCommand.h"
#include "ZQRunJRSubscriptionCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "masking.h"

namespace {

using commandtest::AddressAgent;
using commandtest::holds;

const ZQSTRING kSourcePassword(u"Src-Pw-8"), kTargetPassword(u"Tgt-Pw-9"), kControlPassword(u"Ctl-Pw-7");

// The replication program's parameters: control server CTLSRV01X at level
// 0201 with its user and password (4), set SET1, apply qualifier AQ1.
std::vector<commandtest::ParmSpec> replicationParms() {
    std::vector<commandtest::ParmSpec> parms;
    for (const char* value : {"ctlsrv01x", "", "ctluser", "", "SET1", "AQ1", "EV1", "30", "", "CAPSCHEMA", "0201",
                              "0201", "CTL CREATE OTHER;", "SRC CREATE OTHER;", "delete from jvb.subs;", ""})
        parms.push_back({value});
    parms[3] = {kControlPassword.toAscii(), PASSWORD};
    return parms;
}

// The step REPL copies S.SRC of SRCWH into T.TGT of TGTWH by a replication
// program; its agent site runs on operating system 1.
class ReplicationCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        auto src = resource({.name = "SRCWH", .dbName = u"SRCDB", .userId = u"srcuser", .password = kSourcePassword});
        auto tgt = resource({.name = "TGTWH", .dbName = u"TGTDB", .userId = u"tgtuser", .password = kTargetPassword});
        auto input = table(*src, "S.SRC", {{.name = "A"}});
        auto output = table(*tgt, "T.TGT", {{.name = "A"}});
        auto made = step("REPL");
        reads(*made, *input);
        writes(*made, *output);
        program(*made, 7, {.parms = replicationParms(), .programName = "replicate"});
        auto read = reload("REPL");
        AgentSite site;
        ASSERT_EQ(site.setName("replication site"), 0);
        ASSERT_EQ(site.setSiteOS(OS_WINDOWS), 0);
        ASSERT_EQ(site.create(1), 0);
        ASSERT_EQ(read->setAgentSite(&site), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        repl = reload("REPL");
        edition(5, "REPL", 2, "P1");
        replEdition = editionOf("REPL", 5);
    }

    struct Texts {
        std::function<std::unique_ptr<ZQabsCommand>()> make;
        int code;
        ZQSTRING first, second;
    };
    std::vector<Texts> texts() {
        return {{[] { return std::make_unique<ZQCreateJRSubscriptionCommand>(0, 1); }, AGENT_CREATE_JR_SUBSCRIPTION,
                 repl->sync_getCreateJRControlSubscriptionSQL(), repl->sync_getCreateJRSourceSubscriptionSQL()},
                {[] { return std::make_unique<ZQActivateJRSubscriptionCommand>(0, 1); },
                 AGENT_ACTIVATE_JR_SUBSCRIPTION, repl->sync_getActivateJRSubscriptionSQL(),
                 repl->sync_getRunJRSubscriptionSQL()},
                {[] { return std::make_unique<ZQRunJRSubscriptionCommand>(0, 1); }, AGENT_RUN_JR_SUBSCRIPTION,
                 repl->sync_getRunJRSubscriptionCommand(), repl->sync_getRunJRSubscriptionPWFile()}};
    }

    std::unique_ptr<BusinessView> repl;
    ZQBusinessEdition replEdition;
};

TEST_F(ReplicationCommands, EachCommandSendsTheStepsTwoTextsAsTheyAre) {
    AddressAgent there(zqtest::freePort());
    const auto all = texts();
    // The fixture is a replication step: its texts are there.
    EXPECT_THAT(all[2].first.toAscii(), testing::StartsWith("JVBAPPLY  AQ1 CTLSRV01X"));
    for (const ZQSTRING& password : {kSourcePassword, kTargetPassword, kControlPassword})
        EXPECT_NE(all[2].second.find(password), ZQSTRING::npos) << password.toAscii();
    for (const Texts& t : all) {
        auto command = t.make();
        SCOPED_TRACE(command->GetTypeName().toAscii());
        ASSERT_EQ(command->Build(repl.get(), &replEdition), 0);
        ASSERT_EQ(command->FormatMessage(there, server->queue), 0);
        const ZQAgentMessage& m = command->GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), t.code);
        EXPECT_EQ(m.GetSQLStmt1(), t.first);
        EXPECT_EQ(m.GetSQLStmt2(), t.second);
        EXPECT_EQ(m.GetBVName().toAscii(), "REPL");
        EXPECT_EQ(m.GetBENumber(), 5u);
    }
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(ReplicationCommands, TheAgentGetsTheTextsAndThePasswordFileIsInNoTraceDumpRecordOrJournal) {
    startAgent("40 reply\n42 reply\n43 reply\n");
    commandtest::TraceLevelFive five(server->folder().path() / "cwd");
    // At this trace level the apply program's command line asks for its trace.
    const auto all = texts();
    std::vector<ZQRC> results;
    for (const Texts& t : all) {
        auto command = t.make();
        ZQRC rc = command->Build(repl.get(), &replEdition);
        command->GetAgentMessage().SetDebugFlags(5);
        if (rc == 0) rc = run(*command);
        results.push_back(rc);
        if (t.code == AGENT_RUN_JR_SUBSCRIPTION) {
            EXPECT_TRUE(command->GetAgentMessage().GetSQLStmt2().empty()) << "the agent sends no password file back";
        }
    }
    five.stop();
    for (const ZQRC& rc : results) EXPECT_EQ(rc, 0);
    for (const Texts& t : all) {
        const auto got = requests(t.code);
        ASSERT_EQ(got.size(), 1u) << t.code;
        EXPECT_EQ(got[0].at("stmt1"), t.first.toAscii()) << t.code;
        const ZQSTRING second = t.code == AGENT_RUN_JR_SUBSCRIPTION ? maskText(t.second) : t.second;
        EXPECT_EQ(got[0].at("stmt2"), second.toAscii()) << t.code;
    }
    EXPECT_NE(five.dumped().find("SQLStmt2"), std::string::npos) << "the requests were dumped";
    const std::string records = packedRecords();
    // The file is masked whole, not only its passwords: no part of it shows.
    const ZQSTRING part(u"SERVER=SRCDB USER=srcuser");
    ASSERT_NE(all[2].second.find(part), ZQSTRING::npos);
    for (const ZQSTRING& secret : {kSourcePassword, kTargetPassword, kControlPassword, part}) {
        SCOPED_TRACE(secret.toAscii());
        EXPECT_FALSE(holds(five.traced(), secret));
        EXPECT_FALSE(holds(five.dumped(), secret));
        EXPECT_FALSE(holds(records, secret));
        EXPECT_FALSE(server->leaked(secret));
    }
}

}  // namespace
