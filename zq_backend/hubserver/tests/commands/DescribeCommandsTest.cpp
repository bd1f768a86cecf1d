// The describe commands: the column records of the table or file that the
// agent is about to read, in the order and with the fields the agent needs
// (the type symbols from the columns' ODBC types), the file's type and
// first-line-names flag, the FTP form's local copy as every record's table
// name, the failures that stop the build, and the agent's answer judged by
// its code alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZQDescribeColumnsCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;

// The step FSTEP reads the file S.IN (three columns, fixed format with the
// names in its first line) and then S.OTHER; the step NOSRC reads nothing;
// the file S.EMPTY has no columns.
class DescribeCommands : public commandtest::CommandDatabase {
protected:
    // The rows are written first, then committed, and only then reloaded, so the three views used
    // by the tests hold what the database has, with the table links that reads() made. The ASSERT
    // lines matter here: a fatal failure in SetUp makes gtest skip the test body, so no test runs
    // on half-made rows.
    void SetUp() override {
        CommandDatabase::SetUp();
        // The commands read the file fields of the table, whatever its source.
        source = resource({.name = "FILES", .dbName = u"FILEDB"});
        // The offsets count from 1 and follow from the widths: NAME starts at 11 and is 40 wide,
        // so CODE starts at 11 + 40 = 51. ID names no type or precision, and the tests expect it
        // to come out as SQL type 4 with precision 0.
        file = table(*source, "S.IN",
                     {{.name = "ID", .offset = 1},
                      {.name = "NAME", .type = "VARCHAR", .precision = 40, .offset = 11},
                      {.name = "CODE", .type = "CHAR", .precision = 3, .offset = 51}});
        ASSERT_EQ(file->setFileType(DataResource::Fixed), 0);
        ASSERT_EQ(file->setFirstLineNames(1), 0);
        ASSERT_EQ(file->update(0), 0);
        auto other = table(*source, "S.OTHER", {{.name = "X"}});
        // The type Tab and the flag 1 both differ from the message's untouched value 0, so a test
        // can tell whether the file fields of a table without columns were taken over.
        empty = table(*source, "S.EMPTY", {});
        ASSERT_EQ(empty->setFileType(DataResource::Tab), 0);
        ASSERT_EQ(empty->setFirstLineNames(1), 0);
        ASSERT_EQ(empty->update(0), 0);
        auto made = step("FSTEP");
        // The order of these two calls decides which table is the step's first source, and the
        // first is the one that the describe commands read.
        reads(*made, *file);
        reads(*made, *other);
        auto alone = step("NOSRC");
        auto emptyReader = step("ESTEP");
        reads(*emptyReader, *empty);
        ASSERT_EQ(db.connection().commit(), 0);
        fstep = reload("FSTEP");
        nosrc = reload("NOSRC");
        estep = reload("ESTEP");
        // The number 1234 comes back in the name of the local copy, ZQ1234.TMP.
        edition(1234, "FSTEP", 2, "P1");
        ftpEdition = editionOf("FSTEP", 1234);
    }

    // The records as "table.column:sqltype:precision:nullable:offset".
    static std::vector<std::string> records(const ZQAgentMessage& m) {
        // Builds one string per record, so that a wrong order, a missing record or a wrong field
        // shows in a single comparison. The VARCHAR column NAME, for instance, gives
        // "S.IN.NAME:12:40:1:11". The fields that must stay empty or zero are checked on the way,
        // with EXPECT because a function that returns a value cannot use ASSERT.
        std::vector<std::string> out;
        for (std::size_t i = 0; i < m.InputDataList.entries(); ++i) {
            const ZQAttributeData& a = m.InputDataList[i];
            EXPECT_TRUE(a.GetTableQualifier().empty());
            EXPECT_TRUE(a.GetRemarks().empty());
            EXPECT_EQ(a.Number, 0);
            out.push_back(a.GetTableName().toAscii() + "." + std::string(a.GetColumnName().toAscii()) + ":" +
                          std::to_string(a.SQLType) + ":" + std::to_string(a.PrecDigits) + ":" +
                          std::to_string(a.IsNull) + ":" + std::to_string(a.Offset));
        }
        return out;
    }

