// The file commands: the copy of a source file by FTP (its file, binary
// flag, host and log-on, from a step's first source table or from a table
// id and a given resource), the view of a file's first rows, the delete of
// the local copy, and, at trace level 5, the FTP password in no trace,
// dump, record or journal line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZQCopyFileCommand.h"
#include "ZQDeleteFileCommand.h"
#include "ZQViewFileCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "kerneltrace.h"
#include "loggerstandin.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;
using commandtest::holds;

// Two different passwords, so that a command that takes the log-on of the wrong resource is
// noticed. Both are unusual enough that a hit in a trace or dump can hardly be chance.
const ZQSTRING kFtpPassword(u"Ftp-Pw-4711"), kOtherPassword(u"Oth-Pw-0815");

// The step GET reads the file DATA.IN (binary) of the FTP source REMOTE on
// host ftphost1; the step NOFILE reads nothing; OTHER is a second source on
// host ftphost2 with a log-on of its own.
class FileCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        // REMOTE and OTHER differ in host, user and password alike, so each of these fields in a
        // request shows which resource it came from.
        remote = resource({.name = "REMOTE", .dbName = u"FTPDB", .kind = IR_DBTYPE_FLATFILE,
                           .subType = IR_SDBTYPE_FFREMOTE, .userId = u"ftpuser", .password = kFtpPassword,
                           .hostName = "ftphost1"});
        other = resource({.name = "OTHER", .dbName = u"OTHDB", .kind = IR_DBTYPE_FLATFILE,
                          .subType = IR_SDBTYPE_FFREMOTE, .userId = u"othuser", .password = kOtherPassword,
                          .hostName = "ftphost2"});
        // The file has no columns: a copy needs only its name and its binary flag.
        file = table(*remote, "DATA.IN", {});
        ASSERT_EQ(file->setBinaryFlag(1), 0);
        ASSERT_EQ(file->update(0), 0);
        auto made = step("GET");
        reads(*made, *file);
        // The returned object is not needed, since the step is loaded again by its name after the
        // commit.
        step("NOFILE");
        ASSERT_EQ(db.connection().commit(), 0);
        get = reload("GET");
        nofile = reload("NOFILE");
        edition(42, "GET", 2, "P1");
        getEdition = editionOf("GET", 42);
    }

    AddressAgent there{zqtest::freePort()};
    std::unique_ptr<InformationResource> remote, other;
    std::unique_ptr<DataResource> file;
    std::unique_ptr<BusinessView> get, nofile;
    ZQBusinessEdition getEdition;
};

