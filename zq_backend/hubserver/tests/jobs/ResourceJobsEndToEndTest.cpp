// The jobs on one source end to end: hubserver and hublogger as real
// processes on the test's control database (ServerHarness), our test agent
// started by the hub on a scratch database of the back end under test; a
// client imports tables, columns and keys, samples a table, runs DDL
// (committed and tried) and asks the database's release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ScratchAgentDatabases.h"
#include "ServerHarness.h"
#include "commandcodes.h"
#include "hubconsole.h"
#include "servertesting.h"

namespace {

// Fixture with two databases and two kinds of process. SetUp fills the scratch database with two
// tables, stores an agent site and the source SOURCE in the control database, and only then starts
// the hub. ask() carries one request to the hub and brings back its reply, while scratch looks at
// the scratch database directly to see what a job really left there.
class ResourceJobsEndToEnd : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
        orders = scratch.catalogued("zqorders");
        lines = scratch.catalogued("zqlines");
        // The order of the statements matters: the second table's foreign key refers to the first,
        // so that one has to exist already. An empty string from run() is the expected result.
        ASSERT_EQ(scratch.run({"CREATE TABLE " + orders + " (id INTEGER NOT NULL PRIMARY KEY, item VARCHAR(20))",
                               "CREATE TABLE " + lines + " (lid INTEGER NOT NULL PRIMARY KEY, oid INTEGER REFERENCES " +
                                   orders + " (id), qty INTEGER)",
                               "INSERT INTO " + orders + " VALUES (1, 'one'), (2, 'two'), (3, 'three')"}),
                  "");
        AgentSite stored;
        ASSERT_EQ(stored.setName("resources"), 0);
        ASSERT_EQ(stored.setSiteHostName(""), 0);
        ASSERT_EQ(stored.setModuleName(""), 0);
        ASSERT_EQ(stored.create(1), 0);
        // The site is read back by name into a second object, and that one is linked to the source
        // further down.
        AgentSite site;
        ASSERT_EQ(site.retrieve("resources"), 0);
        InformationResource ir;
        ASSERT_EQ(ir.setName("SOURCE"), 0);
        ASSERT_EQ(ir.setDbType(IR_DBTYPE_GENERIC), 0);
        ASSERT_EQ(ir.setSubdbType(IR_SDBTYPE_GENERIC), 0);
        ASSERT_EQ(ir.setDbName(scratch.dataSource()), 0);
        ASSERT_EQ(ir.setHostName("localhost"), 0);
        ASSERT_EQ(ir.setUserId(scratch.userId()), 0);
        ASSERT_EQ(ir.setPassword(scratch.password()), 0);
        ASSERT_EQ(ir.setCodePage(1208), 0);
        ASSERT_EQ(ir.create(1), 0);
        InformationResource read;
        ASSERT_EQ(read.retrieve(u"SOURCE"), 0);
        ASSERT_EQ(read.addAgentSite(&site), 0);
        sourceId = read.getDIRId().toString();
        // The hub is a process of its own and sees only committed rows, so the site and the source
        // must be committed before it starts.
        ASSERT_EQ(db.connection().commit(), 0);
        // A fatal assertion inside a helper leaves only the helper; this macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(servertest::startHubConsole(hub, db));
    }
    void TearDown() override {
        // Reverse of SetUp: the hub goes down before the base class takes its own part down.
        servertest::stopHubConsole(hub);
        ServerDatabase::TearDown();
    }
    // Sends one request with a reply wanted and waits for the answer. If none comes, the failure
    // is recorded with the hub's output and a default message is returned, so the calling test
    // goes on with its next checks.
    ZQKernelMessage ask(int command, const std::function<void(ZQKernelMessage&)>& fill) {
        EXPECT_EQ(db.connection().commit(), 0);
        EXPECT_EQ(hub->client().send(command, true, fill), 0);
        const std::optional<ZQKernelMessage> reply = hub->client().answer(60000);
        EXPECT_TRUE(reply.has_value()) << "no answer to command " << command << "\n" << hub->output();
        return reply.value_or(ZQKernelMessage());
    }
    static ZQTableNameData tableFilter(const std::string& schema, const std::string& name) {
        ZQTableNameData t;
        t.SetQualifier(ZQSTRING(schema));
        t.SetTableName(ZQSTRING(name));
        return t;
    }

    ScratchAgentDatabases scratch;
    std::string orders, lines;
    // The source's object id as text. The SQL_PIPE requests name the source by this id, the import
    // requests by its name.
    ZQSTRING sourceId;
    std::unique_ptr<ServerHarness> hub;
};

