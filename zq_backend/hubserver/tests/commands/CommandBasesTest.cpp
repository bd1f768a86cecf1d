// The intermediate command bases: the repeated command against our test
// agent (every repetition sent, the first failure kept), the resource and
// connect bases' builds from a resource, the column lists of the select and
// insert bases from a step's maps, and the two connect commands of the
// bases: to a flat file on the network and to a stored procedure's
// database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlext.h>

#include <vector>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSPDatabaseCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQSelectEditionCommand.h"
#include "ZQabsRepeatedCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

// A repeated command of the test: one request per code, in order.
class RepeatedScripted : public ZQabsRepeatedCommand {
public:
    RepeatedScripted(std::vector<int> codes, int executionType = 0)
        : ZQabsRepeatedCommand(executionType, 1), codes_(std::move(codes)) {}
    // The number of repetitions is the number of codes, so an empty list gives a command with
    // nothing to send.
    int GetNumberToExecute() const override { return static_cast<int>(codes_.size()); }
    int GetCommandType() const override {
        // The counter equals the list's size once all repetitions are done, so the index is held
        // at the last code: with three codes and a counter of 3, min(3, 2) gives 2. The empty list
        // is handled first, because size() - 1 would wrap around to a huge value.
        return codes_.empty() ? AGENT_NONE : codes_[std::min<std::size_t>(repetitionCounter, codes_.size() - 1)];
    }
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override {
        ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
        // The code of the current repetition is set after the base has formatted the message, and
        // only when that succeeded. The test agent picks its scripted answer by this code.
        if (rc == 0) agentMessage.SetSubCommand(GetCommandType());
        return rc;
    }
    // Counts the calls so that a test can show that the repeated execution makes none.
    void ExecuteComplete(const ZQRC&) override { ++completions; }

    int completions = 0;

private:
    std::vector<int> codes_;
};

// Each test starts with the step S1 stored but without maps. A test adds the maps it needs and
// reads the step again before it builds a command, as a step object read earlier is not the one to
// build from.
class CommandBases : public commandtest::CommandDatabase {
protected:
    // A step S1 of edition 7 reading S.SRC (ID, NAME, NOIN) and writing
    // W.TGT (ID, NAME, LIT, EDNO), with maps of the given kinds.
    void SetUp() override {
        CommandDatabase::SetUp();
        // Resources come before their tables and tables before the step's relations, since each
        // call takes the object made by the one before it.
        src = resource({.name = "SRC", .dbName = u"SRCDB"});
        tgt = resource({.name = "TGT", .dbName = u"TGTDB"});
        source = table(*src, "S.SRC", {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 20}});
        target = table(*tgt, "W.TGT",
                       {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 20}, {.name = "LIT"},
                        {.name = "EDNO", .isEditionCol = 1}});
        auto s = step("S1");
        reads(*s, *source);
        writes(*s, *target);
        edition(7, "S1", 2, "P1");
        e = editionOf("S1", 7);
    }
    // Maps 3 and 5 both write LIT, so the step has more maps than target columns. The lists built
    // from it therefore show whether a command goes by the maps or by the columns of the table.
    void allMaps() {
        auto s = reload("S1");
        map(*s, Map::AttributeMap, 1, "", ids["S.SRC.ID"], ids["W.TGT.ID"]);
        map(*s, Map::AttributeMap, 2, "", ids["S.SRC.NAME"], ids["W.TGT.NAME"]);
        map(*s, Map::Literal, 3, "5", "", ids["W.TGT.LIT"]);
        map(*s, Map::Token, 4, "&cur_edtn", "", ids["W.TGT.EDNO"]);
        // An attribute map without an input column.
        map(*s, Map::AttributeMap, 5, "", "", ids["W.TGT.LIT"]);
    }

    std::unique_ptr<InformationResource> src, tgt;
    std::unique_ptr<DataResource> source, target;
    ZQBusinessEdition e;
};