    // Fills the command's message without running the command, so the tests that use it need no
    // started agent.
    ZQRC formatted(ZQabsCommand& command) { return command.FormatMessage(there, server->queue); }

    AddressAgent there{zqtest::freePort()};
    std::unique_ptr<InformationResource> source;
    std::unique_ptr<DataResource> file, empty;
    std::unique_ptr<BusinessView> fstep, nosrc, estep;
    ZQBusinessEdition ftpEdition;
};

TEST_F(DescribeCommands, BothFormsDescribeTheFileColumnByColumnWithItsTypeAndFlag) {
    // The form without a table id finds its table through the step given to Build; the form with
    // an id is built from the resource alone. Both must end in the same records.
    ZQDescribeColumnsCommand ofStep(0, 1);
    ZQDescribeColumnsCommand ofTable(0, 1, ZQSTRING(idOf(*file)));
    ASSERT_EQ(ofStep.Build(fstep.get(), &ftpEdition), 0);
    ASSERT_EQ(ofTable.Build(source.get()), 0);
    for (ZQDescribeColumnsCommand* command : {&ofStep, &ofTable}) {
        ASSERT_EQ(formatted(*command), 0);
        const ZQAgentMessage& m = command->GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), AGENT_DESCRIBE_COLUMNS);
        // The second source table is not described.
        EXPECT_EQ(records(m), (std::vector<std::string>{"S.IN.ID:4:0:1:1", "S.IN.NAME:12:40:1:11",
                                                        "S.IN.CODE:1:3:1:51"}));
        EXPECT_EQ(m.FlatFileType, DataResource::Fixed);
        EXPECT_EQ(m.FlatFileFlag, 1);
    }
    EXPECT_EQ(ofStep.GetAgentMessage().GetBVName().toAscii(), "FSTEP");
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(DescribeCommands, ATableWithoutColumnsSendsNoRecordAndOnlyTheSourceFormTakesItsFileFields) {
    ZQDescribeColumnsCommand ofStep(0, 1);
    ZQDescribeColumnsCommand ofTable(0, 1, ZQSTRING(idOf(*empty)));
    // The step form is built here without an edition, which it must accept.
    ASSERT_EQ(ofStep.Build(estep.get(), nullptr), 0);
    ASSERT_EQ(ofTable.Build(source.get()), 0);
    ASSERT_EQ(formatted(ofStep), 0);
    ASSERT_EQ(formatted(ofTable), 0);
    EXPECT_TRUE(ofStep.GetAgentMessage().InputDataList.isEmpty());
    EXPECT_TRUE(ofTable.GetAgentMessage().InputDataList.isEmpty());
    // With no column record to take them from, the step form leaves both fields at 0, although the
    // table's row holds Tab and 1. The form with a table id reports the row's values all the same.
    EXPECT_EQ(ofStep.GetAgentMessage().FlatFileType, 0);
    EXPECT_EQ(ofStep.GetAgentMessage().FlatFileFlag, 0);
    EXPECT_EQ(ofTable.GetAgentMessage().FlatFileType, DataResource::Tab);
    EXPECT_EQ(ofTable.GetAgentMessage().FlatFileFlag, 1);
}