TEST_F(FileCommands, BothFormsOfTheCopySendTheFileWithTheHostAndLogOnOfTheirResource) {
    const struct {
        // The forms differ in their constructor as well as in what Build takes, so each case
        // brings a function for either step. The expected edition and process name are 0 and empty
        // where no edition is given.
        const char* name;
        std::function<std::unique_ptr<ZQCopyFileCommand>()> make;
        std::function<ZQRC(ZQCopyFileCommand&)> build;
        const char *host, *user;
        ZQSTRING password;
        std::uint32_t edition;
        const char* process;
    } cases[] = {
        {"step form", [] { return std::make_unique<ZQCopyFileCommand>(0, 1); },
         [this](ZQCopyFileCommand& c) { return c.Build(get.get(), &getEdition); }, "ftphost1", "ftpuser",
         kFtpPassword, 42, "P1"},
        {"resource form with an edition",
         [this] { return std::make_unique<ZQCopyFileCommand>(0, 1, ZQSTRING(idOf(*file)), &getEdition); },
         [this](ZQCopyFileCommand& c) { return c.Build(other.get()); }, "ftphost2", "othuser", kOtherPassword, 42,
         "P1"},
        {"resource form without an edition",
         [this] { return std::make_unique<ZQCopyFileCommand>(0, 1, ZQSTRING(idOf(*file)), nullptr); },
         [this](ZQCopyFileCommand& c) { return c.Build(other.get()); }, "ftphost2", "othuser", kOtherPassword, 0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto command = c.make();
        ASSERT_EQ(c.build(*command), 0);
        ASSERT_EQ(command->FormatMessage(there, server->queue), 0);
        const ZQAgentMessage& m = command->GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), AGENT_COPY_FILE);
        EXPECT_EQ(m.SourceFileName.toAscii(), "DATA.IN");
        EXPECT_EQ(m.SourceBinaryFlag, 1);
        // S.IN's counterpart here, DATA.IN, belongs to REMOTE, yet the resource form is built with
        // OTHER and must send ftphost2. Host and log-on therefore come from the resource given to
        // Build, not from the one that owns the table.
        EXPECT_EQ(m.SourceFTPServer.toAscii(), c.host);
        EXPECT_EQ(m.SourceDBUserid.toAscii(), c.user);
        EXPECT_EQ(m.SourceDBPassword, c.password);
        // The resource form knows its edition only from the constructor, because Build(resource)
        // passes none.
        EXPECT_EQ(command->GetEditionNumber(), c.edition);
        EXPECT_EQ(command->GetProcessName().toAscii(), c.process);
    }
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(FileCommands, ACopyWithoutItsTableFailsWith7027) {
    const struct {
        const char* name;
        std::function<ZQRC()> build;
    } cases[] = {
        {"step without a source table", [this] { return ZQCopyFileCommand(0, 1).Build(nofile.get(), nullptr); }},
        {"unknown table id",
         [this] { return ZQCopyFileCommand(0, 1, u"XXXXXXXXXX", &getEdition).Build(remote.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must be judged by its own records, not by those of the case before.
        logged.clear();
        const ZQRC rc = c.build();
        // An unknown table id gives the same code as a step without a source table; the describe
        // commands keep the two apart and report kColumnsNotRead for the id.
        EXPECT_EQ(rc.GetCode(), srvcode::kFirstSourceTableNotRead);
        const auto errors = ofKind(kLogError);
        ASSERT_FALSE(errors.empty());
        // Other errors may be logged before it, so the last one is judged; its first token names
        // the command that failed.
        EXPECT_EQ(errors.back().GetRC().token(0).toAscii(), "copyFile");
    }
}

TEST_F(FileCommands, TheViewSendsTheRowsTheFileAndTheFlagWithoutConnectionDataAndTracesItsArguments) {
    // The two levels on either side of the limit: at 2 the arguments are not traced, at 3 they
    // are.
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        setKernelTraceSettings(level, "hostA", "HUBSERVER");
        std::vector<std::string> lines;
        // Made before the capture starts, so its own constructor adds no line to the captured
        // ones. Otherwise the count at level 3 would be 2 instead of 1.
        ZQViewFileCommand view(25, u"c:\\data\\in.txt", 1, 0, 1);
        {
            CapturedTrace trace;
            ZQViewFileCommand traced(25, u"c:\\data\\in.txt", 1, 0, 1);
            // The lines are copied out because the capture ends with this block.
            lines = trace.lines();
        }
        // Tracing is switched off before the ASSERT lines below, since a failed ASSERT leaves the
        // test at once and would keep the level set.
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
        const std::string expected =
            "\trowsInput=25, fileName=c:\\data\\in.txt, isFLN=1, executionType=0, isEssential=1";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), level > 2 ? 1 : 0);
        ASSERT_EQ(view.Build(remote.get()), 0);
        ASSERT_EQ(view.FormatMessage(there, server->queue), 0);
        const ZQAgentMessage& m = view.GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), AGENT_VIEW_FILE_CONTENT);
        EXPECT_EQ(m.SourceFileName.toAscii(), "c:\\data\\in.txt");
        EXPECT_EQ(m.GetDataRowsRequested(), 25);
        EXPECT_EQ(m.FlatFileFlag, 1);
        // REMOTE has a user and a password, so empty fields show that the command leaves them out,
        // not that there was nothing to send.
        EXPECT_TRUE(m.SourceDBConnectString.empty());
        EXPECT_TRUE(m.SourceDBUserid.empty());
        EXPECT_TRUE(m.SourceDBPassword.empty());
    }
}

