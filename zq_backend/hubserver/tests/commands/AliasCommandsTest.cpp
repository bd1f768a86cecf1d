// The alias commands: the CREATE VIEW or DROP VIEW of every alias of a step
// in relation order, or of the one alias named (compared exactly), their
// build failures, and through our agent on a scratch target database of the
// back end under test views that select the target's rows, created and
// dropped, one request per statement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQAddAliasCommand.h"
#include "ZQCreateAliasCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDeleteAliasCommand.h"
#include "ZQExecDDLCommand.h"
#include "ZQRemoveAliasCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;
using Kind = ScratchAgentDatabases::Kind;
using testing::ElementsAre;

// Narrow copies in the list's own order, so that ElementsAre can compare the statements with plain
// literals and also check their sequence.
std::vector<std::string> texts(const std::vector<ZQSTRING>& statements) {
    std::vector<std::string> out;
    for (const ZQSTRING& s : statements) out.push_back(s.toAscii());
    return out;
}

// Tests call aliases() first and build their commands afterwards, because the helper replaces
// tstep with a newly read step.
class AliasCommands : public commandtest::TargetStepDatabase {
protected:
    // TSTEP with aliases of the names, in this order, read again.
    void aliases(const std::vector<ZQSTRING>& names) {
        for (const ZQSTRING& name : names) alias(*tstep, name);
        // The commit comes before the reload. If it fails, the ASSERT leaves only this helper, and
        // tstep stays the step that was read earlier.
        ASSERT_EQ(db.connection().commit(), 0);
        tstep = reload("TSTEP");
    }
};

TEST_F(AliasCommands, TheStatementsOfEveryAliasComeInRelationOrder) {
    aliases({u"V1", u"V2"});
    ZQCreateAliasCommand create(0, 1);
    ASSERT_EQ(create.Build(tstep.get(), &tstepEdition), 0);
    EXPECT_THAT(texts(create.GetStatements()),
                ElementsAre("CREATE VIEW V1 AS SELECT * FROM T", "CREATE VIEW V2 AS SELECT * FROM T"));
    // The drops come in the same order as the creates, not reversed: V1 first, then V2.
    ZQDeleteAliasCommand drop(0, 1);
    ASSERT_EQ(drop.Build(tstep.get(), &tstepEdition), 0);
    EXPECT_THAT(texts(drop.GetStatements()), ElementsAre("DROP VIEW V1", "DROP VIEW V2"));
    // One repetition for each statement: two aliases give 2.
    EXPECT_EQ(drop.GetNumberToExecute(), 2);
    EXPECT_EQ(create.GetCommandType(), AGENT_CREATE_ALIAS);
    EXPECT_EQ(drop.GetCommandType(), AGENT_DELETE_ALIAS);
}

// Every name goes through both the remove and the add command, which must agree on whether it is
// found. Case and trailing blanks count, so "sales" and "Sales " do not match "Sales". DUP stands
// twice in the relation and still gives a single statement.
TEST_F(AliasCommands, TheNamedAliasIsComparedExactlyAndTheFirstOfTwoIsTaken) {
    aliases({u"V1", u"Sales", u"DUP", u"DUP"});
    struct Case {
        ZQSTRING name;
        int code;
        const char* statement;  // of the remove command
    };
    const Case cases[] = {{u"Sales", 0, "DROP VIEW Sales"},   {u"sales", srvcode::kAliasNotFound, ""},
                          {u"SALES", srvcode::kAliasNotFound, ""}, {u"Sales ", srvcode::kAliasNotFound, ""},
                          {u"DUP", 0, "DROP VIEW DUP"},       {u"", srvcode::kAliasNotFound, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toAscii());
        ZQRemoveAliasCommand remove(c.name, 0, 1);
        EXPECT_EQ(remove.Build(tstep.get(), &tstepEdition).GetCode(), c.code);
        ZQAddAliasCommand add(c.name, 0, 1);
        EXPECT_EQ(add.Build(tstep.get(), &tstepEdition).GetCode(), c.code);
        if (c.code == 0) {
            EXPECT_THAT(texts(remove.GetStatements()), ElementsAre(c.statement));
            // Only the count is checked here, because the table's statement text is the one of the
            // remove command.
            EXPECT_EQ(add.GetStatements().size(), 1u);
        } else {
            // A failed lookup leaves the list empty, so there is nothing a caller could send by
            // mistake.
            EXPECT_TRUE(remove.GetStatements().empty());
            EXPECT_TRUE(add.GetStatements().empty());
        }
    }
    const auto errors = ofKind(kLogError);
    ASSERT_FALSE(errors.empty());
    // The add command is built after the remove command, so the newest error record belongs to the
    // add of the last case. Reordering the cases or the two builds changes what the tokens below
    // must hold.
    EXPECT_EQ(errors.back().GetRC().GetCode(), srvcode::kAliasNotFound);
    EXPECT_EQ(errors.back().GetRC().token(0).toAscii(), "createAlias");
    EXPECT_EQ(errors.back().GetRC().token(1).toAscii(), "");
}

