// The conditional cascade of a step's triggered program: the list's
// composition by program type, what its program command takes from the
// triggered program (and its failures), and on our test agent a stored
// procedure whose run or connect is scripted to fail: the program runs
// after a failed connect, and the disconnect runs whatever happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZQConditionalCascadeCommandList.h"
#include "ZQRunConditionalCascadeCommand.h"
#include "commandcodes.h"
#include "commandlisttesting.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using commandlisttest::describeConnects;
using commandtest::AddressAgent;

TEST(TriggeredProgramList, AStoredProcedureRunsBetweenAConnectAndADisconnectAnyOtherProgramAlone) {
    EXPECT_THAT(describeConnects(ZQConditionalCascadeCommandList(4, u"", 0)),
                testing::ElementsAre("22 RunCondCascCmdList", "4 (0,1) sp", "26 (2,1)", "13 (2,0)"));
    for (const int type : {1, 2, 3, 6, 7, 8, 9})
        EXPECT_THAT(describeConnects(ZQConditionalCascadeCommandList(type, u"", 0)),
                    testing::ElementsAre("22 RunCondCascCmdList", "26 (2,1)"))
            << type;
    const ZQConditionalCascadeCommandList list(3, u"0000000123", 9);
    const auto& program = dynamic_cast<const ZQRunConditionalCascadeCommand&>(list.command(0));
    EXPECT_EQ(program.GetParentStepId().toAscii(), "0000000123");
    EXPECT_EQ(program.GetParentEditionNumber(), 9);
}

class TriggeredProgramListBuild : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        parent = step("PARENT");
        edition(17, "RUN", 2, "P1");
        runEdition = editionOf("RUN", 17);
    }
    // A step (RUN unless named) with a program of the type and spec, as the server reads it.
    std::unique_ptr<BusinessView> runStep(int type, commandtest::ProgramSpec spec, const char* name = "RUN",
                                          bool triggered = true) {
        auto made = step(name);
        spec.triggered = triggered;
        program(*made, type, spec);
        return reload(name);
    }
    const ZQAgentMessage& request(ZQabsCommand& command, BusinessView& s) {
        EXPECT_EQ(command.Build(&s, &runEdition), 0);
        EXPECT_EQ(command.FormatMessage(there, server->queue), 0);
        return command.GetAgentMessage();
    }

    AddressAgent there{zqtest::freePort()};
    std::unique_ptr<BusinessView> parent;
    ZQBusinessEdition runEdition;
};

TEST_F(TriggeredProgramListBuild, TheCommandSendsTheTriggeredProgramAsAProgramRun) {
    auto run = runStep(3, {.parms = {{"ARG1"}, {"&STEPNAME"}}, .programName = "notify", .functionName = "main"});
    ZQRunConditionalCascadeCommand command(2, 1, u"", 0);
    const ZQAgentMessage& m = request(command, *run);
    EXPECT_EQ(m.GetSubCommand(), AGENT_RUN_UDP);
    EXPECT_EQ(m.UDPName.toAscii(), "notify");
    EXPECT_EQ(m.UDPFunction.toAscii(), "main");
    EXPECT_EQ(m.UDPType, 3);
    EXPECT_EQ(m.UDPArgs.toAscii(), "ARG1 RUN");
    EXPECT_EQ(command.GetParentStepId().toAscii(), "");
    EXPECT_THAT(errorCodes(), testing::IsEmpty());

    auto procedure = runStep(4, {.parms = {{"X"}}, .programName = "P"}, "PROC");
    ZQRunConditionalCascadeCommand sp(2, 1, u"", 0);
    EXPECT_THAT(request(sp, *procedure).UDPArgs.toAscii(), testing::EndsWith("00001P0000100001X"))
        << "the stored procedure's form";
    EXPECT_EQ(sp.GetAgentMessage().UDPType, 4);
}

TEST_F(TriggeredProgramListBuild, AStepWithoutATriggeredProgramIs7028EvenWithAProgramOfItsOwn) {
    auto own = runStep(3, {.programName = "own"}, "OWN", false);
    step("BARE");
    auto bare = reload("BARE");
    for (BusinessView* s : {own.get(), bare.get()}) {
        ZQRunConditionalCascadeCommand command(2, 1, u"", 0);
        EXPECT_EQ(command.Build(s, &runEdition).GetCode(), srvcode::kTriggeredProgramNotRead) << s->getName().toAscii();
    }
    ZQConditionalCascadeCommandList list(3, u"", 0);
    EXPECT_EQ(list.Build(bare.get(), &runEdition).GetCode(), srvcode::kNoAgentSite) << "the step has no site";
}

TEST_F(TriggeredProgramListBuild, FailedArgumentsAre7041OrTheStoredProceduresOwnReportAlone) {
    auto failing = runStep(3, {.parms = {{"&PARENT.RC"}}});
    ZQRunConditionalCascadeCommand run(2, 1, ZQSTRING(idOf(*parent)), 10);
    EXPECT_EQ(run.Build(failing.get(), &runEdition).GetCode(), srvcode::kProgramArgumentsNotMade);
    EXPECT_TRUE(run.GetArgumentString().empty());
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kProgramArgumentsNotMade));
    collect();
    logged.clear();

    auto procedure = runStep(4, {.parms = {{"A"}, {"&PARENT.RC"}}, .programName = "P"}, "PROC");
    ZQRunConditionalCascadeCommand sp(2, 1, ZQSTRING(idOf(*parent)), 10);
    const ZQRC rc = sp.Build(procedure.get(), &runEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kProcedureParametersNotMade) << "BuildSPArgumentString's code, as it is";
    EXPECT_TRUE(sp.GetArgumentString().empty());
    const std::vector<int> codes = errorCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), srvcode::kProcedureParametersNotMade) << "no report of the command's own after it";
}

// LOAD of the edition fixture with a triggered stored procedure, run on
// the agent: its database is LOAD's target on the scratch target.
class TriggeredProgramListOnAgent : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override {
        EditionStepDatabase::SetUp();
        site = AgentPoolDatabase::site("cascade", "");
        ASSERT_EQ(load->setAgentSite(site.get()), 0);
        program(*load, 4, {.parms = {{"A"}}, .programName = "P", .triggered = true});
        ASSERT_EQ(db.connection().commit(), 0);
        load = reload("LOAD");
    }
    ZQRC cascade(const std::string& script) {
        startAgent(script);
        ZQConditionalCascadeCommandList list(4, u"", 0);
        const ZQRC built = list.Build(load.get(), &loadEdition);
        return built != 0 ? built : list.Execute(&server->queue, agent);
    }
    std::unique_ptr<AgentSite> site;
};

TEST_F(TriggeredProgramListOnAgent, AFailedProgramIsTheListsResultAndTheDisconnectStillRuns) {
    EXPECT_EQ(cascade("26 error 15100\n").GetCode(), 15100);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "26", "13"));
}

TEST_F(TriggeredProgramListOnAgent, AfterAFailedConnectTheProgramAndTheDisconnectRun) {
    EXPECT_EQ(cascade("4 error 15001\n26 reply\n").GetCode(), 15001);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "26", "13"));
}

TEST_F(TriggeredProgramListOnAgent, ASuccessfulRun) {
    EXPECT_EQ(cascade("26 reply\n"), 0);
    EXPECT_THAT(receivedCodes(), testing::ElementsAre("4", "26", "13"));
}

}  // namespace