// The middle one of three requests fails with 15100, the third is still sent and succeeds, and the
// result stays 15100. In the second command both requests fail, and the first code, 15200, wins
// over 15300.
TEST_F(CommandBases, ARepeatedCommandSendsEveryRepetitionAndKeepsTheFirstFailure) {
    startAgent("5 reply\n6 error 15100\n7 reply\n8 error 15200\n10 error 15300\n");
    RepeatedScripted laterSucceeds({AGENT_COPY_FILE, AGENT_CREATE_ALIAS, AGENT_CREATE_BUSINESS_VIEW});
    // A failed element followed by a successful one is a failure.
    EXPECT_EQ(run(laterSucceeds).GetCode(), 15100);
    // The counter also moves past the failed repetition and ends at the number of codes.
    EXPECT_EQ(laterSucceeds.GetRepetitionCounter(), 3);
    for (int code : {AGENT_COPY_FILE, AGENT_CREATE_ALIAS, AGENT_CREATE_BUSINESS_VIEW}) EXPECT_EQ(received(code), 1u);
    // Each repetition logs its own start and end, the failed one included: three codes give three
    // pairs.
    EXPECT_EQ(ofKind(kLogCommandStart).size(), 3u);
    EXPECT_EQ(ofKind(kLogCommandEnd).size(), 3u);
    EXPECT_EQ(laterSucceeds.completions, 0) << "a repeated command has no ExecuteComplete";
    // A second run sends nothing.
    EXPECT_EQ(run(laterSucceeds).GetCode(), 0);
    EXPECT_EQ(received(AGENT_COPY_FILE), 1u);

    RepeatedScripted bothFail({AGENT_DELETE_ALIAS, AGENT_DELETE_FILE});
    EXPECT_EQ(run(bothFail).GetCode(), 15200);
    // The failure of the first request did not keep the second from being sent.
    EXPECT_EQ(received(AGENT_DELETE_FILE), 1u);
}

// Three ways to send nothing and still return 0: no codes at all, the mode
// kAfterCommitFetchFailure even with both flags set, and the mode kAfterFailure while the failure
// argument is 0.
TEST_F(CommandBases, ARepeatedCommandWithNothingToRepeatOrModeThreeSendsNothing) {
    startAgent("5 reply\n");
    RepeatedScripted none({});
    EXPECT_EQ(run(none), 0);
    RepeatedScripted modeThree({AGENT_COPY_FILE}, ZQabsCommand::kAfterCommitFetchFailure);
    EXPECT_EQ(modeThree.Execute(*agent, server->queue, 1, 1), 0) << "the fetch-failed flag is not consulted";
    EXPECT_EQ(modeThree.GetRepetitionCounter(), 0);
    RepeatedScripted afterFailure({AGENT_COPY_FILE}, ZQabsCommand::kAfterFailure);
    EXPECT_EQ(afterFailure.Execute(*agent, server->queue, 0), 0);
    // Checked before the last Execute, which does send this code; all the runs above must have
    // left the agent untouched.
    EXPECT_EQ(received(AGENT_COPY_FILE), 0u);
    EXPECT_THAT(ofKind(kLogCommandStart), testing::IsEmpty());
    // The same object sends now that the failure argument is 1, so the skipped run did not use up
    // its repetition.
    EXPECT_EQ(afterFailure.Execute(*agent, server->queue, 1), 0);
    EXPECT_EQ(received(AGENT_COPY_FILE), 1u);
}