TEST_F(ResourceJobsEndToEnd, ImportJobsSampleDDLAndReleaseAnswerAClient) {
    const std::string schema = scratch.catalogueSchema();
    ZQKernelMessage reply = ask(IMPORT_TABLE_NAMES, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.TableList.append(tableFilter(schema, "zq%"));
        m.SetFilterFlag(1);
    });
    EXPECT_EQ(KernelClient::codeOf(reply), 0);
    std::set<std::string> names;
    for (const ZQTableNameData& t : reply.TableList) names.insert(t.GetTableName().toAscii());
    // A set is compared, so the order in which the agent lists the tables does not matter.
    EXPECT_EQ(names, (std::set<std::string>{"zqlines", "zqorders"}));

    reply = ask(IMPORT_COLUMNS, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.TableList.append(tableFilter(schema, "zqlines"));
    });
    EXPECT_EQ(KernelClient::codeOf(reply), 0);
    // The three columns are lid, oid and qty.
    EXPECT_EQ(reply.DataList.entries(), 3u);

    ZQPrimaryKeyData key;
    key.SetTableOwner(ZQSTRING(schema));
    key.SetTableName(u"zqlines");
    reply = ask(IMPORT_PRIMARY_KEY, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.PrimaryKeyList.append(key);
    });
    // Fatal on purpose: the next line reads element 0, which an empty list does not have.
    ASSERT_EQ(reply.PrimaryKeyList.entries(), 1u);
    EXPECT_EQ(reply.PrimaryKeyList[0].GetColumn_Name().toAscii(), "lid");

    ZQForeignKeyData foreignKey;
    foreignKey.SetFKTableOwner(ZQSTRING(schema));
    foreignKey.SetFKTableName(u"zqlines");
    reply = ask(IMPORT_FOREIGN_KEYS, [&](ZQKernelMessage& m) {
        m.InformationResource = u"SOURCE";
        m.ForeignKeyList.append(foreignKey);
    });
    ASSERT_EQ(reply.ForeignKeyList.entries(), 1u);
    // The request named only the table that holds the foreign key; the table it points to comes
    // from the answer.
    EXPECT_EQ(reply.ForeignKeyList[0].GetPKTable_Name().toAscii(), "zqorders");

    reply = ask(SQL_PIPE, [&](ZQKernelMessage& m) {
        // SQL_PIPE serves two jobs: with this flag it samples rows, and without it, as in ddl
        // below, it runs the statement as DDL.
        m.SelectFlag = 1;
        m.InfoResourceID = sourceId;
        m.SetDataRowsRequested(2);
        m.SetSQLStmt1(ZQSTRING("SELECT id, item FROM " + orders + " ORDER BY id"));
    });
    EXPECT_EQ(KernelClient::codeOf(reply), 0);
    // The table holds three rows and two were asked for. ORDER BY id makes them rows 1 and 2, so
    // the first row's second column is "one".
    EXPECT_EQ(reply.GetDataRowsReceived(), 2);
    ASSERT_EQ(reply.GetColAttrList().entries(), 2u);
    EXPECT_EQ(reply.GetColAttrList()[1].ColName.toAscii(), "item");
    ASSERT_EQ(reply.GetResultSet().entries(), 2u);
    EXPECT_EQ(reply.GetResultSet()[0].StringList[1].toAscii(), "one");

    const auto ddl = [&](const std::string& table, int commit) {
        return KernelClient::codeOf(ask(SQL_PIPE, [&](ZQKernelMessage& m) {
            m.InfoResourceID = sourceId;
            m.SetSQLStmt1(ZQSTRING("CREATE TABLE " + table + " (A INTEGER)"));
            m.SetCommitFlag(commit);
        }));
    };
    EXPECT_EQ(ddl(scratch.target("ZQTRIED"), 0), 0);
    // The count is read from the scratch database and not from the reply. -1 stands for a count
    // that could not be taken because the table is not there, 0 for a table that exists and is
    // empty.
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + scratch.target("ZQTRIED")), -1) << "rolled back";
    EXPECT_EQ(ddl(scratch.target("ZQMADE"), 1), 0);
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM " + scratch.target("ZQMADE")), 0) << "committed";

    reply = ask(GET_DB_INFO, [](ZQKernelMessage& m) { m.InformationResource = u"SOURCE"; });
    EXPECT_EQ(KernelClient::codeOf(reply), 0);
    EXPECT_FALSE(reply.GetDatabaseRelease().empty()) << "the version the agent reported";
}

}  // namespace
