// The program-running commands: the stored procedure's self-delimiting
// argument string as golden cases (five-digit lengths counted in
// characters, an item too long for them refused), the parent step a run
// names, what the commands take from a step's program and send (the
// program's four fields, code 26 or 35), their failures, the pre-access and
// system command lines one request each, and at trace level 5 through our
// agent no password parameter in any trace, dump, record or journal line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AggreFunc.h"
#include "ZQRunPreAccessCommandCommand.h"
#include "ZQRunPrepareStoredProcedureCommand.h"
#include "ZQRunUDPCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "masking.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;
using commandtest::holds;
using commandtest::ParmSpec;

using SPJoin = ZQRunUserExitCommand::SPJoin;

struct JoinCase {
    const char* name;
    ZQSTRING call;
    ZQSTRING program;
    std::vector<ZQSTRING> values;
    ZQSTRING expected;  // the string, or empty for a refusal
    const char* refusedItem = "";
    std::size_t refusedCharacters = 0;
};

std::vector<JoinCase> joinCases() {
    const ZQSTRING longest(99999, u'v');
    const ZQSTRING tooLong(100000, u'w');
    const ZQSTRING smile(u"\U0001F600\u00e9");  // two characters in three units
    return {
        {"the example: a call of 11 characters, program P, values A and BC", u"CALL P(?,?)", u"P", {u"A", u"BC"},
         u"00011CALL P(?,?)00001P0000200001A00002BC"},
        {"no parameters end in the count 00000", u"CALL Q()", u"Q", {}, u"00008CALL Q()00001Q00000"},
        {"a value of 99999 characters", u"C", u"P", {longest}, ZQSTRING(u"00001C00001P0000199999") + longest},
        {"a value of 100000 characters is refused", u"C", u"P", {u"A", tooLong}, {}, "parameter 2", 100000},
        {"a call statement of 100000 characters is refused", tooLong, u"P", {}, {}, "call statement", 100000},
        {"a character of two units counts once", u"C", u"P", {smile}, ZQSTRING(u"00001C00001P0000100002") + smile},
        {"empty values and names are items of length 0", u"", u"", {u""}, u"00000000000000100000"},
    };
}

TEST(SPArgumentString, GoldenCases) {
    for (const JoinCase& c : joinCases()) {
        SCOPED_TRACE(c.name);
        const SPJoin join = ZQRunUserExitCommand::JoinSPArguments(c.call, c.program, c.values);
        EXPECT_EQ(join.text, c.expected);
        EXPECT_EQ(join.refusedItem.toAscii(), std::string(c.refusedItem));
        EXPECT_EQ(join.refusedCharacters, c.refusedCharacters);
        EXPECT_EQ(join.ok(), !c.expected.empty() || std::string(c.refusedItem).empty());
    }
}

TEST(SPArgumentString, TheLengthHasFiveDigitsOrNoFormAtAll) {
    const std::pair<long long, const char*> cases[] = {
        {0, "00000"}, {42, "00042"}, {99999, "99999"}, {70000, "70000"}, {100000, ""}, {-1, ""}, {1LL << 40, ""}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(ZQRunUserExitCommand::ConvertNumToLengthInZQSTRING(number).toAscii(), std::string(text)) << number;
    EXPECT_EQ(ZQRunUserExitCommand::CharacterCount(u"a\U0001F600b"), 3u);
    EXPECT_EQ(ZQRunUserExitCommand::CharacterCount(ZQSTRING(1, u'\xD800') + u"x"), 2u) << "a lone unit is one";
}

// A run command whose program type the test sets.
class TypedRun : public ZQRunUDPCommand {
public:
    using ZQRunUDPCommand::ZQRunUDPCommand;
    void setType(int type) { programType = type; }
};

TEST(SPArgumentString, TheParentIdOfARunByProgramType) {
    struct Case {
        const char* parent;
        int type;
        bool typeSixRule;  // the run's rule; the stored procedure's has none
        const char* id;
        int edition;
    };
    const Case cases[] = {
        {"", 6, true, "XXXXXXXXXX", 0},
        {"", 3, true, "0000000000", 0},
        {"", 4, true, "0000000000", 0},
        {"", 6, false, "0000000000", 0},
        {"0000000123", 6, true, "0000000123", 9},
        {"0000000123", 3, false, "0000000123", 9},
    };
    for (const Case& c : cases) {
        TypedRun run(0, 1, ZQSTRING(c.parent), 9);
        run.setType(c.type);
        const DIRId id = run.ParentIdForRun(c.typeSixRule);
        EXPECT_EQ(std::string(id.getValue()), c.id) << c.parent << " type " << c.type;
        EXPECT_EQ(run.GetParentEditionNumber(), c.edition) << c.parent << " type " << c.type;
    }
}

class ProgramCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        parent = step("PARENT");
        edition(17, "RUN", 2, "P1");  // the reports of the edition name it
        runEdition = editionOf("RUN", 17);
    }
    // A step (RUN unless named) with a program of the type and spec, as the
    // server reads it.
    std::unique_ptr<BusinessView> runStep(int type, const commandtest::ProgramSpec& spec, const char* name = "RUN") {
        auto made = step(name);
        program(*made, type, spec);
        return reload(name);
    }
    // The request the command would send, once built.
    const ZQAgentMessage& request(ZQabsCommand& command, BusinessView& s) {
        EXPECT_EQ(command.Build(&s, &runEdition), 0) << command.GetTypeName().toAscii();
        EXPECT_EQ(command.FormatMessage(there, server->queue), 0);
        return command.GetAgentMessage();
    }
    // The call statement the metadata library makes for the step's program.
    static ZQSTRING callOf(BusinessView& s) {
        ZQRC rc;
        AggreFunc* instance = s.sync_getAggreFunc(rc);
        EXPECT_NE(instance, nullptr);
        const ZQSTRING call = instance ? instance->getCallStmt(rc) : ZQSTRING();
        EXPECT_EQ(rc, 0);
        return call;
    }

    std::unique_ptr<BusinessView> parent;
    ZQBusinessEdition runEdition;
    AddressAgent there{zqtest::freePort()};
};