TEST_F(CommandBases, TheResourceBuildsTakeTheResourceAndItsRealSubType) {
    // The stored sub-type and the real one differ, so the test can tell which of them the build
    // takes.
    auto web = resource({.name = "WEB", .dbName = u"WEBDB", .kind = IR_DBTYPE_WEB, .subType = IR_SDBTYPE_WEB,
                         .realSubType = IR_SDBTYPE_ORACLE, .userId = u"webuser", .password = u"Web-Pw-1", .codePage = 819});
    ZQConnectToJRControlCommand connect(0, 0, 1);
    EXPECT_TRUE(connect.isAgentCancellable());
    EXPECT_EQ(connect.GetDBSubType(), IR_SDBTYPE_NT) << "before its build";
    ASSERT_EQ(connect.Build(web.get()), 0);
    EXPECT_EQ(connect.GetResourceName().toAscii(), "WEB");
    EXPECT_EQ(connect.GetDBSubType(), IR_SDBTYPE_ORACLE);
    EXPECT_EQ(connect.GetDBName().toAscii(), "WEBDB");
    EXPECT_EQ(connect.GetUserId().toAscii(), "webuser");
    EXPECT_EQ(connect.GetCodePage(), 819);
    // The command returns the very pointer it was built from and no copy, so the resource must
    // stay alive for as long as that pointer is used.
    EXPECT_EQ(connect.GetResource(), web.get());
    // The data source name is the database name of the resource, followed by its user and its
    // password in clear. Such a string must therefore not be written to a trace.
    EXPECT_EQ(connect.GetConnectString().toAscii(), "DSN=WEBDB;UID=webuser;PWD=Web-Pw-1");

    ZQConnectToJRControlCommand none(0, 0, 1);
    EXPECT_EQ(none.Build(static_cast<InformationResource*>(nullptr)).GetCode(), srvcode::kSourceNotRead);
}