TEST_F(FileCommands, TheDeleteOfTheCopyRunsAfterAFailedCopyAndLeavesItsResult) {
    startAgent("5 error 15003 copyFile\n10 error 15003 deleteFile\n");
    ZQCopyFileCommand copy(0, 1);
    // With 0 as its execution type, the view must not reach the agent once the copy has failed.
    // The delete below has 2 and is sent all the same.
    ZQViewFileCommand view(10, u"ZQ42.TMP", 0, 0, 1);
    ZQDeleteFileCommand remove(2, 0);
    const ZQRC rc = runList({&copy, &view, &remove}, get.get(), &getEdition);
    EXPECT_EQ(rc.GetCode(), 15003);
    EXPECT_EQ(received(AGENT_COPY_FILE), 1u);
    EXPECT_EQ(received(AGENT_VIEW_FILE_CONTENT), 0u);
    const auto deletes = requests(AGENT_DELETE_FILE);
    ASSERT_EQ(deletes.size(), 1u);
    // The delete is given no file name; its request carries the edition number 42.
    EXPECT_EQ(deletes[0].at("edition"), "42");
}

TEST_F(FileCommands, TheFTPPasswordIsInNoTraceDumpRecordOrJournalAtTraceLevelFive) {
    startAgent("5 reply\n10 reply\n");
    commandtest::TraceLevelFive five(server->folder().path() / "cwd");
    // The results are kept outside the block and judged after the trace is stopped, so the block
    // runs to its end whatever a build returns.
    ZQRC rcs[2];
    {
        // Both commands are destroyed at the end of the block, before five.stop(), so whatever
        // their destructors write is still part of what is searched.
        ZQCopyFileCommand ofStep(0, 1);
        ZQCopyFileCommand ofTable(0, 1, ZQSTRING(idOf(*file)), &getEdition);
        rcs[0] = ofStep.Build(get.get(), &getEdition);
        rcs[1] = ofTable.Build(other.get());
        // Set between Build and run, so that the message already has its debug level when the
        // request goes out.
        for (ZQCopyFileCommand* c : {&ofStep, &ofTable}) c->GetAgentMessage().SetDebugFlags(5);
        // A command whose build failed is not run, and the code of the build is kept for the check
        // below.
        if (rcs[0] == 0) rcs[0] = run(ofStep);
        if (rcs[1] == 0) rcs[1] = run(ofTable);
        EXPECT_TRUE(ofStep.GetAgentMessage().SourceDBPassword.empty()) << "the agent sends no password back";
    }
    five.stop();
    EXPECT_EQ(rcs[0], 0);
    EXPECT_EQ(rcs[1], 0);
    // Shows that the dump has content and reached the password field. Without it, the searches
    // below would also succeed on an empty dump.
    EXPECT_NE(five.dumped().find("SourceDBPassword"), std::string::npos) << "the requests were dumped";
    const auto got = requests(AGENT_COPY_FILE);
    ASSERT_EQ(got.size(), 2u);
    // The journal must show both copies with their own host; only then was each password really in
    // use while the traces were written.
    EXPECT_EQ(got[0].at("ftpserver"), "ftphost1");
    EXPECT_EQ(got[0].at("sourceuser"), "ftpuser");
    EXPECT_EQ(got[1].at("ftpserver"), "ftphost2");
    const std::string records = packedRecords();
    // Each password is looked for in the trace, the dump, the packed log records and what the
    // server reports as leaked.
    for (const ZQSTRING& secret : {kFtpPassword, kOtherPassword}) {
        SCOPED_TRACE(secret.toAscii());
        EXPECT_FALSE(holds(five.traced(), secret));
        EXPECT_FALSE(holds(five.dumped(), secret));
        EXPECT_FALSE(holds(records, secret));
        EXPECT_FALSE(server->leaked(secret));
    }
}

}  // namespace
