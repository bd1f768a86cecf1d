// The jobs on one source or target, run by the kernel of this process beside
// a real logger, with our test agent working on a scratch database: the
// refusals before any agent starts, the imports of tables, columns and keys,
// the DDL committed and tried, the database release, samples (within one
// message), file views and the transformer installation's checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ZQExecDDLJob.h"
#include "ZQGetDatabaseReleaseJob.h"
#include "ZQImportCaptureSchemasJob.h"
#include "ZQImportColumnDataJob.h"
#include "ZQImportColumnInfoJob.h"
#include "ZQImportForeignKeyJob.h"
#include "ZQImportJRTableNamesJob.h"
#include "ZQImportPrimaryKeyJob.h"
#include "ZQImportSAPBODetailsJob.h"
#include "ZQImportSAPBONamesJob.h"
#include "ZQImportTableNameJob.h"
#include "ZQImportYXNDataJob.h"
#include "ZQInstallTransformerJob.h"
#include "ZQKernel.h"
#include "ZQSampleDataJob.h"
#include "ZQViewFileJob.h"
#include "ScratchAgentDatabases.h"
#include "jobtesting.h"
#include "messagefit.h"
#include "servercodes.h"

namespace {

using Fill = std::function<void(ZQKernelMessage&)>;

// Each class's kind and short name; two pairs share theirs.
TEST(ImportJobs, EveryClassHasTheKindAndShortNameOfItsTable) {
    // Default addresses and empty lists are enough here, because the jobs are only constructed and
    // asked for their properties, never run.
    const ZQAddress a;
    const RWTValSlist<ZQTableNameData> t;
    const RWTValSlist<ZQJRTableNameData> jr;
    const struct {
        std::unique_ptr<ZQabsJob> job;
        // The kind alone does not tell two classes apart: the two column jobs share both 14 and
        // "ImpColDat". The two SAPBO jobs share a short name but keep their own kinds, 27 and 28.
        int kind;
        const char* shortName;
    } cases[] = {
        {std::make_unique<ZQExecDDLJob>(a, u"", u"", 0, nullptr), 21, "ExecDDL"},
        {std::make_unique<ZQGetDatabaseReleaseJob>(a, u"S", nullptr), 20, "GetDBInf"},
        {std::make_unique<ZQImportTableNameJob>(a, u"S", t, jr, 0, nullptr), 13, "ImpTblNams"},
        {std::make_unique<ZQImportJRTableNamesJob>(a, u"S", jr, 0, nullptr), 24, "ImpJRTblNams"},
        {std::make_unique<ZQImportColumnDataJob>(a, u"S", t, nullptr), 14, "ImpColDat"},
        {std::make_unique<ZQImportColumnInfoJob>(a, u"S", t, 0, nullptr), 14, "ImpColDat"},
        {std::make_unique<ZQImportPrimaryKeyJob>(a, u"S", RWTValSlist<ZQPrimaryKeyData>(), nullptr), 18, "ImpPrimKy"},
        {std::make_unique<ZQImportForeignKeyJob>(a, u"S", RWTValSlist<ZQForeignKeyData>(), nullptr), 17, "ImpForKys"},
        {std::make_unique<ZQImportCaptureSchemasJob>(a, u"S", nullptr), 30, "ImpCapSchema"},
        {std::make_unique<ZQImportYXNDataJob>(a, u"S", nullptr), 29, "ImpYXNDataImps"},
        {std::make_unique<ZQImportSAPBONamesJob>(a, u"S", nullptr), 27, "ImpSAPBONams"},
        {std::make_unique<ZQImportSAPBODetailsJob>(a, u"S", RWTValSlist<ZQBOName>(), nullptr), 28, "ImpSAPBONams"},
        {std::make_unique<ZQInstallTransformerJob>(a, u"S", 1, nullptr), 26, "InstTransf"},
        {std::make_unique<ZQSampleDataJob>(a, u"", u"", 0, u"", nullptr), 19, "SampDat"},
        {std::make_unique<ZQViewFileJob>(a, u"", 0, nullptr), 22, "ViewFil"},
    };
    // By reference, since a case owns its job through a unique_ptr and cannot be copied.
    for (const auto& c : cases) {
        EXPECT_EQ(c.job->GetJobKind(), c.kind) << c.shortName;
        EXPECT_EQ(c.job->GetShortName().toAscii(), c.shortName);
        EXPECT_EQ(c.job->getEditionNumber(), 0);
        EXPECT_TRUE(c.job->getName().empty()) << "a job on a source names no step";
    }
}

// With edition number 12 the copy is called ZQ12.TMP. The cases fix three rules of the
// replacement: a second placeholder stays as written, the match is case-sensitive, and a statement
// without a placeholder comes back unchanged.
TEST(SampleDataJob, OnlyTheFirstFileNamePlaceholderNamesTheCopy) {
    const struct {
        const char16_t* statement;
        const char* expected;
    } cases[] = {
        {u"SELECT * FROM &FTPfileName", "SELECT * FROM ZQ12.TMP"},
        {u"SELECT * FROM &FTPfileName, &FTPfileName", "SELECT * FROM ZQ12.TMP, &FTPfileName"},
        {u"SELECT * FROM &ftpfilename", "SELECT * FROM &ftpfilename"},
        {u"SELECT 1", "SELECT 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZQSampleDataJob::withCopyName(c.statement, 12).toAscii(), c.expected);
}

// The cut of a reply: whole rows, as many as fit, their count with them.
TEST(SampleDataJob, AReplyCutToFitKeepsWholeRowsAndTheirCount) {
    ZQKernelMessage reply;
    // The rows all have the same length, so the packed size grows evenly with their number and the
    // limits below can be reasoned about. The letter only varies the content: row 26 starts again
    // at 'a'.
    for (int i = 0; i < 200; ++i) {
        ZQResultSetData row;
        row.StringList.append(ZQSTRING(std::string(100, static_cast<char>('a' + i % 26))));
        reply.GetResultSet().append(row);
    }
    reply.SetDataRowsReceived(200);
    // cutToFit reports through this callback how many rows it kept. The count is a field of the
    // message itself, so it has to follow the list or the reader would expect rows that are not
    // there.
    const auto count = [&](std::size_t kept) { reply.SetDataRowsReceived(static_cast<int>(kept)); };
    // Measured after the count is set, so this is the exact size of the complete reply. Using it
    // as the limit tests the boundary: a message exactly as large as the limit fits and is not
    // cut.
    const unsigned long whole = reply.PackedSize();
    EXPECT_FALSE(messagefit::cutToFit(reply, reply.GetResultSet(), count, whole)) << "what fits stays";
    EXPECT_EQ(reply.GetResultSet().entries(), 200u);

    // Half the size leaves room for about 100 of the 200 equal rows. The bounds 80 and 120 allow
    // for the part of the message that is not rows.
    const unsigned long limit = whole / 2;
    EXPECT_TRUE(messagefit::cutToFit(reply, reply.GetResultSet(), count, limit));
    const std::size_t kept = reply.GetResultSet().entries();
    EXPECT_GT(kept, 80u);
    EXPECT_LT(kept, 120u);
    EXPECT_EQ(reply.GetDataRowsReceived(), static_cast<int>(kept));
    EXPECT_LE(reply.PackedSize(), limit);
    EXPECT_EQ(reply.GetResultSet()[kept - 1].StringList[0].size(), 100u) << "the last row is whole";
    // One more row would not have fitted.
    ZQResultSetData next;
    // A row as long as the others is put back and the count raised with it. If the reply now
    // exceeds the limit, the cut had kept as many rows as possible and not merely few enough.
    next.StringList.append(ZQSTRING(std::string(100, 'z')));
    reply.GetResultSet().append(next);
    reply.SetDataRowsReceived(static_cast<int>(kept + 1));
    EXPECT_GT(reply.PackedSize(), limit);
}

// Fixture for jobs run by the kernel inside the test process. It stores two standing sources on
// the scratch database: SOURCE, a generic one on which jobs can really run, and FILES, a local
// flat-file source that many jobs must refuse. Tests send requests through ask() or codeOf() and
// then inspect the reply, the control database, the log or the scratch database.
class ResourceJobs : public jobtest::JobServer {
protected:
    void SetUp() override {
        JobServer::SetUp();
        AgentSite stored;
        ASSERT_EQ(stored.setName("resources"), 0);
        ASSERT_EQ(stored.setSiteHostName(""), 0);
        ASSERT_EQ(stored.setModuleName(""), 0);
        ASSERT_EQ(stored.create(1), 0);
        // Kept as a member because resource() links the sources to it; it must be loaded before
        // the first call of resource() below.
        site = std::make_unique<AgentSite>();
        ASSERT_EQ(site->retrieve("resources"), 0);
        source = resource("SOURCE", IR_DBTYPE_GENERIC, IR_SDBTYPE_GENERIC);
        files = resource("FILES", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFLOCAL);
        // resource() commits at its start and not at its end, so this commit covers what the last
        // call wrote.
        ASSERT_EQ(db.connection().commit(), 0);
    }

    // A stored source of the kind on the scratch database, on the test's site unless withSite is false.
    InformationResource* resource(const char* name, dbaseType kind, sdbType subType, bool withSite = true) {
        // The kernel's jobs and the logger wrote since: write on a fresh transaction.
        EXPECT_EQ(commitUnderLock(), 0);
        settle();
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->setName(name), 0);
        EXPECT_EQ(ir->setDbType(kind), 0);
        EXPECT_EQ(ir->setSubdbType(subType), 0);
        EXPECT_EQ(ir->setDbName(scratch.dataSource()), 0);
        EXPECT_EQ(ir->setHostName("localhost"), 0);
        EXPECT_EQ(ir->setUserId(scratch.userId()), 0);
        EXPECT_EQ(ir->setPassword(scratch.password()), 0);
        EXPECT_EQ(ir->setCodePage(1208), 0);
        EXPECT_EQ(ir->create(1), 0) << name;
        // The stored row is read back into a new object, and this one is linked to the site and
        // handed to the caller.
        auto read = std::make_unique<InformationResource>();
        EXPECT_EQ(read->retrieve(ZQSTRING(name)), 0) << name;
        // A source left without a site is still stored, but a job on it finds no agent to start;
        // the release test relies on that for code 7355.
        if (withSite) {
            EXPECT_EQ(read->addAgentSite(site.get()), 0);
        }
        // The list owns the object and the caller only borrows it. The object lives on the heap,
        // so the returned pointer stays good when later calls make the list grow.
        warehouses.push_back(std::move(read));
        return warehouses.back().get();
    }
    // A table (a file) of the resource; its object id.
    ZQSTRING fileOf(InformationResource& ir, const char* name) {
        DataResource dr;
        EXPECT_EQ(dr.setName(name), 0);
        EXPECT_EQ(ir.createDataResource(&dr), 0);
        // Set after the resource was created, so it takes the update below to store it.
        EXPECT_EQ(dr.setFirstLineNames(1), 0);
        EXPECT_EQ(dr.update(0), 0);
        return dr.getDIRId().toString();
    }

    // The request sent (with a reply wanted) and its answer; none when none came.
    std::optional<ZQKernelMessage> ask(int command, const Fill& fill, bool replyNeeded = true) {
        // Ends the test's open transaction first, so that the job finds the rows the test has just
        // stored.
        EXPECT_EQ(commitUnderLock(), 0);
        EXPECT_EQ(kernel->client().send(command, replyNeeded, fill), 0);
        // Without a reply wanted this returns at once and waits for neither an answer nor the end
        // of the job; the caller has to wait for jobsEnded() itself.
        if (!replyNeeded) return std::nullopt;
        std::optional<ZQKernelMessage> reply = answer();
        EXPECT_TRUE(reply.has_value()) << "no answer to command " << command;
        // The reply can arrive before the job has finished its closing work. Waiting for the end
        // lets a test count edition rows right after ask() without racing the job.
        EXPECT_TRUE(jobsEnded()) << "the job of command " << command << " did not end";
        return reply;
    }
    // For tests that need nothing but the reply's code. A missing reply gives -1, which is none of
    // the codes the tests expect, so the comparison fails too.
    int codeOf(int command, const Fill& fill) {
        const std::optional<ZQKernelMessage> reply = ask(command, fill);
        return reply ? KernelClient::codeOf(*reply) : -1;
    }

    static ZQTableNameData tableFilter(const std::string& schema, const std::string& name) {
        ZQTableNameData t;
        t.SetQualifier(ZQSTRING(schema));
        t.SetTableName(ZQSTRING(name));
        return t;
    }
    // zqorders (key id) and zqlines (key lid, foreign key oid to zqorders), where the catalogue finds them.
    void ordersAndLines() {
        // The names come from catalogued() because the imports look tables up in the database's
        // catalogue, under the schema that catalogueSchema() gives.
        const std::string orders = scratch.catalogued("zqorders"), lines = scratch.catalogued("zqlines");
        // The orders table comes first, since the lines table's foreign key refers to it.
        ASSERT_EQ(scratch.run({"CREATE TABLE " + orders + " (id INTEGER NOT NULL PRIMARY KEY, item VARCHAR(20))",
                               "CREATE TABLE " + lines + " (lid INTEGER NOT NULL PRIMARY KEY, oid INTEGER REFERENCES " +
                                   orders + " (id), qty INTEGER)",
                               "INSERT INTO " + orders + " VALUES (1, 'one'), (2, 'two'), (3, 'three')"}),
                  "");
    }
    // Counts the whole table. The tests compare the number before and after a job, so rows that
    // were there already do not disturb them.
    long long editionRows() { return db.number("SELECT COUNT(*) FROM " + table("edition")); }

    ScratchAgentDatabases scratch;
    std::unique_ptr<AgentSite> site;
    // Both pointers are borrowed from the list that resource() fills; the fixture must not delete
    // them.
    InformationResource* source = nullptr;
    InformationResource* files = nullptr;
};

// Every refusal of a validation, before any agent starts: the unknown
// source (7017), the flat-file source (7316) and the empty list (7311).
TEST_F(ResourceJobs, ImportJobsRefuseAnUnknownSourceAFlatFileSourceAndAnEmptyList) {
    // One entry per list is enough. What it says does not matter, because the jobs are refused
    // before an agent could look it up.
    RWTValSlist<ZQTableNameData> oneTable;
    oneTable.append(tableFilter("S", "T"));
    RWTValSlist<ZQPrimaryKeyData> oneKey;
    oneKey.append(ZQPrimaryKeyData());
    RWTValSlist<ZQForeignKeyData> oneForeignKey;
    oneForeignKey.append(ZQForeignKeyData());
    const struct {
        int command;
        const char* resource;
        // True leaves the request's lists empty. These cases all name the good source SOURCE, so
        // 7311 can come only from the missing entry and not from the source.
        bool empty;
        int code;
    } cases[] = {
        {IMPORT_TABLE_NAMES, "NONE", false, 7017},      {IMPORT_TABLE_NAMES, "FILES", false, 7316},
        {IMPORT_JRTABLE_NAMES, "FILES", false, 7316},   {IMPORT_CAPTURE_SCHEMAS, "FILES", false, 7316},
        {GET_DB_INFO, "FILES", false, 7316},            {GET_DB_INFO, "NONE", false, 7017},
        {IMPORT_COLUMNS, "FILES", false, 7316},         {IMPORT_COLUMNS, "SOURCE", true, 7311},
        {IMPORT_COLUMN_INFO, "SOURCE", true, 7311},     {IMPORT_PRIMARY_KEY, "SOURCE", true, 7311},
        {IMPORT_FOREIGN_KEYS, "SOURCE", true, 7311},    {IMPORT_FOREIGN_KEYS, "FILES", false, 7316},
        {IMPORT_SAP_BONAMES, "NONE", false, 7017},      {IMPORT_YXN_DATA, "NONE", false, 7017},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf(c.command,
                         [&](ZQKernelMessage& m) {
                             m.InformationResource = ZQSTRING(c.resource);
                             if (c.empty) return;
                             // All three lists are filled whatever the command is, so one filler
                             // serves the whole table of cases.
                             m.TableList = oneTable;
                             m.PrimaryKeyList = oneKey;
                             m.ForeignKeyList = oneForeignKey;
                         }),
                  c.code)
            << "command " << c.command << " on " << c.resource;
    }
    // A refused request must not leave a job behind in the kernel.
    EXPECT_EQ(ZQKernel::Instance()->RunningJobs(), 0);
}

// The four imports run one after the other on the same two tables. Each request names the source
// and puts what it asks about into the list belonging to its kind; column answers come back in
// DataList, the others in the list that asked.
TEST_F(ResourceJobs, ImportJobsAnswerTheScratchDatabasesTablesColumnsAndKeys) {
    ordersAndLines();
    const std::string schema = scratch.catalogueSchema();
    auto tables = ask(IMPORT_TABLE_NAMES, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.TableList.append(tableFilter(schema, "zq%"));
        m.SetFilterFlag(1);
    });
    // Fatal, because the optional is dereferenced from here on.
    ASSERT_TRUE(tables);
    EXPECT_EQ(KernelClient::codeOf(*tables), 0);
    std::set<std::string> names;
    for (const ZQTableNameData& t : tables->TableList) names.insert(t.GetTableName().toAscii());
    EXPECT_EQ(names, (std::set<std::string>{"zqlines", "zqorders"}));
    EXPECT_TRUE(tables->JRTableList.isEmpty()) << "without the replication bit the list stays as sent";

