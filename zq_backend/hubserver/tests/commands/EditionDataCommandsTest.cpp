// The commands that select, insert, prepare and delete an edition's rows:
// the fields each sends, the edition a delete removes, and a run of the
// commands one after another against our test agent taken from the pool,
// which moves edition 7 of a step between scratch databases of the back end
// under test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDeleteEditionCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQSelectAndInsertCommand.h"
#include "ZQSelectEditionCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

class EditionDataCommands : public commandtest::EditionStepDatabase {
protected:
    // The request that the command would send, once built for edition 7.
    const ZQAgentMessage& request(ZQabsCommand& command) {
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        // The result refers to the message inside the command, so the command has to outlive it;
        // the caller below keeps all its commands as locals and compares their messages with one
        // another.
        EXPECT_EQ(command.Build(load.get(), &loadEdition), 0) << command.GetTypeName().toAscii();
        EXPECT_EQ(command.FormatMessage(there, server->queue), 0);
        return command.GetAgentMessage();
    }
    std::string insertText() const {
        // The edition number stands in the text as a constant and only ID and NAME are parameters,
        // which is why the column lists sent with this statement have two entries.
        return "INSERT INTO " + scratch.target("ITEMS") + "(ID, NAME, EDNO) VALUES(?, ?, 7)";
    }

    commandtest::AddressAgent there{zqtest::freePort()};
};