// Of V1, the bad name and V3 only V1 gets a statement: the walk stops at the second alias and
// never reaches V3.
TEST_F(AliasCommands, AnAliasWhoseStatementFailsEndsTheWalkAfterTheOnesBeforeIt) {
    // A line break cannot stand in a generated name.
    aliases({u"V1", u"bad\nname", u"V3"});
    ZQDeleteAliasCommand drop(0, 1);
    const ZQRC rc = drop.Build(tstep.get(), &tstepEdition);
    // The returned code says that the walk failed, and the secondary code keeps the reason from
    // the single alias.
    EXPECT_EQ(rc.GetCode(), srvcode::kAliasesNotRead);
    EXPECT_EQ(rc.GetSecondaryCode(), srvcode::kAliasDropNotMade);
    // A failed build keeps the statements made before the failure, so the return code and not the
    // list tells whether the command is complete.
    EXPECT_THAT(texts(drop.GetStatements()), ElementsAre("DROP VIEW V1"));
    const auto errors = ofKind(kLogError);
    std::vector<int> codes;
    for (const ZQLogMessage& m : errors) codes.push_back(m.GetRC().GetCode());
    // The records run from the innermost cause outwards: the refused name, the drop that was not
    // made (logged twice), then the failed walk.
    EXPECT_THAT(codes, ElementsAre(qmd::kNameRefused, srvcode::kAliasDropNotMade, srvcode::kAliasDropNotMade,
                                   srvcode::kAliasesNotRead));
    EXPECT_EQ(errors[1].GetRC().token(1), ZQSTRING(u"bad\nname"));

    ZQCreateAliasCommand create(0, 1);
    EXPECT_EQ(create.Build(tstep.get(), &tstepEdition).GetSecondaryCode(), srvcode::kAliasCreateNotMade);
    EXPECT_THAT(texts(create.GetStatements()), ElementsAre("CREATE VIEW V1 AS SELECT * FROM T"));
}

TEST_F(AliasCommands, AStepWithoutAliasesSendsNothingAndSucceeds) {
    ZQDeleteAliasCommand drop(0, 1);
    ASSERT_EQ(drop.Build(tstep.get(), &tstepEdition), 0);
    // The address is a free port, so a request sent there would find no agent and Execute could
    // not return 0.
    AddressAgent nowhere(zqtest::freePort());
    EXPECT_EQ(drop.Execute(nowhere, server->queue, 0, 0), 0) << "no request: none could have been sent";
    EXPECT_EQ(drop.GetRepetitionCounter(), 0);
}

class AliasCommandsOnAgent : public AliasCommands {};

TEST_F(AliasCommandsOnAgent, AViewSelectsTheTargetsRowsAndARemoveInOtherLetterCaseDropsNothing) {
    aliases({u"V1", u"V2"});
    startAgent();
    // The table and its one row come first, as the views select from T and the counts below expect
    // exactly that row.
    ZQCreateBusinessViewCommand table(0, 1);
    ZQExecDDLCommand row(u"INSERT INTO T (A, B) VALUES (1, 'one')", 0, 1);
    ASSERT_EQ(onTarget({&table, &row}), 0);

    ZQAddAliasCommand add(u"V1", 0, 1);
    ASSERT_EQ(onTarget({&add}), 0);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V2"));
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM V1 WHERE A = 1 AND B = 'one'"), 1);

    ZQRemoveAliasCommand otherCase(u"v1", 0, 1);
    EXPECT_EQ(onTarget({&otherCase}).GetCode(), srvcode::kAliasNotFound);
    // This must be checked before the successful remove below, which sends the first request of
    // this type.
    EXPECT_TRUE(requests(AGENT_DELETE_ALIAS).empty()) << "the build failed: nothing was sent";
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V1"));

    ZQRemoveAliasCommand remove(u"V1", 0, 1);
    ASSERT_EQ(onTarget({&remove}), 0);
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V1"));

    // Every alias, one request each.
    ZQCreateAliasCommand createAll(0, 1);
    // V1 was dropped just above, so creating every alias does not meet a view that already exists.
    ASSERT_EQ(onTarget({&createAll}), 0);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::View, "V2"));
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM V2"), 1);
    std::vector<std::string> created;
    for (const auto& r : requests(AGENT_CREATE_ALIAS)) created.push_back(r.at("stmt1"));
    // The agent's requests add up over the whole test: the first V1 is from the add command, the
    // second V1 and V2 are from createAll.
    EXPECT_THAT(created, ElementsAre("CREATE VIEW V1 AS SELECT * FROM T", "CREATE VIEW V1 AS SELECT * FROM T",
                                     "CREATE VIEW V2 AS SELECT * FROM T"));
    ZQDeleteAliasCommand dropAll(0, 1);
    ASSERT_EQ(onTarget({&dropAll}), 0);
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V1"));
    EXPECT_FALSE(scratch.hasUnqualified(Kind::View, "V2"));
    // One request from the single remove and two from dropAll make 3; the remove of "v1" added
    // none.
    EXPECT_EQ(requests(AGENT_DELETE_ALIAS).size(), 3u);
}

}  // namespace