    auto columns = ask(IMPORT_COLUMNS, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.TableList.append(tableFilter(schema, "zqorders"));
    });
    ASSERT_TRUE(columns);
    EXPECT_EQ(KernelClient::codeOf(*columns), 0);
    std::vector<std::string> columnNames;
    for (const ZQAttributeData& c : columns->DataList) columnNames.push_back(c.GetColumnName().toAscii());
    // A vector and not a set: the columns must come in the order of the table's definition, id
    // before item.
    EXPECT_EQ(columnNames, (std::vector<std::string>{"id", "item"}));

    ZQPrimaryKeyData key;
    key.SetTableOwner(ZQSTRING(schema));
    key.SetTableName(u"zqorders");
    auto primary = ask(IMPORT_PRIMARY_KEY, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.PrimaryKeyList.append(key);
    });
    ASSERT_TRUE(primary);
    ASSERT_EQ(primary->PrimaryKeyList.entries(), 1u) << "the answer in the list that asked";
    EXPECT_EQ(primary->PrimaryKeyList[0].GetColumn_Name().toAscii(), "id");

    ZQForeignKeyData foreignKey;
    foreignKey.SetFKTableOwner(ZQSTRING(schema));
    foreignKey.SetFKTableName(u"zqlines");
    auto foreign = ask(IMPORT_FOREIGN_KEYS, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.ForeignKeyList.append(foreignKey);
    });
    ASSERT_TRUE(foreign);
    ASSERT_EQ(foreign->ForeignKeyList.entries(), 1u);
    EXPECT_EQ(foreign->ForeignKeyList[0].GetPKTable_Name().toAscii(), "zqorders");
    // Both ends of the key are checked: the table it points to above, and here the column of
    // zqlines that holds it.
    EXPECT_EQ(foreign->ForeignKeyList[0].GetFKColumn_Name().toAscii(), "oid");
}