TEST_F(EditionDataCommands, EachCommandSendsItsStatementListAndFields) {
    ZQSelectEditionCommand select(0, 1);
    const ZQAgentMessage& s = request(select);
    EXPECT_EQ(s.GetSubCommand(), AGENT_SELECT_EDITION);
    EXPECT_EQ(s.GetSQLStmt1().find(u"&cur_edtn"), ZQSTRING::npos) << "the tokens are replaced";
    EXPECT_EQ(s.GetSQLStmt1().toAscii().rfind("SELECT ", 0), 0u) << s.GetSQLStmt1().toAscii();
    // The number of the edition must stand in the token's place as a selected constant, between a
    // comma and a blank.
    EXPECT_NE(s.GetSQLStmt1().toAscii().find(", 7 "), std::string::npos) << s.GetSQLStmt1().toAscii();
    EXPECT_EQ(s.InputDataList.entries(), 2u);
    EXPECT_TRUE(s.OutputDataList.isEmpty());

    ZQPrepareSelectStatementCommand prepareSelect(0, 1);
    const ZQAgentMessage& ps = request(prepareSelect);
    EXPECT_EQ(ps.GetSubCommand(), AGENT_PREPARE_SELECT_STATEMENT);
    // Preparing the select must send the very statement and list of the plain select, so the two
    // messages are compared instead of repeating the expected text.
    EXPECT_EQ(ps.GetSQLStmt1(), s.GetSQLStmt1());
    EXPECT_TRUE(ps.InputDataList == s.InputDataList);

    ZQPrepareInsertStatementCommand prepareInsert(0, 1);
    const ZQAgentMessage& pi = request(prepareInsert);
    EXPECT_EQ(pi.GetSubCommand(), AGENT_PREPARE_INSERT_STATEMENT);
    EXPECT_EQ(pi.GetSQLStmt1().toAscii(), insertText());
    EXPECT_EQ(pi.OutputDataList.entries(), 2u);

    // The first two arguments land in different fields: 500 becomes the fetch count at the source
    // and 100 the number of rows requested. Different numbers make a swap visible.
    ZQFetchAndInsertCommand fetch(500, 100, 0, 1);
    const ZQAgentMessage& f = request(fetch);
    EXPECT_EQ(f.GetSubCommand(), AGENT_FETCH_AND_INSERT);
    EXPECT_EQ(f.GetSQLStmt1().toAscii(), insertText());
    EXPECT_TRUE(f.OutputDataList == pi.OutputDataList);
    EXPECT_EQ(f.DataRequiredFlag, 0);
    EXPECT_EQ(f.SourceFetchCount, 500u);
    EXPECT_EQ(f.GetDataRowsRequested(), 100);
    EXPECT_TRUE(f.InputDataList.isEmpty());

    ZQSelectAndInsertCommand selectAndInsert(0, 1);
    const ZQAgentMessage& si = request(selectAndInsert);
    EXPECT_EQ(si.GetSubCommand(), AGENT_SELECT_AND_INSERT_EDITION);
    EXPECT_EQ(si.GetSQLStmt1().toAscii(), insertText());
    EXPECT_EQ(si.DataRequiredFlag, 0);
    EXPECT_TRUE(si.InputDataList.isEmpty() && si.OutputDataList.isEmpty()) << "no column list";

    // The first argument 0 stands for the edition being built, so the command ends up deleting
    // edition 7, the one request() builds for.
    ZQDeleteEditionCommand remove(0, 0, 1);
    const ZQAgentMessage& d = request(remove);
    EXPECT_EQ(d.GetSubCommand(), AGENT_DELETE_EDITION);
    EXPECT_EQ(d.GetSQLStmt1().toAscii(), "DELETE FROM " + scratch.target("ITEMS") + " WHERE EDNO = 7");
    EXPECT_EQ(d.EditionToDelete, 7);

    // The commands whose cancel must reach the agent.
    for (const auto& [command, cancellable] :
         {std::pair<ZQabsCommand*, bool>{&select, false}, {&prepareSelect, false}, {&prepareInsert, false},
          {&fetch, true}, {&selectAndInsert, true}, {&remove, true}})
        EXPECT_EQ(command->isAgentCancellable(), cancellable) << command->GetTypeName().toAscii();
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(EditionDataCommands, ADeleteRemovesTheListsEditionOrTheOneGivenFixedAtItsFirstBuild) {
    ZQBusinessEdition eight = editionOf("LOAD", 8), nine = editionOf("LOAD", 9);
    ZQDeleteEditionCommand listsEdition(0, 0, 1);
    // Built first for edition 8 and then for 9, the command keeps 8. The first Build replaces the
    // 0 given to the constructor, and a later Build finds a number already there.
    ASSERT_EQ(listsEdition.Build(load.get(), &eight), 0);
    EXPECT_EQ(listsEdition.GetEditionToDelete(), 8);
    EXPECT_EQ(listsEdition.GetSQLText().toAscii(), "DELETE FROM " + scratch.target("ITEMS") + " WHERE EDNO = 8");
    ASSERT_EQ(listsEdition.Build(load.get(), &nine), 0);
    EXPECT_EQ(listsEdition.GetEditionToDelete(), 8) << "fixed at the first build";

    // A number given to the constructor wins over the edition passed to Build: 7 is deleted while
    // the request is still made out for edition 8.
    ZQDeleteEditionCommand seventh(7, 0, 1);
    ASSERT_EQ(seventh.Build(load.get(), &eight), 0);
    EXPECT_EQ(seventh.GetEditionToDelete(), 7);
    EXPECT_EQ(seventh.GetSQLText().toAscii(), "DELETE FROM " + scratch.target("ITEMS") + " WHERE EDNO = 7");
    EXPECT_EQ(seventh.GetEditionNumber(), 8u) << "the request still names the list's edition";

    (void)step("LONELY");  // no target table
    auto lonely = reload("LONELY");
    ZQDeleteEditionCommand failing(7, 0, 1);
    // The build has no target table to delete from. Its result carries kDeleteNotMade as the main
    // code and a nonzero secondary code, and its tokens name the command and the edition to
    // delete, which is 7 and not the 8 passed to Build.
    const ZQRC rc = failing.Build(lonely.get(), &eight);
    EXPECT_EQ(rc.GetCode(), srvcode::kDeleteNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetMethodName().toAscii(), "ZQDeleteEditionCommand::Build");
    EXPECT_EQ(rc.token(0).toAscii(), "deleteEdition");
    EXPECT_EQ(rc.token(1).toAscii(), "7");
}

TEST_F(EditionDataCommands, AStepWhoseMapsGiveNoColumnStillSendsItsSelect) {
    // 28 is the code under which selectEdition arrives at the agent, as the journal at the end of
    // the next test shows.
    startAgent("28 reply\n");
    auto literal = step("LITERAL");
    // The step's only map is a literal, which has no source column and so adds nothing to the
    // column list.
    map(*literal, Map::Literal, 1, "5", "", "");
    auto bare = reload("LITERAL");
    ZQBusinessEdition bareEdition = editionOf("LITERAL", 7);
    // Set on the loaded object after the reload and not written back, so the statement comes from
    // this object and not from the step's row.
    bare->setSelectStmt(u"SELECT 1 FROM ITEMS");
    ZQSelectEditionCommand select(0, 1);
    ASSERT_EQ(select.Build(bare.get(), &bareEdition), 0);
    EXPECT_TRUE(select.GetColumnList().isEmpty());
    EXPECT_EQ(run(select), 0);
    const auto requests = server->journal("received");
    ASSERT_EQ(requests.size(), 1u);
    // An empty list is no reason to hold the request back: it goes out with a count of 0 and its
    // statement.
    EXPECT_EQ(requests[0].at("input"), "0");
    EXPECT_EQ(requests[0].at("stmt1"), "SELECT 1 FROM ITEMS");
}

TEST_F(EditionDataCommands, CommandsRunOneAfterAnotherMoveAnEditionBetweenRealDatabases) {
    startAgent();
    // These three are made apart from the others because their messages are read after the run.
    // The vector takes ownership below, and the plain pointers stay valid as long as it lives,
    // which is to the end of the test.
    auto toSource = std::make_unique<ZQConnectToSourceCommand>(0, 1);
    auto toTarget = std::make_unique<ZQConnectToTargetCommand>(0, 1);
    // The 100 rows requested do not limit the whole transfer: this one command moves all 1000
    // rows.
    auto fetch = std::make_unique<ZQFetchAndInsertCommand>(0, 100, 0, 1);
    ZQConnectToSourceCommand* source = toSource.get();
    ZQConnectToTargetCommand* target = toTarget.get();
    ZQFetchAndInsertCommand* fetching = fetch.get();
    std::vector<std::unique_ptr<ZQabsCommand>> commands;
    commands.push_back(std::move(toSource));
    commands.push_back(std::move(toTarget));
    // The order matters from here on. The delete comes before the insert, so rows of edition 7
    // already in the target cannot add to the new ones, and the commit comes before both
    // disconnects.
    commands.push_back(std::make_unique<ZQDeleteEditionCommand>(0, 0, 1));
    commands.push_back(std::make_unique<ZQSelectEditionCommand>(0, 1));
    commands.push_back(std::move(fetch));
    commands.push_back(std::make_unique<ZQCommitWorkCommand>(0, 1));
    commands.push_back(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    commands.push_back(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    // All commands are built before the first one runs, so no Build can depend on a connection
    // that an earlier command opened. The ASSERT ends the test before anything is run if one of
    // them fails.
    for (auto& c : commands) ASSERT_EQ(c->Build(load.get(), &loadEdition), 0) << c->GetTypeName().toAscii();
    for (auto& c : commands) {
        const ZQRC rc = run(*c);
        ASSERT_EQ(rc, 0) << c->GetTypeName().toAscii() << ": " << rc.GetSystemMessage().toAscii();
    }

    EXPECT_EQ(targetRows("EDNO = 7"), 1000);
    // Counts only rows whose name fits their own ID, such as 'item 5' for ID 5. Together with the
    // count above it shows that no value slipped into another row.
    EXPECT_EQ(targetRows("EDNO = 7 AND NAME = 'item ' || ID"), 1000);
    EXPECT_EQ(targetRows("EDNO = 6"), 1) << "another edition stays";
    EXPECT_EQ(fetching->GetAgentMessage().BERowCountSoFar, 1000) << "the counts stay for the statistics";

    // The agent's reports, committed into the rows of source and target.
    ASSERT_EQ(db.connection().rollback(), 0);
    const ZQAgentMessage& fromSource = source->GetAgentMessage();
    const ZQAgentMessage& fromTarget = target->GetAgentMessage();
    // Without these two checks, an empty report would equal an empty column below and the
    // comparison would prove nothing.
    ASSERT_FALSE(fromSource.GetSourceDBVersion().empty());
    ASSERT_FALSE(fromTarget.GetTargetDBMSServerName().empty());
    auto sourceRow = reread("SOURCE");
    auto targetRow = reread("TARGET");
    EXPECT_EQ(sourceRow->getDBVersion(), fromSource.GetSourceDBVersion());
    EXPECT_EQ(sourceRow->getDBMSServerName(), fromSource.GetSourceDBMSServerName());
    EXPECT_EQ(targetRow->getDBVersion(), fromTarget.GetTargetDBVersion());
    EXPECT_EQ(targetRow->getDBMSServerName(), fromTarget.GetTargetDBMSServerName());

    // One start and one end record per command, in order.
    const std::vector<std::string> names = {"connectToSource", "connectToTarget", "deleteEdition",
                                            "selectEdition", "fetchAndInsertX", "commitWork",
                                            "disconnectFromSource", "disconnectFromTarget"};
    const auto starts = ofKind(kLogCommandStart);
    const auto ends = ofKind(kLogCommandEnd);
    std::vector<std::string> started, ended;
    for (const ZQLogMessage& m : starts) started.push_back(m.GetCLSubCommand().toAscii());
    for (const ZQLogMessage& m : ends) ended.push_back(m.GetCLSubCommand().toAscii());
    EXPECT_EQ(started, names);
    EXPECT_EQ(ended, names);
    // Guards the index below: ends[4] is fetchAndInsertX, the fifth name in the list.
    ASSERT_EQ(ends.size(), names.size());
    EXPECT_EQ(ends[4].BERowCountSoFar, 1000);
    // The exact number of bytes is left open; more than 1000 means more than one byte for each of
    // the 1000 rows.
    EXPECT_GT(ends[4].BEByteCountSoFar, 1000);
    for (const ZQLogMessage& m : ends) {
        EXPECT_EQ(m.GetBVName().toAscii(), "LOAD");
        EXPECT_EQ(m.GetBENumber(), 7u);
    }
    std::vector<std::string> codes;
    for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
    // The codes stand in the order of the names above, so 9 belongs to deleteEdition, 28 to
    // selectEdition and 15 to fetchAndInsertX.
    EXPECT_THAT(codes, testing::ElementsAre("3", "4", "9", "28", "15", "2", "13", "14"));
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

}  // namespace