TEST_F(DescribeCommands, TheFTPDescribeNamesEveryColumnAfterTheLocalCopy) {
    EXPECT_EQ(ZQDescribeFTPColumnsCommand::TempFileName(1234).toAscii(), "ZQ1234.TMP");
    ZQDescribeFTPColumnsCommand ofStep(0, 1);
    // This form gets the edition number in its constructor, since Build(source) passes no edition
    // from which the name of the local copy could be made.
    ZQDescribeFTPColumnsCommand ofTable(ZQSTRING(idOf(*file)), 1234);
    // The constructor with a table id takes neither of these two values, so the command's defaults
    // are checked: 0 and 1.
    EXPECT_EQ(ofTable.GetExecutionType(), 0);
    EXPECT_EQ(ofTable.GetFailureFlag(), 1);
    ASSERT_EQ(ofStep.Build(fstep.get(), &ftpEdition), 0);
    ASSERT_EQ(ofTable.Build(source.get()), 0);
    for (ZQDescribeFTPColumnsCommand* command : {&ofStep, &ofTable}) {
        ASSERT_EQ(formatted(*command), 0);
        EXPECT_EQ(records(command->GetAgentMessage()),
                  (std::vector<std::string>{"ZQ1234.TMP.ID:4:0:1:1", "ZQ1234.TMP.NAME:12:40:1:11",
                                            "ZQ1234.TMP.CODE:1:3:1:51"}));
        // Formatted again (a retried send): the records once.
        ASSERT_EQ(formatted(*command), 0);
        // The list must be filled afresh on each call; appending would give 6 records here.
        EXPECT_EQ(command->GetAgentMessage().InputDataList.entries(), 3u);
    }
}

TEST_F(DescribeCommands, ATableThatCannotBeReadStopsTheBuild) {
    const struct {
        const char* name;
        // Each case is a function, so its command is made and built inside the loop, after the log
        // was cleared.
        std::function<ZQRC()> build;
        int code;
    } cases[] = {
        {"step without a source table",
         [this] { return ZQDescribeColumnsCommand(0, 1).Build(nosrc.get(), nullptr); },
         srvcode::kFirstSourceTableNotRead},
        {"FTP step without a source table",
         [this] { return ZQDescribeFTPColumnsCommand(0, 1).Build(nosrc.get(), nullptr); },
         srvcode::kFirstSourceTableNotRead},
        {"unknown table id", [this] { return ZQDescribeColumnsCommand(0, 1, u"XXXXXXXXXX").Build(source.get()); },
         srvcode::kColumnsNotRead},
        {"FTP unknown table id", [this] { return ZQDescribeFTPColumnsCommand(u"0000000000", 7).Build(source.get()); },
         srvcode::kColumnsNotRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an error logged by an earlier case with the same code could satisfy the
        // check below.
        logged.clear();
        const ZQRC rc = c.build();
        EXPECT_EQ(rc.GetCode(), c.code);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        const std::vector<int> codes = errorCodes();
        // The code must be among those logged; other errors, such as those of the failed read
        // itself, may stand beside it.
        EXPECT_THAT(codes, testing::Contains(c.code));
    }
}

TEST_F(DescribeCommands, TheAgentsAnswerIsJudgedByItsCodeAlone) {
    startAgent("12 reply\n12 first 17\n");
    ZQDescribeColumnsCommand command(0, 1);
    ASSERT_EQ(command.Build(fstep.get(), &ftpEdition), 0);
    ASSERT_EQ(run(command), 0);
    const auto got = requests(AGENT_DESCRIBE_COLUMNS);
    ASSERT_EQ(got.size(), 1u);
    // The count of records sent: the three columns of S.IN, without the one of S.OTHER.
    EXPECT_EQ(got[0].at("input"), "3");
    EXPECT_EQ(got[0].at("filetype"), std::to_string(DataResource::Fixed));
    EXPECT_EQ(got[0].at("fileflag"), "1");
}

TEST_F(DescribeCommands, AFailedAnswerIsTheCommandsResult) {
    startAgent("12 error 15003 describeColumns\n");
    ZQDescribeColumnsCommand command(0, 1);
    ASSERT_EQ(command.Build(fstep.get(), &ftpEdition), 0);
    // The build succeeds, so the code can only come from the run, which must hand on the agent's
    // 15003 unchanged.
    EXPECT_EQ(run(command).GetCode(), 15003);
}

}  // namespace