// Without a reply wanted the import still runs; nothing comes back.
TEST_F(ResourceJobs, ImportJobsWithoutAReplyRunAndDropTheirResults) {
    ordersAndLines();
    (void)ask(IMPORT_TABLE_NAMES,
              [&](ZQKernelMessage& m) {
                  m.InformationResource = u"SOURCE";
                  m.TableList.append(tableFilter(scratch.catalogueSchema(), "zq%"));
                  m.SetFilterFlag(1);
              },
              false);
    // A short job can be over before the first look at the counter. So either sight will do: the
    // job is seen running, or all jobs have already ended.
    EXPECT_TRUE(zqtest::eventually([] { return ZQKernel::Instance()->RunningJobs() > 0; }) || jobsEnded());
    EXPECT_TRUE(jobsEnded());
    // Asked after the job has ended, when a reply would have been sent if there were one; the
    // short wait gives a late one time to show up.
    EXPECT_FALSE(answer(500).has_value()) << "no reply to a request that wanted none";
    std::vector<std::string> types;
    // With no reply to look at, the log is the evidence that the job ran. One column was
    // requested, so the message type is row[0].
    for (const auto& row : logRows("MsgType")) types.push_back(row[0]);
    EXPECT_EQ(std::count(types.begin(), types.end(), "RuntimeJobEnd"), 1) << "the job ran to its end";
}