TEST_F(ProgramCommands, ARunSendsTheProgramsFieldsWithEveryTokenReplacedForItsParent) {
    auto run = runStep(3, {.parms = {{"ARG1"}, {"&PARENT.STEPNAME"}, {"&STEPNAME"}},
                           .programName = "loader",
                           .functionName = "main"});
    ZQRunUDPCommand command(0, 1, ZQSTRING(idOf(*parent)), 9);
    const ZQAgentMessage& m = request(command, *run);
    EXPECT_EQ(m.GetSubCommand(), AGENT_RUN_UDP);
    EXPECT_EQ(m.UDPName.toAscii(), "loader");
    EXPECT_EQ(m.UDPFunction.toAscii(), "main");
    EXPECT_EQ(m.UDPType, 3);
    EXPECT_EQ(m.UDPArgs.toAscii(), "ARG1 PARENT RUN");
    EXPECT_EQ(m.GetBVName().toAscii(), "RUN");
    EXPECT_EQ(m.GetBENumber(), 17u);
    EXPECT_EQ(command.GetParentEditionNumber(), 9);
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(ProgramCommands, AStoredProcedureSendsItsSelfDelimitingStringByRunAndByPrepare) {
    auto run = runStep(4, {.parms = {{"A"}, {"BC"}}, .programName = "P"});
    const ZQSTRING call = callOf(*run);
    const ZQSTRING expected = ZQRunUserExitCommand::ConvertNumToLengthInZQSTRING(static_cast<long long>(call.size())) +
                              call + u"00001P0000200001A00002BC";
    ZQRunUDPCommand byRun(0, 1, u"", 0);
    const ZQAgentMessage& r = request(byRun, *run);
    EXPECT_EQ(r.UDPArgs, expected);
    EXPECT_EQ(r.UDPType, 4);
    EXPECT_EQ(r.GetSubCommand(), AGENT_RUN_UDP);

    ZQRunPrepareStoredProcedureCommand byPrepare(0, 1);
    const ZQAgentMessage& p = request(byPrepare, *run);
    EXPECT_EQ(p.GetSubCommand(), AGENT_PREPARE_PROCEDURE);
    EXPECT_EQ(p.UDPArgs, expected);
    EXPECT_EQ(p.UDPName, r.UDPName);
    EXPECT_EQ(p.UDPFunction, r.UDPFunction);
    EXPECT_EQ(p.UDPType, r.UDPType);
    EXPECT_EQ(byPrepare.GetParentStepId().toAscii(), "0000000000");
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(ProgramCommands, ThePrepareCommandUsesTheStoredProcedureFormForAnyType) {
    auto run = runStep(3, {.parms = {{"X"}}, .programName = "P"});
    ZQRunPrepareStoredProcedureCommand prepare(0, 1);
    const ZQAgentMessage& p = request(prepare, *run);
    const ZQSTRING call = callOf(*run);
    EXPECT_EQ(p.UDPArgs, ZQRunUserExitCommand::ConvertNumToLengthInZQSTRING(static_cast<long long>(call.size())) +
                             call + u"00001P0000100001X");
    EXPECT_EQ(p.UDPType, 3);
}

TEST_F(ProgramCommands, BuildFailuresAreReportedAndNothingIsLeftToSend) {
    // No program at all.
    auto bare = step("BARE");
    auto read = reload("BARE");
    ZQRunUDPCommand run(0, 1, u"", 0);
    EXPECT_EQ(run.Build(read.get(), &runEdition).GetCode(), srvcode::kProgramNotRead);
    ZQRunPrepareStoredProcedureCommand prepare(0, 1);
    EXPECT_EQ(prepare.Build(read.get(), &runEdition).GetCode(), srvcode::kProgramNotRead);

    // A parameter whose token cannot be replaced: the parent's edition 10
    // logged no return code.
    auto failing = runStep(3, {.parms = {{"pw-Prog4711", PASSWORD}, {"&PARENT.RC"}}});
    ZQRunUDPCommand parentless(0, 1, ZQSTRING(idOf(*parent)), 10);
    ZQRC rc = parentless.Build(failing.get(), &runEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kProgramArgumentsNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_TRUE(parentless.GetArgumentString().empty()) << "no half-made arguments stay";
    EXPECT_THAT(errorCodes(), testing::IsSupersetOf({srvcode::kProgramNotRead, srvcode::kProgramArgumentsNotMade}));
}

TEST_F(ProgramCommands, AStoredProcedureValueThatCannotBeSubstitutedOrIsTooLongSendsNothing) {
    auto failing = runStep(4, {.parms = {{"A"}, {"&PARENT.RC"}}, .programName = "P"});
    ZQRunUDPCommand run(0, 1, ZQSTRING(idOf(*parent)), 10);
    ZQRC rc = run.Build(failing.get(), &runEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kProcedureArgumentsNotMade);
    EXPECT_EQ(rc.GetSecondaryCode(), srvcode::kProcedureParametersNotMade);
    EXPECT_TRUE(run.GetArgumentString().empty());
    EXPECT_THAT(errorCodes(), testing::ElementsAre(testing::_, srvcode::kProcedureParametersNotMade,
                                                   srvcode::kProcedureParametersNotMade,
                                                   srvcode::kProcedureArgumentsNotMade));
    logged.clear();

    // A value of 100000 characters: its length would not fit five digits.
    auto overlong = runStep(4, {.parms = {{"A"}, {std::string(100000, 'v')}}, .programName = "P"}, "LONG");
    ZQRunPrepareStoredProcedureCommand prepare(0, 1);
    rc = prepare.Build(overlong.get(), &runEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kProcedureArgumentsNotMade);
    EXPECT_TRUE(prepare.GetArgumentString().empty());
    const auto errors = ofKind(kLogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().GetRC().token(1).toAscii(), "parameter 2");
    EXPECT_EQ(errors.back().GetRC().token(2).toAscii(), "100000");
}

// Without its call statement the string is not made: the parameters that
// follow cannot hide the failure (an instance never stored has no call
// statement and no parameters).
TEST_F(ProgramCommands, ACallStatementThatCannotBeReadEndsTheStringWith7042) {
    auto run = runStep(4, {.parms = {{"A"}}, .programName = "P"});
    ZQRunPrepareStoredProcedureCommand prepare(0, 1);
    ASSERT_EQ(prepare.Build(run.get(), &runEdition), 0);
    AggreFunc unstored;
    ZQRC rc;
    const ZQSTRING text = prepare.BuildSPArgumentString(run.get(), &runEdition, &unstored, rc);
    EXPECT_EQ(rc.GetCode(), srvcode::kProcedureArgumentsNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_TRUE(text.empty());
    const auto errors = ofKind(kLogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().GetRC().token(1).toAscii(), "call statement");
}

TEST_F(ProgramCommands, ThePreAccessCommandOfTheSourceIsOneLineOrNone) {
    auto src = resource({.name = "SRC", .dbName = u"SRCDB"});
    auto made = step("PRE");
    auto table = this->table(*src, "S.T", {{.name = "A"}});
    reads(*made, *table);
    ZQRunPreAccessCommandCommand none(0, 1);
    auto read = reload("PRE");
    ASSERT_EQ(none.Build(read.get(), &runEdition), 0);
    EXPECT_EQ(none.GetNumberToExecute(), 0) << "an empty pre-access command sends nothing";

    ASSERT_EQ(src->setPreAccCmd(u"mount -r /data"), 0);
    ASSERT_EQ(src->update(), 0);
    read = reload("PRE");
    ZQRunPreAccessCommandCommand fromStep(0, 1);
    ASSERT_EQ(fromStep.Build(read.get(), &runEdition), 0);
    EXPECT_THAT(fromStep.GetCommandLines(), testing::ElementsAre(ZQSTRING(u"mount -r /data")));
    ZQRunPreAccessCommandCommand fromResource(0, 1);
    auto stored = reread("SRC");
    ASSERT_EQ(fromResource.Build(stored.get()), 0);
    EXPECT_THAT(fromResource.GetCommandLines(), testing::ElementsAre(ZQSTRING(u"mount -r /data")));
    EXPECT_EQ(fromResource.GetResourceName().toAscii(), "SRC");

    auto sourceless = step("NOSOURCE");
    read = reload("NOSOURCE");
    ZQRunPreAccessCommandCommand failed(0, 1);
    EXPECT_EQ(failed.Build(read.get(), &runEdition).GetCode(), srvcode::kSourceNotRead);
}

class ProgramCommandsToAgent : public ProgramCommands {};

TEST_F(ProgramCommandsToAgent, TheAgentReceivesEachCommandLineAndTheProgramsFieldsScriptedNotRun) {
    startAgent("25 reply\n26 reply\n35 error 15100\n");
    auto src = resource({.name = "SRC", .dbName = u"SRCDB"});
    ASSERT_EQ(src->setPreAccCmd(u"touch \"$HOME/x\"; rm -rf /"), 0);
    ASSERT_EQ(src->update(), 0);
    auto stored = reread("SRC");
    ZQRunPreAccessCommandCommand pre(0, 1);
    ASSERT_EQ(pre.Build(stored.get()), 0);
    EXPECT_EQ(run(pre), 0);
    const auto lines = requests(AGENT_RUN_SYSTEM_COMMAND);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("system"), "touch \"$HOME/x\"; rm -rf /") << "data for the agent, as it is";

    auto runner = runStep(3, {.parms = {{"ARG1"}, {"&STEPNAME"}}, .programName = "loader", .functionName = "main"});
    ZQRunUDPCommand udp(0, 1, u"", 0);
    ASSERT_EQ(udp.Build(runner.get(), &runEdition), 0);
    EXPECT_EQ(run(udp), 0);
    ZQRunPrepareStoredProcedureCommand prepare(0, 1);
    ASSERT_EQ(prepare.Build(runner.get(), &runEdition), 0);
    EXPECT_EQ(run(prepare).GetCode(), 15100) << "the agent's failure is the command's";
    for (const int code : {AGENT_RUN_UDP, AGENT_PREPARE_PROCEDURE}) {
        const auto got = requests(code);
        ASSERT_EQ(got.size(), 1u) << code;
        EXPECT_EQ(got[0].at("program"), "loader");
        EXPECT_EQ(got[0].at("function"), "main");
        EXPECT_EQ(got[0].at("programtype"), "3");
        EXPECT_EQ(got[0].at("step"), "RUN");
        EXPECT_EQ(got[0].at("edition"), "17");
    }
    // The argument string is in the journal masked whole, at its length.
    EXPECT_EQ(requests(AGENT_RUN_UDP)[0].at("programargs"), maskText(u"ARG1 RUN").toAscii());
    EXPECT_TRUE(udp.GetAgentMessage().UDPArgs.empty()) << "the agent sends no argument string back";
}

TEST_F(ProgramCommandsToAgent, APasswordParameterIsInNoTraceDumpRecordOrJournalAtTraceLevelFive) {
    startAgent("26 reply\n35 reply\n");
    const ZQSTRING secret(u"pw-Prog4711");
    auto runner = runStep(3, {.parms = {{"-u"}, {"loader"}, {secret.toAscii(), PASSWORD}}, .programName = "loader"});
    auto procedure = runStep(4, {.parms = {{secret.toAscii(), PASSWORD}}, .programName = "P"}, "PROC");
    ZQRC rcs[2];
    commandtest::TraceLevelFive five(server->folder().path() / "cwd");
    {
        ZQRunUDPCommand udp(0, 1, u"", 0);
        ZQRunPrepareStoredProcedureCommand prepare(0, 1);
        rcs[0] = udp.Build(runner.get(), &runEdition);
        EXPECT_NE(udp.GetArgumentString().find(secret), ZQSTRING::npos) << "the agent gets the password";
        udp.GetAgentMessage().SetDebugFlags(5);
        if (rcs[0] == 0) rcs[0] = run(udp);
        rcs[1] = prepare.Build(procedure.get(), &runEdition);
        prepare.GetAgentMessage().SetDebugFlags(5);
        if (rcs[1] == 0) rcs[1] = run(prepare);
    }
    five.stop();
    EXPECT_EQ(rcs[0], 0);
    EXPECT_EQ(rcs[1], 0);
    EXPECT_NE(five.dumped().find("UDPArgs"), std::string::npos) << "the requests were dumped";
    EXPECT_GT(five.traced().size(), 1000u) << "the trace ran";
    EXPECT_EQ(requests(AGENT_RUN_UDP).size(), 1u);
    EXPECT_FALSE(holds(five.traced(), secret));
    EXPECT_FALSE(holds(five.dumped(), secret));
    EXPECT_FALSE(holds(packedRecords(), secret));
    EXPECT_FALSE(server->leaked(secret));
}

}  // namespace