// Five maps give lists of different lengths. The select takes maps 1 and 2 (ID, NAME); the insert
// takes maps 1, 2, 3 and 5 (ID, NAME, LIT, LIT) and leaves out token map 4.
TEST_F(CommandBases, TheSelectAndInsertListsComeFromTheMapsOfTheirKinds) {
    allMaps();
    // allMaps() adds to a step object of its own, so the step has to be read again to carry the
    // maps.
    auto s = reload("S1");
    ZQSelectEditionCommand select(0, 1);
    ASSERT_EQ(select.Build(s.get(), &e), 0);
    ZQPrepareInsertStatementCommand insert(0, 1);
    ASSERT_EQ(insert.Build(s.get(), &e), 0);
    // Select: the two attribute maps with an input column. Insert: every
    // map but the token map, the one without an input column too.
    const RWTValSlist<ZQAttributeData>& in = select.GetColumnList();
    const RWTValSlist<ZQAttributeData>& out = insert.GetColumnList();
    // The sizes are asserted and not just expected, because the entries are read by index below.
    ASSERT_EQ(in.entries(), 2u);
    ASSERT_EQ(out.entries(), 4u);
    EXPECT_EQ(in[0].SQLType, SQL_INTEGER);
    EXPECT_EQ(in[1].SQLType, SQL_VARCHAR);
    EXPECT_EQ(in[1].PrecDigits, 20);
    EXPECT_EQ(in[1].IsNull, 1);
    // An entry carries type, precision and nullability but neither name, so only its position ties
    // it to a column of the statement.
    EXPECT_TRUE(in[1].ColumnName.empty() && in[1].TableName.empty());
    EXPECT_EQ(out[2].SQLType, SQL_INTEGER) << "the literal map's output column";
    // The edition token must be gone from the text, as the database could not understand it.
    EXPECT_EQ(select.GetSQLText().find(u"&cur_edtn"), ZQSTRING::npos) << select.GetSQLText().toAscii();
    EXPECT_EQ(insert.GetSQLText().find(u"INSERT INTO W.TGT"), 0u) << insert.GetSQLText().toAscii();
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(CommandBases, AnInsertFailsForANonTokenMapWithoutAnOutputColumn) {
    auto s = reload("S1");
    map(*s, Map::AttributeMap, 1, "", ids["S.SRC.ID"], ids["W.TGT.ID"]);
    map(*s, Map::Literal, 2, "5", "", "");
    s = reload("S1");
    ZQSelectEditionCommand select(0, 1);
    // Map 2 has neither an input nor an output column. The select ignores it and lists only ID,
    // while the same map makes the insert below fail.
    EXPECT_EQ(select.Build(s.get(), &e), 0) << "the select skips the literal";
    // The library refuses the INSERT of such a step before any column is
    // read: the build fails with 7006, the library's code kept.
    ZQPrepareInsertStatementCommand insert(0, 1);
    const ZQRC rc = insert.Build(s.get(), &e);
    EXPECT_EQ(rc.GetCode(), srvcode::kInsertNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.token(0).toAscii(), "prepareInsertStatement");
    EXPECT_EQ(rc.GetMethodName().toAscii(), "ZQabsInsertCommand::Build");
    // The library's error is logged first and the command's own error after it. The same two
    // numbers are the secondary and the main code of the result.
    EXPECT_EQ(errorCodes(), (std::vector<int>{rc.GetSecondaryCode(), srvcode::kInsertNotMade}));
    // The statement is made before the columns are read, so a refused statement leaves no partial
    // list behind.
    EXPECT_TRUE(insert.GetColumnList().isEmpty());
}

TEST_F(CommandBases, AStatementThatCannotBeProducedFailsTheBuild) {
    auto lonely = step("LONELY");  // no target table
    auto s = reload("LONELY");
    ZQBusinessEdition lonelyEdition = editionOf("LONELY", 7);
    ZQPrepareInsertStatementCommand insert(0, 1);
    const ZQRC rc = insert.Build(s.get(), &lonelyEdition);
    EXPECT_EQ(rc.GetCode(), srvcode::kInsertNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    ZQSelectEditionCommand select(0, 1);
    EXPECT_EQ(select.Build(s.get(), nullptr).GetCode(), srvcode::kSelectNotMade) << "no edition";
}

// The text FFLANDSN supplies the data source name and the table supplies the file name, hence
// DSN=FILEDSN;DB=input.txt; and not the resource's FILESDB. The command's database name remains
// FILESDB all the same.
TEST_F(CommandBases, TheFlatFileConnectTakesTheFilesConnectStringForTheEdition) {
    db.setText("FFLANDSN", u"FILEDSN");
    auto files = resource({.name = "FILES", .dbName = u"FILESDB", .kind = IR_DBTYPE_FLATFILE,
                           .subType = IR_SDBTYPE_FFLOCAL, .userId = u"fileuser"});
    auto file = table(*files, "input.txt", {{.name = "A"}});
    auto s = step("FF");
    reads(*s, *file);
    s = reload("FF");
    ZQBusinessEdition ffEdition = editionOf("FF", 7);
    ZQConnectToFFSourceCommand connect(0, 1);
    ASSERT_EQ(connect.Build(s.get(), &ffEdition), 0);
    EXPECT_EQ(connect.GetCommandType(), AGENT_CONNECT_TO_SOURCE);
    EXPECT_EQ(connect.GetDBSubType(), IR_SDBTYPE_FFLOCAL);
    EXPECT_EQ(connect.GetDBName().toAscii(), "FILESDB");
    EXPECT_EQ(connect.GetUserId().toAscii(), "fileuser");
    // With a start position of 0 rfind can match only at the beginning, so this is a prefix test;
    // what follows the file name is left open.
    EXPECT_EQ(connect.GetConnectString().toAscii().rfind("DSN=FILEDSN;DB=input.txt;", 0), 0u)
        << connect.GetConnectString().toAscii();

    // A step without a source table, and one whose table is no flat file.
    auto none = step("NOFILE");
    auto noneRead = reload("NOFILE");
    ZQConnectToFFSourceCommand noTable(0, 1);
    EXPECT_EQ(noTable.Build(noneRead.get(), &ffEdition).GetCode(), srvcode::kFirstSourceTableNotRead);
    auto s1 = reload("S1");
    ZQConnectToFFSourceCommand notAFile(0, 1);
    // S1 does have a source table, so the build gets further than the one before and fails only at
    // the connect string. The secondary code holds the cause.
    const ZQRC rc = notAFile.Build(s1.get(), &e);
    EXPECT_EQ(rc.GetCode(), srvcode::kFileConnectStringNotMade);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
}

// The resource is found through the step's target table. Its prefix, user and password must arrive
// in the target half of the request, since the command goes out as a target connect.
TEST_F(CommandBases, TheStoredProcedureConnectSendsTheControlPrefixOfComponentQMD) {
    auto web = resource({.name = "SPDB", .dbName = u"SPDATA", .kind = IR_DBTYPE_WEB, .subType = IR_SDBTYPE_WEB,
                         .realSubType = IR_SDBTYPE_ORACLE, .userId = u"spuser", .password = u"Sp-Pw-2"});
    auto proc = step("SP");
    auto spTable = table(*web, "SP.OUT", {{.name = "A"}});
    writes(*proc, *spTable);
    auto s = reload("SP");
    ZQBusinessEdition spEdition = editionOf("SP", 7);
    // A row "prefix" of component RTK is not the control tables' prefix.
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "prefix", ZQSTRING("NOTTHIS"), ""), 0);
    ZQConnectToSPDatabaseCommand connect(3, 0, 1);
    ASSERT_EQ(connect.Build(s.get(), &spEdition), 0);
    // Both rows are called "prefix" and differ only in their component, so a lookup by name alone
    // could return NOTTHIS.
    EXPECT_EQ(connect.GetSchemaPrefix(), db.prefix());
    commandtest::AddressAgent there(zqtest::freePort());
    // The message is only formatted and not sent, so no agent has to listen at the address.
    ASSERT_EQ(connect.FormatMessage(there, server->queue), 0);
    const ZQAgentMessage& m = connect.GetAgentMessage();
    EXPECT_EQ(m.GetSubCommand(), AGENT_CONNECT_TO_TARGET);
    EXPECT_EQ(m.GetControlDBQualifier(), db.prefix());
    EXPECT_EQ(m.TargetDBType, IR_SDBTYPE_WEB) << "sent as stored";
    EXPECT_EQ(m.GetTargetDBName().toAscii(), "SPDATA");
    EXPECT_EQ(m.GetTargetDBUserid().toAscii(), "spuser");
    EXPECT_EQ(m.GetTargetDBPassword().toAscii(), "Sp-Pw-2");

    // The reply's version and server name go into the object only.
    ZQAgentMessage& reply = connect.GetAgentMessage();
    // The reply is played by writing into the command's own message, which is where
    // ExecuteComplete looks for the reported values.
    reply.TargetDBVersion = u"9.8";
    reply.TargetDBMSServerName = u"SPSERVER";
    // The failed completion runs first, while the version is already in the message. That shows
    // that the return code, and not an empty field, keeps the resource unchanged.
    connect.ExecuteComplete(ZQRC(15100));
    EXPECT_TRUE(connect.GetResource()->getDBVersion().empty()) << "a failed reply changes nothing";
    connect.ExecuteComplete(ZQRC());
    EXPECT_EQ(connect.GetResource()->getDBVersion().toAscii(), "9.8");
    EXPECT_EQ(connect.GetResource()->getDBMSServerName().toAscii(), "SPSERVER");
    // The row is read afresh from the control database, apart from the command's object, which now
    // holds 9.8.
    EXPECT_TRUE(reread("SPDB")->getDBVersion().empty()) << "nothing is written";

    auto lonely = step("NOTARGET");
    auto noTarget = reload("NOTARGET");
    ZQConnectToSPDatabaseCommand missing(3, 0, 1);
    EXPECT_EQ(missing.Build(noTarget.get(), &spEdition).GetCode(), srvcode::kProcedureTargetNotRead);
}

}  // namespace