// A source without an agent site: Build fails, the reply carries its code
// and empty release and delimiter fields.
TEST_F(ResourceJobs, DatabaseReleaseJobAnswersTheAgentsReleaseOrEmptyFieldsWithTheFailure) {
    auto reply = ask(GET_DB_INFO, [](ZQKernelMessage& m) { m.InformationResource = u"SOURCE"; });
    ASSERT_TRUE(reply);
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    // Only presence is checked, since the release text depends on the back end the test runs on.
    EXPECT_FALSE(reply->GetDatabaseRelease().empty());
    EXPECT_EQ(reply->GetDefaultDelimiter().toAscii(), ",");

    (void)resource("LONELY", IR_DBTYPE_GENERIC, IR_SDBTYPE_GENERIC, false);
    reply = ask(GET_DB_INFO, [](ZQKernelMessage& m) {
        m.InformationResource = u"LONELY";
        // The request itself carries a release text. Finding the field empty in the reply shows
        // that the failure clears it and does not send the old value back.
        m.DatabaseRelease = u"stale";
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(KernelClient::codeOf(*reply), 7355) << "Build finds no agent site";
    EXPECT_TRUE(reply->GetDatabaseRelease().empty());
}

// The same CREATE TABLE is sent with either flag, and the reply is 0 both times. The difference
// shows only in the scratch database, where agentNumber() gives -1 for the table that was tried
// and 0 for the one that was kept.
TEST_F(ResourceJobs, ExecDDLJobCommitsWithFlagOneAndLeavesNothingWithFlagZero) {
    const std::string tried = scratch.target("ZQTRIED"), made = scratch.target("ZQMADE");
    const ZQSTRING id = source->getDIRId().toString();
    const auto ddl = [&](const std::string& table, int commit) {
        return codeOf(SQL_PIPE, [&, commit](ZQKernelMessage& m) {
            m.InfoResourceID = id;
            m.SetSQLStmt1(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"));
            m.SetCommitFlag(commit);
        });
    };
    EXPECT_EQ(ddl(tried, 0), 0);
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + tried), -1) << "the trial was rolled back";
    EXPECT_EQ(ddl(made, 1), 0);
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + made), 0) << "the committed table, empty";
    // The table now exists, so creating it again fails in the database. The test asks only for a
    // code other than 0, as the exact one may depend on the back end.
    EXPECT_NE(ddl(made, 1), 0) << "the agent's failure comes back";

    const ZQSTRING fileId = files->getDIRId().toString();
    // DDL names its source by id, and a flat-file source is refused here with the same 7316 as in
    // the imports by name.
    EXPECT_EQ(codeOf(SQL_PIPE,
                     [&](ZQKernelMessage& m) {
                         m.InfoResourceID = fileId;
                         m.SetSQLStmt1(u"CREATE TABLE X (A INTEGER)");
                         m.SetCommitFlag(1);
                     }),
              7316);
}

