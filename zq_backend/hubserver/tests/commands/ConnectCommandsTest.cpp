// The connect commands: the connection data they take from a step or from a
// resource (sub-type 120 replaced on the source side only, the fallbacks of
// programs of type 8 and 9, flat files, the control tables' prefix), the
// request they send, and with our test agent the reported version, server
// name and delimiter written back to the resource's row in one unit of the
// control database; the passwords in no trace, dump or record at trace
// level 5.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ComponentEnum.h"
#include "ScratchAgentDatabases.h"
#include "ZQConfiguration.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "kerneltrace.h"
#include "loggerstandin.h"
#include "loopbackports.h"
#include "servercodes.h"
#include "servertesting.h"
#include "trace.h"
#include "tracelevels.h"

namespace {

using commandtest::AddressAgent;

// Writes each unit with its low byte first, whatever the byte order of the host: "A" becomes the
// bytes 41 00.
std::string utf16(const ZQSTRING& s) {
    std::string bytes;
    for (char16_t unit : s) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Looks for the secret both as narrow text and as UTF-16 bytes, since dumps and packed records may
// hold strings in either form. The secret must not be empty, because an empty string is found in
// any text.
bool holds(const std::string& text, const ZQSTRING& secret) {
    return text.find(secret.toAscii()) != std::string::npos || text.find(utf16(secret)) != std::string::npos;
}

class ConnectCommands : public commandtest::CommandDatabase {
protected:
    // S1 reads SRC's table and writes TGT's, both of sub-type 120 (a web
    // source) whose real sub-type is 20.
    void SetUp() override {
        CommandDatabase::SetUp();
        // Both resources have the same pair of sub-types but differ in name, user, password and
        // code page. A value taken from the wrong side therefore shows at once.
        src = resource({.name = "SRC", .dbName = u"SRCDB", .kind = IR_DBTYPE_WEB, .subType = IR_SDBTYPE_WEB,
                        .realSubType = IR_SDBTYPE_ORACLE, .userId = u"srcuser", .password = u"Src-Pw-1",
                        .codePage = 819});
        tgt = resource({.name = "TGT", .dbName = u"TGTDB", .kind = IR_DBTYPE_WEB, .subType = IR_SDBTYPE_WEB,
                        .realSubType = IR_SDBTYPE_ORACLE, .userId = u"tgtuser", .password = u"Tgt-Pw-2",
                        .codePage = 1208});
        source = table(*src, "S.SRC", {{.name = "ID"}});
        target = table(*tgt, "W.TGT", {{.name = "ID"}});
        // Only the name and the number of the edition are needed here; a test stores the step S1
        // itself later, through stepWith().
        e = editionOf("S1", 7);
        edition(7, "S1", 2, "P1");
    }
    // A stored step that reads and writes as asked, with a program when a type is given.
    std::unique_ptr<BusinessView> stepWith(const char* name, bool reading, bool writing, int programType = 0) {
        auto s = step(name);
        if (reading) reads(*s, *source);
        if (writing) writes(*s, *target);
        if (programType != 0) program(*s, programType);
        // The step is read again so that the returned object carries the relations and the program
        // just stored.
        return reload(name);
    }
    // The request that the command would send.
    const ZQAgentMessage& request(ZQabsCommand& command) {
        // Formats the request without sending it. The returned reference points into the command,
        // so it is valid only while the command lives, and formatting again changes what it shows.
        EXPECT_EQ(command.FormatMessage(there, server->queue), 0);
        return command.GetAgentMessage();
    }

    std::unique_ptr<InformationResource> src, tgt;
    std::unique_ptr<DataResource> source, target;
    ZQBusinessEdition e;
    AddressAgent there{zqtest::freePort()};
};

// The same step feeds both commands. Their requests must differ in the half of the message they
// fill and in the sub-type: the source goes out as Oracle, the target with the web sub-type.
TEST_F(ConnectCommands, FromAStepTheSourceGoesWithItsRealSubTypeAndTheTargetAsStored) {
    auto s = stepWith("S1", true, true);
    ZQConnectToSourceCommand toSource(0, 1);
    ASSERT_EQ(toSource.Build(s.get(), &e), 0);
    const ZQAgentMessage& from = request(toSource);
    EXPECT_EQ(from.GetSubCommand(), AGENT_CONNECT_TO_SOURCE);
    EXPECT_EQ(from.GetCommand(), COMMAND_NONE);
    EXPECT_EQ(from.GetIsRequest(), 1);
    EXPECT_EQ(from.GetReplyNeeded(), 1);
    // The request names the hub's own queue as the place for the reply, and the agent's address as
    // the destination.
    EXPECT_EQ(from.GetOriginQueuePort(), server->queue.GetPort());
    EXPECT_EQ(from.GetDestQueuePort(), static_cast<std::uint32_t>(there.GetAgentAddress().getPort()));
    EXPECT_EQ(from.GetBVName().toAscii(), "S1");
    EXPECT_EQ(from.GetBENumber(), 7u);
    EXPECT_EQ(from.GetSourceDBConnectString().toAscii(), "DSN=SRCDB;UID=srcuser;PWD=Src-Pw-1");
    EXPECT_EQ(from.SourceDBType, IR_SDBTYPE_ORACLE);
    EXPECT_EQ(from.GetSourceDBName().toAscii(), "SRCDB");
    EXPECT_EQ(from.GetSourceDBUserid().toAscii(), "srcuser");
    EXPECT_EQ(from.GetSourceDBPassword().toAscii(), "Src-Pw-1");
    EXPECT_EQ(from.SourceDBCodePage, 819);
    // A source connect leaves the target half of the message empty, and the target connect below
    // does the same with the source half.
    EXPECT_TRUE(from.GetTargetDBName().empty());
    EXPECT_TRUE(toSource.isAgentCancellable());
    EXPECT_EQ(toSource.GetTypeName().toAscii(), "connectToSource");

    ZQConnectToTargetCommand toTarget(0, 1);
    ASSERT_EQ(toTarget.Build(s.get(), &e), 0);
    const ZQAgentMessage& to = request(toTarget);
    EXPECT_EQ(to.GetSubCommand(), AGENT_CONNECT_TO_TARGET);
    EXPECT_EQ(to.GetTargetDBConnectString().toAscii(), "DSN=TGTDB;UID=tgtuser;PWD=Tgt-Pw-2");
    EXPECT_EQ(to.TargetDBType, IR_SDBTYPE_WEB);
    EXPECT_EQ(to.GetTargetDBName().toAscii(), "TGTDB");
    EXPECT_EQ(to.GetTargetDBUserid().toAscii(), "tgtuser");
    EXPECT_EQ(to.GetTargetDBPassword().toAscii(), "Tgt-Pw-2");
    EXPECT_EQ(to.TargetDBCodePage, 1208);
    // The target request also carries the prefix of the control tables, which comes from the
    // configuration and not from the resource.
    EXPECT_EQ(to.GetControlDBQualifier(), db.prefix());
    EXPECT_TRUE(to.GetSourceDBName().empty());
    EXPECT_EQ(toTarget.GetTypeName().toAscii(), "connectToTarget");
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

// With type 8 the source connect falls back to the target's resource, and with type 9 the target
// connect falls back to the source's. Each type helps one side only: 9 does nothing for a missing
// source, and 8 or 7 nothing for a missing target.
TEST_F(ConnectCommands, AProgramOfType8Or9StandsInForAMissingSourceOrTarget) {
    const struct {
        const char* step;
        bool reading, writing;
        int programType;
        bool sourceSide;
        int code;             // of the build
        const char* dbName;   // sent when it succeeds
        // The sub-type follows the side the resource is read from, not the side it is sent for.
        // TARGETONLY8 sends TGTDB in the source half with the stored web sub-type, and SOURCEONLY9
        // sends SRCDB in the target half with the real one, Oracle.
        int subType;
    } cases[] = {
        {"TARGETONLY8", false, true, 8, true, 0, "TGTDB", IR_SDBTYPE_WEB},
        {"TARGETONLY", false, true, 0, true, srvcode::kSourceNotRead, "", 0},
        {"TARGETONLY9", false, true, 9, true, srvcode::kSourceNotRead, "", 0},
        {"SOURCEONLY9", true, false, 9, false, 0, "SRCDB", IR_SDBTYPE_ORACLE},
        {"SOURCEONLY7", true, false, 7, false, srvcode::kTargetNotRead, "", 0},
        {"SOURCEONLY8", true, false, 8, false, srvcode::kTargetNotRead, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        auto s = stepWith(c.step, c.reading, c.writing, c.programType);
        ZQBusinessEdition stepEdition = editionOf(c.step, 7);
        std::unique_ptr<ZQConnectCommand> command;
        // Both commands share the base ZQConnectCommand, so the build and the checks after this
        // choice are the same for either side.
        if (c.sourceSide) command = std::make_unique<ZQConnectToSourceCommand>(0, 1);
        else command = std::make_unique<ZQConnectToTargetCommand>(0, 1);
        const ZQRC rc = command->Build(s.get(), &stepEdition);
        EXPECT_EQ(rc.GetCode(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
            EXPECT_EQ(rc.token(0).toAscii(), c.sourceSide ? "connectToSource" : "connectToTarget");
            EXPECT_THAT(errorCodes(), testing::Contains(c.code));
            // A failed build leaves no connection data to check, so the rest applies to the
            // successful rows only.
            continue;
        }
        EXPECT_EQ(command->GetDBName().toAscii(), c.dbName);
        EXPECT_EQ(command->GetDBSubType(), c.subType);
        const ZQAgentMessage& m = request(*command);
        EXPECT_EQ(c.sourceSide ? m.GetSourceDBName().toAscii() : m.GetTargetDBName().toAscii(), c.dbName);
        // Drops the records collected so far, so that the cases after this one are judged by their
        // own errors.
        logged.clear();
    }
}

TEST_F(ConnectCommands, FromAResourceTheConnectsTakeItsDataAndRefuseWhatTheyCannotUse) {
    db.setText("FFLANDSN", u"FILEDSN");
    auto files = resource({.name = "FILES", .dbName = u"FILESDB", .kind = IR_DBTYPE_FLATFILE,
                           .subType = IR_SDBTYPE_FFREMOTE});
    auto file = table(*files, "remote.txt", {{.name = "A"}});
    // The extra arguments are the id of the file's table and a number. For a remote file the
    // number makes the file name: 42 gives ZQ42.TMP, and remote.txt does not appear at the start
    // of the connect string.
    ZQConnectToSourceCommand fileSource(0, 1, ZQSTRING(idOf(*file)), 42);
    ASSERT_EQ(fileSource.Build(files.get()), 0);
    EXPECT_EQ(fileSource.GetResourceName().toAscii(), "FILES");
    EXPECT_EQ(fileSource.GetConnectString().toAscii().rfind("DSN=FILEDSN;DB=ZQ42.TMP;", 0), 0u)
        << fileSource.GetConnectString().toAscii();
    EXPECT_EQ(fileSource.GetDBSubType(), IR_SDBTYPE_FFREMOTE);

    ZQConnectToSourceCommand webSource(0, 1);
    ASSERT_EQ(webSource.Build(src.get()), 0);
    // Built from a resource the rule is the same as from a step: the source side replaces the web
    // sub-type by the real one, and the target side below keeps it.
    EXPECT_EQ(webSource.GetDBSubType(), IR_SDBTYPE_ORACLE);
    EXPECT_EQ(webSource.GetConnectString().toAscii(), "DSN=SRCDB;UID=srcuser;PWD=Src-Pw-1");

    ZQConnectToTargetCommand webTarget(0, 1);
    ASSERT_EQ(webTarget.Build(tgt.get()), 0);
    EXPECT_EQ(webTarget.GetDBSubType(), IR_SDBTYPE_WEB);
    EXPECT_EQ(webTarget.GetControlQualifier(), db.prefix());

    ZQConnectToTargetCommand fileTarget(0, 1);
    // A flat file can be a source but not a target. The tokens name the resource and the command
    // that refused it.
    ZQRC rc = fileTarget.Build(files.get());
    EXPECT_EQ(rc.GetCode(), srvcode::kResourceRefused);
    EXPECT_EQ(rc.token(0).toAscii(), "FILES");
    EXPECT_EQ(rc.token(1).toAscii(), "connectToTarget");
    ZQConnectToSourceCommand noSource(0, 1);
    rc = noSource.Build(static_cast<InformationResource*>(nullptr));
    EXPECT_EQ(rc.GetCode(), srvcode::kResourceRefused);
    EXPECT_EQ(rc.token(1).toAscii(), "connectToSource");
    ZQConnectToTargetCommand noTarget(0, 1);
    // A null resource gets a different code on each side: the source connect answers
    // kResourceRefused, the target connect kSourceNotRead. Callers that test for one code must
    // know which command they built.
    EXPECT_EQ(noTarget.Build(static_cast<InformationResource*>(nullptr)).GetCode(), srvcode::kSourceNotRead);
}

TEST_F(ConnectCommands, TheReplicationControlConnectIsATargetConnectThatHoldsNoResource) {
    auto s = stepWith("S1", true, true);
    ZQConnectToJRControlCommand control(5, 0, 1);
    ASSERT_EQ(control.Build(s.get(), &e), 0);
    EXPECT_EQ(control.GetControlDatabaseFlag(), 5);
    // Built from a step this command keeps no resource, while a build from a resource does keep
    // it. Code that uses GetResource() must expect null here.
    EXPECT_EQ(control.GetResource(), nullptr);
    const ZQAgentMessage& m = request(control);
    EXPECT_EQ(m.GetSubCommand(), AGENT_CONNECT_TO_TARGET);
    EXPECT_EQ(control.GetTypeName().toAscii(), "connectToTarget");
    EXPECT_EQ(m.GetControlDBQualifier(), db.prefix());
    // The completion reports success, and yet the row of TGT must stay as it was, because there is
    // no resource to write to.
    control.ExecuteComplete(ZQRC());  // writes nothing back
    EXPECT_TRUE(reread("TGT")->getDBVersion().empty());
}

// Without the control tables' prefix in the configuration a target
// connect is not built; a source connect needs none.
class ConnectCommandsWithoutPrefix : public servertest::ServerState {};

TEST_F(ConnectCommandsWithoutPrefix, ATargetConnectFailsWith7101) {
    // Empties the configuration, so that the prefix is missing for the builds below. The resource
    // is filled in memory, and no control database is needed.
    ZQConfiguration::resetForTests();
    InformationResource target;
    ASSERT_EQ(target.setName("TGT"), 0);
    ASSERT_EQ(target.setDbType(IR_DBTYPE_GENERIC), 0);
    ASSERT_EQ(target.setSubdbType(IR_SDBTYPE_GENERIC), 0);
    ASSERT_EQ(target.setDbName("TGTDB"), 0);
    ZQConnectToTargetCommand toTarget(0, 1);
    const ZQRC rc = toTarget.Build(&target);
    EXPECT_EQ(rc.GetCode(), srvcode::kKernelConfigMissing);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.token(0).toAscii(), "prefix");
    EXPECT_EQ(rc.GetMethodName().toAscii(), "ZQConnectToTargetCommand::Build");
    ZQConnectToSourceCommand toSource(0, 1);
    // The same resource and the same empty configuration are enough for a source connect, which
    // shows that the missing prefix alone stopped the target connect.
    EXPECT_EQ(toSource.Build(&target), 0);
}

// With our agent connecting to scratch databases of the back end under test.
class ConnectCommandsToAgent : public ConnectCommands {
protected:
    void SetUp() override {
        ConnectCommands::SetUp();
        // Both resources lead to the same scratch data source and differ only in name, so each
        // connect has a row of its own to write to.
        for (const char* name : {"DBSRC", "DBTGT"})
            (void)resource({.name = name, .dbName = scratch.dataSource(), .userId = scratch.userId(),
                            .password = scratch.password()});
        // The rows are read back because the tables, and through them the step, must refer to the
        // stored resources.
        dbSource = reread("DBSRC");
        dbTarget = reread("DBTGT");
        auto s = step("REAL");
        reads(*s, *table(*dbSource, scratch.source("A"), {{.name = "ID"}}));
        writes(*s, *table(*dbTarget, scratch.target("B"), {{.name = "ID"}}));
        real = reload("REAL");
        realEdition = editionOf("REAL", 7);
    }

    // As a member it exists before SetUp() runs, which already asks it for the data source, the
    // user and the password.
    ScratchAgentDatabases scratch;
    std::unique_ptr<InformationResource> dbSource, dbTarget;
    std::unique_ptr<BusinessView> real;
    ZQBusinessEdition realEdition;
};

TEST_F(ConnectCommandsToAgent, ASuccessfulConnectWritesWhatTheAgentReportedIntoTheRow) {
    startAgent();
    ZQConnectToSourceCommand toSource(0, 1);
    ZQConnectToTargetCommand toTarget(0, 1);
    // The list's type is spelled out because the two addresses have different types and meet only
    // in the base class.
    for (ZQabsCommand* c : std::initializer_list<ZQabsCommand*>{&toSource, &toTarget}) {
        ASSERT_EQ(c->Build(real.get(), &realEdition), 0);
        ASSERT_EQ(run(*c), 0) << c->GetTypeName().toAscii();
    }
    const ZQAgentMessage& fromReply = toSource.GetAgentMessage();
    const ZQAgentMessage& toReply = toTarget.GetAgentMessage();
    // Without a reported value the comparisons below would match two empty strings and prove
    // nothing about the writing.
    ASSERT_FALSE(fromReply.GetSourceDBVersion().empty());
    ASSERT_FALSE(toReply.GetTargetDBMSServerName().empty());
    // Committed: read again after the connection's own work is rolled back.
    ASSERT_EQ(db.connection().rollback(), 0);
    auto sourceRow = reread("DBSRC");
    auto targetRow = reread("DBTGT");
    EXPECT_EQ(sourceRow->getDBVersion(), fromReply.GetSourceDBVersion());
    EXPECT_EQ(sourceRow->getDBMSServerName(), fromReply.GetSourceDBMSServerName());
    EXPECT_EQ(sourceRow->getDefaultDelimiter().toAscii(), ",");
    EXPECT_EQ(targetRow->getDBVersion(), toReply.GetTargetDBVersion());
    EXPECT_EQ(targetRow->getDBMSServerName(), toReply.GetTargetDBMSServerName());
    // The write-back saves the resource again, password included, so a wrong round trip of the
    // password would lock out later connects.
    EXPECT_EQ(targetRow->getPassword(), scratch.password()) << "the password is kept as it was";
}

TEST_F(ConnectCommandsToAgent, AFailedConnectOrARowThatCannotBeWrittenLeavesTheRowAsItWas) {
    startAgent("3 error 15100\n");
    ZQConnectToSourceCommand toSource(0, 1);
    ASSERT_EQ(toSource.Build(real.get(), &realEdition), 0);
    EXPECT_EQ(run(toSource).GetCode(), 15100);
    // An agent error ends the command before any reported value reaches the row.
    EXPECT_TRUE(reread("DBSRC")->getDBVersion().empty());

    // The row itself is written, then a text of the resource is refused:
    // the row's change must not stay pending for the next commit.
    ASSERT_EQ(db.refuseInserts("rztstrings", "name", "SAPLogonParm"), 0);
    ZQConnectToTargetCommand toTarget(0, 1);
    ASSERT_EQ(toTarget.Build(real.get(), &realEdition), 0);
    ASSERT_NE(toTarget.GetResource(), nullptr);
    // Gives the resource a text to store, which is what runs into the refusal set up above. The
    // object is asserted to exist before it is used.
    toTarget.GetResource()->setSAPLogonParam(u"client=100");
    EXPECT_EQ(run(toTarget), 0) << "the refused row does not fail the command";
    // The agent did report a version, so the empty version in the row below comes from undoing the
    // unit and not from a missing report.
    ASSERT_FALSE(toTarget.GetAgentMessage().GetTargetDBVersion().empty());
    // Nothing of the unit is left for the next commit.
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_TRUE(reread("DBTGT")->getDBVersion().empty());
    // The connection goes on working.
    ZQConnectToSourceCommand again(0, 1);
    ASSERT_EQ(again.Build(real.get(), &realEdition), 0);
    EXPECT_EQ(again.GetDBName(), scratch.dataSource());
}

// Turns on all the output it can, runs both connects and then searches trace, dump and records for
// the password. The checks wait until the settings are restored, so that a failure does not carry
// them into other tests.
TEST_F(ConnectCommandsToAgent, ThePasswordsAreInNoTraceDumpOrRecordAtTraceLevelFive) {
    startAgent();
    const std::filesystem::path here = std::filesystem::current_path();
    const std::filesystem::path cwd = server->folder().path() / "cwd";
    std::filesystem::create_directory(cwd);
    std::filesystem::current_path(cwd);  // the dump file goes to the current folder
    // The levels are set before the commands are made, so that the builds are traced as well as
    // the requests.
    setKernelTraceSettings(5, "hostA", "HUBSERVER");
    setDebugBasert(5);
    for (ComponentEnum c : {COMP_QMD, COMP_RTK, COMP_AGENT, COMP_ZQODBC, COMP_LOG}) setTraceLevel(c, 5);
    std::vector<std::string> lines;
    ZQRC rcs[2];
    {
        // Captures trace lines within this block only; they are copied out before it ends.
        CapturedTrace trace;
        ZQConnectToSourceCommand toSource(0, 1);
        ZQConnectToTargetCommand toTarget(0, 1);
        int i = 0;
        for (ZQabsCommand* c : std::initializer_list<ZQabsCommand*>{&toSource, &toTarget}) {
            // The results are kept and not asserted here, because an ASSERT would leave the test
            // with the trace levels raised and the current folder changed.
            rcs[i] = c->Build(real.get(), &realEdition);
            c->GetAgentMessage().SetDebugFlags(5);  // the message's own dump level
            if (rcs[i] == 0) rcs[i] = run(*c);
            ++i;
        }
        lines = trace.lines();
    }
    resetTraceLevels();
    setDebugBasert(0);
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    std::filesystem::current_path(here);
    EXPECT_EQ(rcs[0], 0);
    EXPECT_EQ(rcs[1], 0);

    std::ostringstream traced;
    for (const std::string& l : lines) traced << l << '\n';
    const std::string dump = [&] {
        // Read as binary, so that UTF-16 text in the dump keeps its exact bytes for the search.
        std::ifstream in(cwd / "HUBLOGGERC.LOG", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // These three checks make sure there was output to search: an empty dump or trace would pass
    // the password checks without showing anything.
    EXPECT_FALSE(dump.empty()) << "the requests were dumped";
    EXPECT_NE(dump.find("SourceDBPassword"), std::string::npos) << "the dump is of the requests";
    EXPECT_GT(lines.size(), 50u) << "the trace ran";
    std::string records;
    collect();
    for (const ZQLogMessage& m : logged) {
        // The records are searched in their packed form, which covers every field that goes out
        // with them and not just the message text.
        const auto bytes = m.Packed();
        records.append(bytes.begin(), bytes.end());
    }
    for (const ZQSTRING& secret : {scratch.password()}) {
        SCOPED_TRACE(secret.toAscii());
        EXPECT_FALSE(holds(traced.str(), secret));
        EXPECT_FALSE(holds(dump, secret));
        EXPECT_FALSE(holds(records, secret));
        EXPECT_FALSE(server->leaked(secret));
    }
}

}  // namespace