TEST_F(ResourceJobs, SampleDataJobAnswersTheFirstRowsWithTheirColumns) {
    ordersAndLines();
    const ZQSTRING id = source->getDIRId().toString();
    auto reply = ask(SQL_PIPE, [&](ZQKernelMessage& m) {
        m.SelectFlag = 1;
        m.InfoResourceID = id;
        m.DataResourceID = u"0000009999";  // both ids: the source's is used
        // Fewer than the three stored rows, so the requested number is what ends the sample; ORDER
        // BY id makes the result predictable.
        m.SetDataRowsRequested(2);
        m.SetSQLStmt1(ZQSTRING("SELECT id, item FROM " + scratch.catalogued("zqorders") + " ORDER BY id"));
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    EXPECT_EQ(reply->GetDataRowsReceived(), 2);
    ASSERT_EQ(reply->GetColAttrList().entries(), 2u);
    EXPECT_EQ(reply->GetColAttrList()[0].ColName.toAscii(), "id");
    EXPECT_EQ(reply->GetColAttrList()[1].ColName.toAscii(), "item");
    ASSERT_EQ(reply->GetResultSet().entries(), 2u);
    EXPECT_EQ(reply->GetResultSet()[1].StringList[1].toAscii(), "two");
    // Values travel as text, so the integer id 1 is compared as "1".
    EXPECT_EQ(reply->GetResultSet()[0].StringList[0].toAscii(), "1");
}

TEST_F(ResourceJobs, SampleDataJobRefusesARequestThatNamesNeitherSourceNorTable) {
    // The select flag alone says what to do but not on what: with neither a source id nor a table
    // id there is nothing to sample, and the answer is 7324.
    EXPECT_EQ(codeOf(SQL_PIPE, [](ZQKernelMessage& m) { m.SelectFlag = 1; }), 7324);
}

// A table of wide rows: the agent sends the rows that fit one message and
// says so; the reply carries those rows, their count and the warning flag.
TEST_F(ResourceJobs, SampleDataJobAnswersWhatFitsOneMessageWithTheWarningFlag) {
    const std::string wide = scratch.source("ZQWIDE");
    // 60 rows of 60000 characters make 3,600,000 characters of text, meant to be more than one
    // message holds. The recursive query counts i from 1 to 60. Each back end needs its own way to
    // build the long text: repeat() on PostgreSQL, and otherwise printf, where the precision
    // repeats the single character.
    ASSERT_EQ(scratch.run({"CREATE TABLE " + wide + " (ID INTEGER, TXT VARCHAR(70000))",
                           "INSERT INTO " + wide + " SELECT i, " +
                               (scratch.backend() == zqtest::Backend::PostgreSQL ? "repeat('x', 60000)"
                                                                                 : "printf('%.60000c', 'x')") +
                               " FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                               " SELECT i FROM n) numbers"}),
              "");
    const ZQSTRING id = source->getDIRId().toString();
    auto reply = ask(SQL_PIPE, [&](ZQKernelMessage& m) {
        m.SelectFlag = 1;
        m.InfoResourceID = id;
        // Far more than the 60 rows stored, so the size of the message and not the requested
        // number has to end the sample.
        m.SetDataRowsRequested(1000);
        m.SetSQLStmt1(ZQSTRING("SELECT ID, TXT FROM " + wide + " ORDER BY ID"));
    });
    ASSERT_TRUE(reply);
    ZQRC carried;
    (void)reply->GetRCFromReply(carried);
    // Cutting is not a failure: the code stays 0 and the warning alone tells the client that rows
    // are missing.
    EXPECT_EQ(carried.GetCode(), 0);
    EXPECT_EQ(carried.GetWarning(), 1) << "the rows were cut";
    const int rows = reply->GetDataRowsReceived();
    // Below 60 proves that rows were left out, above 10 that the message was reasonably filled.
    // The exact number is left open.
    EXPECT_GT(rows, 10);
    EXPECT_LT(rows, 60);
    EXPECT_EQ(reply->GetResultSet().entries(), static_cast<std::size_t>(rows));
    // The limit holds for the whole packed reply, with its column list and other fields, and not
    // just for the rows.
    EXPECT_LE(reply->PackedSize(), ZQBaseMessage::kMaxMessageBytes);
}

TEST_F(ResourceJobs, ViewFileJobRefusesWhatIsNoFlatFileAndDeletesTheCopysEditionRow) {
    // A request without a file id is refused with 7324, just like a sample that names nothing.
    EXPECT_EQ(codeOf(VIEW_FILE, [](ZQKernelMessage&) {}), 7324);
    // The id is valid, but it belongs to a table of the generic source, so the kind of the source
    // decides and the code is 7316.
    const ZQSTRING tableOfSource = fileOf(*source, "S.T");
    EXPECT_EQ(codeOf(VIEW_FILE, [&](ZQKernelMessage& m) { m.DataResourceID = tableOfSource; }), 7316);

    // A remote flat-file source, unlike the local one in FILES: its file has to be copied first,
    // and the copy is what needs an edition number.
    InformationResource* fetched = resource("FETCHED", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFREMOTE);
    const ZQSTRING remoteFile = fileOf(*fetched, "REMOTE.TXT");
    // Counted just before the request, so that the comparison afterwards covers this job alone.
    const long long before = editionRows();
    auto reply = ask(VIEW_FILE, [&](ZQKernelMessage& m) {
        m.DataResourceID = remoteFile;
        m.SetDataRowsRequested(5);
    });
    ASSERT_TRUE(reply);
    // The number stays in the reply although its row is deleted. The reply's code is not checked
    // here; the test is about the edition.
    EXPECT_NE(reply->GetBENumber(), 0u) << "the copy's edition number";
    // ask() has waited for the job's end, so the deletion is already done when the rows are
    // counted.
    EXPECT_EQ(editionRows(), before) << "the edition row went with the job";

}

// The same edition rule as for viewing a file, this time through SQL_PIPE. No source id is sent,
// so the job has to find the source through the file's id.
TEST_F(ResourceJobs, SampleDataJobOfAnFtpFileDrawsAnEditionAndDeletesItAfterwards) {
    InformationResource* fetched = resource("FETCHED", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFREMOTE);
    const ZQSTRING remoteFile = fileOf(*fetched, "REMOTE.TXT");
    const long long before = editionRows();
    auto reply = ask(SQL_PIPE, [&](ZQKernelMessage& m) {
        m.SelectFlag = 1;
        m.DataResourceID = remoteFile;
        // The placeholder stands where the name of the local copy belongs; withCopyName() builds
        // that name from the edition number.
        m.SetSQLStmt1(u"SELECT * FROM &FTPfileName");
    });
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->GetBENumber(), 0u) << "the copy's edition number";
    EXPECT_EQ(editionRows(), before) << "the edition row went with the job";
}

// The cases also fix the order of the checks. FILES with type 0 is wrong in two ways and answers
// 7325, so the create type is judged before the kind of source; with the valid type 2 the same
// source gives 7316. The types 0 and 4 lie just outside the allowed range at either end.
TEST_F(ResourceJobs, InstallTransformerJobRefusesCreateTypesOutsideOneToThree) {
    const struct {
        const char* resource;
        int createType;
        int code;
    } cases[] = {{"SOURCE", 0, 7325}, {"SOURCE", 4, 7325}, {"FILES", 2, 7316}, {"FILES", 0, 7325}, {"NONE", 2, 7017}};
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf(INSTALL_TRANSFORMER,
                         [&](ZQKernelMessage& m) {
                             m.InformationResource = ZQSTRING(c.resource);
                             m.TransformerCreateType = c.createType;
                         }),
                  c.code)
            << c.resource << " type " << c.createType;
    }
}

}  // namespace
