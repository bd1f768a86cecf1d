// The test agent as a process, driven by hand with the runtime's message
// classes as the server will drive it: an edition moved between real
// databases of the back end under test, queryStatus and cancel during the
// row loop, requests that cannot be carried out, scripted faults, the
// shutdown, and a server that goes away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlext.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AgentServerSide.h"
#include "ScratchAgentDatabases.h"
#include "commandcodes.h"
#include "testagentcodes.h"

namespace {

// Runs the agent as a child process and plays its server: a test sends a request through the
// server side, waits for the reply on a queue, and then checks the reply, the agent's journal and
// the tables. The fixture fills a source and a target table before each test. A test sets its
// script or environment first, then starts the agent, connects, and sends its requests in the
// order the agent needs. The tables are read from the test's own process, so the results do not
// rest on the agent's word alone.
ZQAttributeData column(const char* name, int sqlType, int precision, int scale = 0) {
    ZQAttributeData c;
    c.ColumnName = ZQSTRING(name);
    c.SQLType = sqlType;
    c.CType = SQL_C_WCHAR;
    c.PrecDigits = precision;
    c.Scale = scale;
    c.IsNull = 1;
    return c;
}

// The order matters: it is that of the select list in selectEdition and of the markers in
// fetchAndInsert. The two requests carry the same description.
RWTValSlist<ZQAttributeData> itemColumns() {
    RWTValSlist<ZQAttributeData> columns;
    columns.append(column("id", SQL_INTEGER, 10));
    columns.append(column("name", SQL_VARCHAR, 40));
    columns.append(column("amount", SQL_DECIMAL, 12, 2));
    return columns;
}

// Fills in what the requests have in common. The 7 is also the edition that the inserts write and
// that the journal line of the fetch is checked for.
ZQAgentMessage request(int code) {
    ZQAgentMessage m;
    m.SetSubCommand(code);
    m.SetBVName(u"Items step");
    m.SetBENumber(7);
    return m;
}

// Starting the agent is left to each test, because a script or an environment variable has to be
// in place before the process begins.
class TestAgentRun : public testing::Test {
protected:
    void SetUp() override {
        // The source gets ids 1 to 1000 with values that follow from the id, so row 3 is 'item 3'
        // with 4.5 and a moved row can be checked without a second list. The target starts with
        // one row of edition 7, which a move replaces, and one of edition 6, which has to survive.
        // An empty text from run means success.
        ASSERT_EQ(db.run({"CREATE TABLE " + db.source("items") + " (id INTEGER, name VARCHAR(40), amount DECIMAL(12,2))",
                            "INSERT INTO " + db.source("items") +
                                " (id, name, amount) SELECT i, 'item ' || i, i * 1.5 FROM (WITH RECURSIVE n(i) AS "
                                "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i FROM n) numbers",
                            "CREATE TABLE " + db.target("items") +
                                " (id INTEGER, name VARCHAR(40), amount DECIMAL(12,2), edition INTEGER)",
                            "INSERT INTO " + db.target("items") + " VALUES (1, 'old', 1.00, 7), (2, 'kept', 2.00, 6)"}),
                  "");
    }
    void TearDown() override {
        // The pointer is null if a test failed before its start. A wait of 0 only asks whether the
        // process has ended; one that a failed test left running is terminated here.
        if (agent && !agent->WaitForEnd(0)) (void)agent->TerminateProcess();
    }

    ZQAgentMessage connect(int code) {
        ZQAgentMessage m = request(code);
        // References pick the fields of one side, so the code below serves both. Source and target
        // are tables in the same data source, and only the side differs.
        ZQSTRING& dsn = code == AGENT_CONNECT_TO_SOURCE ? m.SourceDBName : m.TargetDBName;
        ZQSTRING& connectString = code == AGENT_CONNECT_TO_SOURCE ? m.SourceDBConnectString : m.TargetDBConnectString;
        dsn = db.dataSource();
        connectString = "DSN=" + db.dataSource();
        (code == AGENT_CONNECT_TO_SOURCE ? m.SourceDBUserid : m.TargetDBUserid) = db.userId();
        (code == AGENT_CONNECT_TO_SOURCE ? m.SourceDBPassword : m.TargetDBPassword) = db.password();
        return server.exchange(m);
    }
    void connectBoth() {
        // The source comes first and then the target. A failure ends this helper but not the test
        // that called it.
        for (int code : {AGENT_CONNECT_TO_SOURCE, AGENT_CONNECT_TO_TARGET})
            ASSERT_EQ(connect(code).GetRC().GetCode(), 0) << connect(code).GetRC().GetSystemMessage().toAscii();
    }
    ZQAgentMessage statement(int code, const std::string& sql) {
        ZQAgentMessage m = request(code);
        m.SetSQLStmt1(ZQSTRING(sql));
        return m;
    }
    ZQAgentMessage selectEdition() {
        ZQAgentMessage m = request(AGENT_SELECT_EDITION);
        // This is an EXPECT because an ASSERT returns without a value, which a function that
        // returns a message cannot do.
        EXPECT_EQ(m.SetSelectEditionData(ZQSTRING("SELECT id, name, amount FROM " + db.source("items") + " ORDER BY id"),
                                         itemColumns()),
                  0);
        return m;
    }
    ZQAgentMessage fetchAndInsert(int commitRows) {
        ZQAgentMessage m = request(AGENT_FETCH_AND_INSERT);
        // Three markers take id, name and amount from the select, while the edition is a literal
        // in the statement and is not fetched.
        EXPECT_EQ(m.SetFetchAndInsertXData(ZQSTRING("INSERT INTO " + db.target("items") +
                                                    " (id, name, amount, edition) VALUES (?, ?, ?, 7)"),
                                           itemColumns(), 0, 0),
                  0);
        // With 100 the thousand rows are asked for in commits of 100. The cancel test passes 0 and
        // relies on a rollback that still undoes the whole insert.
        m.SetDataRowsRequested(commitRows);
        return m;
    }
    void shutDown() {
        ZQAgentMessage stop = request(AGENT_NONE);
        // The shutdown is told by the command and not by the subcommand, which is why the journal
        // lists it with code 0.
        stop.SetCommand(SHUTDOWN_AGENT);
        ASSERT_EQ(server.send(stop, 1), 0) << server.lastError();
        ZQAgentMessage answer;
        // The answer is read before the wait for the end: a shutdown has to be both answered and
        // carried out.
        EXPECT_TRUE(server.awaitAgentMessage(answer, server.queue)) << "the shutdown is not answered";
        EXPECT_TRUE(agent->WaitForEnd(AgentServerSide::kWaitMs)) << "the agent did not end after its shutdown";
    }
    long long targetRows(const std::string& where) {
        return db.number("SELECT COUNT(*) FROM " + db.target("items") + " WHERE " + where);
    }

    ScratchAgentDatabases db;
    AgentServerSide server;
    // Members are destroyed in reverse order, so the process object goes before the server side
    // and the databases that it works with.
    std::unique_ptr<ZQabsProcess> agent;
};

TEST_F(TestAgentRun, MovesAnEditionWithCommitsAndSaysHowManyRows) {
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    const ZQAgentMessage source = connect(AGENT_CONNECT_TO_SOURCE);
    ASSERT_EQ(source.GetRC().GetCode(), 0) << source.GetRC().GetSystemMessage().toAscii();
    EXPECT_FALSE(source.SourceDBVersion.empty());
    EXPECT_FALSE(source.SourceDBMSServerName.empty());
    EXPECT_EQ(source.DefaultDelimiter, ZQSTRING(u","));
    EXPECT_TRUE(source.SourceDBPassword.empty()) << "a reply carries no password back";
    ASSERT_EQ(connect(AGENT_CONNECT_TO_TARGET).GetRC().GetCode(), 0);

    // Without this delete the old row of edition 7 would stay and the count below would be 1001
    // instead of 1000.
    ZQAgentMessage remove = statement(AGENT_DELETE_EDITION, "DELETE FROM " + db.target("items") + " WHERE edition = 7");
    remove.EditionToDelete = 7;
    EXPECT_EQ(server.exchange(remove).GetRC().GetCode(), 0);
    // The select must be open before the fetch is sent, since the fetch takes its rows from it.
    EXPECT_EQ(server.exchange(selectEdition()).GetRC().GetCode(), 0);
    const ZQAgentMessage moved = server.exchange(fetchAndInsert(100));
    ASSERT_EQ(moved.GetRC().GetCode(), 0) << moved.GetRC().GetSystemMessage().toAscii();
    EXPECT_EQ(moved.BERowCountSoFar, 1000);
    // The shortest name, 'item 1', has 6 characters, so the names alone reach 6000 bytes and the
    // other columns come on top.
    EXPECT_GT(moved.BEByteCountSoFar, 1000 * 6);
    // The commit is sent before both disconnects, so the rows counted below were made permanent by
    // request.
    EXPECT_EQ(server.exchange(request(AGENT_COMMIT_WORK)).GetRC().GetCode(), 0);
    EXPECT_EQ(server.exchange(request(AGENT_DISCONNECT_FROM_SOURCE)).GetRC().GetCode(), 0);
    EXPECT_EQ(server.exchange(request(AGENT_DISCONNECT_FROM_TARGET)).GetRC().GetCode(), 0);

    EXPECT_EQ(targetRows("edition = 7"), 1000);
    EXPECT_EQ(targetRows("edition = 6"), 1);
    // The count alone would not notice swapped columns or cut values. Here each row is checked
    // against its own id, such as 'item 3' and 4.5 for id 3.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.target("items") +
                        " t WHERE edition = 7 AND name = 'item ' || id AND amount = id * 1.5"),
              1000);
    shutDown();

    std::vector<std::string> codes;
    for (const auto& line : server.journal("received")) codes.push_back(line.at("code"));
    // These are the requests in the order sent: both connects, delete, select, fetch, commit, both
    // disconnects and the shutdown.
    EXPECT_THAT(codes, testing::ElementsAre("3", "4", "9", "28", "15", "2", "13", "14", "0"));
    const auto start = server.journal("start");
    ASSERT_EQ(start.size(), 1u);
    // The port in the agent's start arguments is the one that the server's queue listens on.
    EXPECT_EQ(start[0].at("K"), std::to_string(server.queue.GetPort()));
    EXPECT_EQ(start[0].at("option"), "-D0");
    // Index 4 is the fifth request received, the fetch. A request added before it in this test
    // moves the index.
    const auto fetch = server.journal("received")[4];
    EXPECT_EQ(fetch.at("rowsrequested"), "100");
    EXPECT_EQ(fetch.at("output"), "3");
    EXPECT_EQ(fetch.at("edition"), "7");
    // The journal's clock must have moved on between the first request and the fetch.
    EXPECT_LT(std::stoll(server.journal("received")[0].at("mono")), std::stoll(fetch.at("mono")));
    EXPECT_FALSE(server.leaked(db.password()));
}

TEST_F(TestAgentRun, QueryStatusAnswersDuringTheRowLoopAndACancelLeavesTheTargetAsItWas) {
    // The script is written before the start. A pause of 20 ms a row stretches 1000 rows to about
    // 20 seconds, which leaves time to ask and to cancel inside the loop.
    server.script("15 rowdelay 20\n");
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    connectBoth();
    EXPECT_EQ(server.exchange(selectEdition()).GetRC().GetCode(), 0);
    ZQAgentMessage fetch = fetchAndInsert(0);
    // The fetch is sent without waiting, because an exchange would hold the test until the loop is
    // over.
    ASSERT_EQ(server.send(fetch, 1), 0) << server.lastError();

    ZQMessageQ asking;  // the query job's own queue
    // With a queue for the status replies alone, they cannot mix with the answer to the fetch,
    // which arrives at the server's queue.
    ASSERT_EQ(asking.Create(0, 16), 0);
    int rows = 0;
    // Asks until the first row is counted. The limit of 2000 tries ends the loop if no row ever
    // moves, and the check after it then fails with 0.
    for (int tries = 0; tries < 2000 && rows == 0; ++tries) {
        const ZQAgentMessage status = server.exchange(request(AGENT_QUERY_STATUS), &asking);
        ASSERT_EQ(status.GetRC().GetCode(), 0);
        rows = status.BERowCountSoFar;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 1000) << "the status came only after the loop";
    ZQAgentMessage cancel = request(AGENT_CANCEL);
    ASSERT_EQ(server.send(cancel, 0), 0) << server.lastError();
    ZQAgentMessage answer;
    ASSERT_TRUE(server.awaitAgentMessage(answer, server.queue)) << server.lastError();
    // The message awaited after the cancel is the late answer to the fetch, which carries the
    // cancelled code.
    EXPECT_EQ(answer.GetSubCommand(), AGENT_FETCH_AND_INSERT);
    EXPECT_EQ(answer.GetRC().GetCode(), agentcode::kCancelled);
    // Rows may still move between the last status and the cancel, so the final count can be higher
    // than the status but not lower.
    EXPECT_GE(answer.BERowCountSoFar, rows);
    EXPECT_LT(answer.BERowCountSoFar, 1000);
    EXPECT_EQ(server.exchange(request(AGENT_ROLLBACK_WORK)).GetRC().GetCode(), 0);
    // No delete was sent here, so the one row of edition 7 is the old one from the setup and none
    // of the moved rows remain.
    EXPECT_EQ(targetRows("edition = 7"), 1);
    EXPECT_EQ(targetRows("1 = 1"), 2);
    (void)asking.Destroy(1);
    shutDown();
}

// A step's generated select ends with the values its insert writes itself
// (here the edition): only the columns that the insert's markers take move.
TEST_F(TestAgentRun, TheSelectsColumnsPastTheLastMarkerAreNotMoved) {
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    connectBoth();
    ZQAgentMessage select = request(AGENT_SELECT_EDITION);
    // The select returns three columns, but the insert below has two markers. The third value, 8,
    // has no marker to go to.
    ASSERT_EQ(select.SetSelectEditionData(ZQSTRING("SELECT id, name, 8 FROM " + db.source("items")), itemColumns()), 0);
    EXPECT_EQ(server.exchange(select).GetRC().GetCode(), 0);
    ZQAgentMessage narrower = request(AGENT_FETCH_AND_INSERT);
    narrower.SetSQLStmt1(ZQSTRING("INSERT INTO " + db.target("items") + " (id, name, edition) VALUES (?, ?, 8)"));
    const ZQAgentMessage moved = server.exchange(narrower);
    ASSERT_EQ(moved.GetRC().GetCode(), 0) << moved.GetRC().GetSystemMessage().toAscii();
    EXPECT_EQ(moved.BERowCountSoFar, 1000);
    EXPECT_EQ(server.exchange(request(AGENT_COMMIT_WORK)).GetRC().GetCode(), 0);
    // An empty amount shows that the third value did not slip into the table. The edition 8 comes
    // from the literal in the insert.
    EXPECT_EQ(targetRows("edition = 8 AND amount IS NULL AND name = 'item ' || id"), 1000);
    shutDown();
}

TEST_F(TestAgentRun, ARequestThatCannotBeCarriedOutIsAnsweredWithAFailure) {
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    ZQAgentMessage command = request(AGENT_RUN_SYSTEM_COMMAND);
    // The command would create this file, so its absence proves that nothing was run.
    const std::filesystem::path ran = server.folder().path() / "ran";
    command.SystemCommand = ZQSTRING("touch " + ran.string());
    struct Case {
        ZQAgentMessage request;
        int code;
    };
    // These are sent before any connect. What needs a database is refused as not connected, what
    // only a script can answer as not scripted, and 60 as no known command.
    const Case cases[] = {
        {statement(AGENT_DELETE_EDITION, "DELETE FROM " + db.target("items")), agentcode::kNotConnected},
        {request(AGENT_COMMIT_WORK), agentcode::kNotConnected},
        {command, agentcode::kNotScripted},
        {request(AGENT_IMPORT_SAP_BO_NAMES), agentcode::kNotScripted},
        {request(AGENT_IMPORT_TABLE_NAMES), agentcode::kNotConnected},
        {request(60), agentcode::kUnknownCommand},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.exchange(c.request).GetRC().GetCode(), c.code) << c.request.GetSubCommand();
    EXPECT_FALSE(std::filesystem::exists(ran)) << "a system command was run";
    // Index 2 is the third case. The journal records the text of the command although the agent
    // refused it.
    EXPECT_EQ(server.journal("received")[2].at("system"), "touch " + ran.string());

    ZQAgentMessage refused = request(AGENT_CONNECT_TO_SOURCE);
    // No data source has this name, so the connect fails. The reply must give an SQL state but
    // must not repeat the password.
    refused.SourceDBConnectString = u"DSN=ZQNOSUCHSOURCE";
    refused.SourceDBPassword = u"Refused-Pw-3";
    const ZQAgentMessage noConnection = server.exchange(refused);
    EXPECT_EQ(noConnection.GetRC().GetCode(), agentcode::kConnectRefused);
    EXPECT_FALSE(noConnection.GetRC().GetSQLState().empty());
    EXPECT_EQ(noConnection.GetRC().GetSystemMessage().find(u"Refused-Pw-3"), ZQSTRING::npos);

    // The same agent still connects after a refused attempt and goes on serving.
    connectBoth();
    EXPECT_EQ(server.exchange(fetchAndInsert(0)).GetRC().GetCode(), agentcode::kNoOpenSelect);
    // The table exists already, so the database itself refuses the statement and its SQL state
    // must come back.
    const ZQAgentMessage bad = server.exchange(statement(AGENT_EXEC_DDL, "CREATE TABLE " + db.target("items") + " (x INTEGER)"));
    EXPECT_EQ(bad.GetRC().GetCode(), agentcode::kStatementFailed);
    EXPECT_FALSE(bad.GetRC().GetSQLState().empty());
    ZQAgentMessage wider = request(AGENT_FETCH_AND_INSERT);
    // The select has to be open first, or the next request would be answered with the missing
    // select and not with the mismatch: four markers against three columns.
    EXPECT_EQ(server.exchange(selectEdition()).GetRC().GetCode(), 0);
    wider.SetSQLStmt1(ZQSTRING("INSERT INTO " + db.target("items") + " (id, name, amount, edition) VALUES (?, ?, ?, ?)"));
    EXPECT_EQ(server.exchange(wider).GetRC().GetCode(), agentcode::kColumnsMismatch);
    EXPECT_EQ(server.exchange(request(AGENT_ROLLBACK_WORK)).GetRC().GetCode(), 0);
    // Both rows from the setup are still there, so the delete that came before the connect did not
    // run either.
    EXPECT_EQ(targetRows("1 = 1"), 2);
    EXPECT_FALSE(server.leaked(u"Refused-Pw-3"));
    EXPECT_FALSE(server.leaked(db.password()));
    shutDown();
}

TEST_F(TestAgentRun, TheReplicationQueriesRunAsSentOnTheSource) {
    const std::string registered = db.source("jqzsnap_register"), schemas = db.source("capschemas");
    // The register holds one ordinary row and one global row. The query asks for global_record
    // 'N', so exactly the ORDERS row may come back.
    ASSERT_EQ(db.run({"CREATE TABLE " + registered +
                          " (source_table VARCHAR(18), source_owner VARCHAR(18), source_view_qual INTEGER, "
                          "cd_table VARCHAR(18), cd_owner VARCHAR(18), before_img_prefix CHAR(1), arch_level CHAR(4), "
                          "global_record CHAR(1))",
                      "INSERT INTO " + registered + " VALUES ('ORDERS', 'SALES', 0, 'CDORDERS', 'CAP', 'X', '0201', "
                          "'N'), ('GLOBAL', 'SALES', 0, '', '', '', '0201', 'Y')",
                      "CREATE TABLE " + schemas + " (name VARCHAR(30))",
                      "INSERT INTO " + schemas + " VALUES ('JVB'), ('ASN2')"}),
              "");
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    ASSERT_EQ(connect(AGENT_CONNECT_TO_SOURCE).GetRC().GetCode(), 0);
    const std::string query = "SELECT source_table, source_owner, source_view_qual, cd_table, cd_owner, "
                              "before_img_prefix, arch_level FROM " + registered + " WHERE global_record = 'N'";
    // Both import codes must return the same register row, and the trace says which of them
    // failed.
    for (int code : {AGENT_IMPORT_JR_TABLE_NAMES, AGENT_IMPORT_TABLE_NAMES}) {
        SCOPED_TRACE(code);
        ZQAgentMessage asked = statement(code, query);
        asked.SetSQLStmt2(u"CAP");
        asked.SetFilterFlag(0x40000000 | 1);
        // A table that no catalogue holds: only the register answers.
        ZQTableNameData none;
        none.SetTableName(u"zqnosuchtable");
        asked.TableList.append(none);
        const ZQAgentMessage answer = server.exchange(asked);
        ASSERT_EQ(answer.GetRC().GetCode(), 0) << answer.GetRC().GetSystemMessage().toAscii();
        ASSERT_EQ(answer.JRTableList.entries(), 1u);
        const ZQJRTableNameData& r = answer.JRTableList.first();
        EXPECT_EQ(r.GetSourceTableName().toAscii(), "ORDERS");
        EXPECT_EQ(r.GetSourceTableSchema().toAscii(), "SALES");
        EXPECT_EQ(r.GetCDTableName().toAscii(), "CDORDERS");
        EXPECT_EQ(r.GetCDPrefixChar().toAscii(), "X");
        EXPECT_EQ(r.GetArchLevel().toAscii(), "0201");
        EXPECT_EQ(r.GetCaptureSchema().toAscii(), "CAP");
        // The database name is not among the columns of the query. It has to be the data source
        // that the agent is connected to.
        EXPECT_EQ(r.GetDatabaseName(), db.dataSource());
        if (code == AGENT_IMPORT_TABLE_NAMES) {
            EXPECT_TRUE(answer.TableList.isEmpty()) << "the filter matched no table";
        }
    }
    const ZQAgentMessage capture =
        server.exchange(statement(AGENT_IMPORT_CAPTURE_SCHEMAS, "SELECT name FROM " + schemas + " ORDER BY name"));
    ASSERT_EQ(capture.GetRC().GetCode(), 0);
    ASSERT_EQ(capture.CaptureSchemaList.entries(), 2u);
    EXPECT_EQ(capture.CaptureSchemaList[0].toAscii(), "ASN2");
    EXPECT_EQ(capture.CaptureSchemaList[1].toAscii(), "JVB");
    // A failing query is an error with an SQL state, not an empty list.
    const ZQAgentMessage refused =
        server.exchange(statement(AGENT_IMPORT_CAPTURE_SCHEMAS, "SELECT name FROM " + db.source("zqnosuchtable")));
    EXPECT_EQ(refused.GetRC().GetCode(), agentcode::kStatementFailed);
    EXPECT_FALSE(refused.GetRC().GetSQLState().empty());
    shutDown();
}

TEST_F(TestAgentRun, ScriptedFaultsAndCannedAnswers) {
    // Each code in the script is used by one request below. None of them needs a connection, so
    // the agent is started without one.
    server.script("25 reply rows=3 bytes=12 status=copied\n"
                  "5 error 15555 first second\n5 warning\n"
                  "10 first 14\n"
                  "31 asrequest\n"
                  "20 never\n");
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    // Without a script this request is refused as not scripted. The reply line turns it into a
    // success with the given rows and status.
    const ZQAgentMessage canned = server.exchange(request(AGENT_RUN_SYSTEM_COMMAND));
    EXPECT_EQ(canned.GetRC().GetCode(), 0);
    EXPECT_EQ(canned.BERowCountSoFar, 3);
    EXPECT_EQ(canned.StatusMsg, ZQSTRING(u"copied"));
    const ZQAgentMessage failed = server.exchange(request(AGENT_COPY_FILE));
    // The error line and the warning line for code 5 both apply, so a single reply carries the
    // number, its first token and the warning.
    EXPECT_EQ(failed.GetRC().GetCode(), 15555);
    EXPECT_EQ(failed.GetRC().GetWarning(), 1);
    EXPECT_EQ(failed.GetRC().token(0), ZQSTRING(u"first"));

    // A stray reply of another code comes first; then the reply itself.
    ZQAgentMessage deleteFile = request(AGENT_DELETE_FILE);
    // Two messages answer one request, so it is sent and both are read by hand, in the order in
    // which they arrive.
    ASSERT_EQ(server.send(deleteFile, 1), 0) << server.lastError();
    ZQAgentMessage first, second;
    ASSERT_TRUE(server.awaitAgentMessage(first, server.queue)) << server.lastError();
    ASSERT_TRUE(server.awaitAgentMessage(second, server.queue)) << server.lastError();
    EXPECT_EQ(first.GetSubCommand(), AGENT_DISCONNECT_FROM_TARGET);
    EXPECT_EQ(second.GetSubCommand(), AGENT_DELETE_FILE);

    ZQAgentMessage unmount = request(AGENT_UNMOUNT_DRIVE);
    ASSERT_EQ(server.send(unmount, 1), 0) << server.lastError();
    ZQAgentMessage marked;
    ASSERT_TRUE(server.awaitAgentMessage(marked, server.queue)) << server.lastError();
    EXPECT_EQ(marked.GetSubCommand(), AGENT_UNMOUNT_DRIVE);
    // The reply has the right code but is marked as a request, which is the fault that the script
    // asked for.
    EXPECT_EQ(marked.GetIsRequest(), 1);

    // No answer to the mount; the next request is answered as ever.
    ZQAgentMessage mount = request(AGENT_MOUNT_DRIVE);
    ASSERT_EQ(server.send(mount, 1), 0) << server.lastError();
    const ZQAgentMessage after = server.exchange(request(AGENT_RUN_SYSTEM_COMMAND));
    EXPECT_EQ(after.GetRC().GetCode(), 0);
    // The unanswered mount is known from the journal. It is read after the next reply, when the
    // agent has passed the mount.
    EXPECT_EQ(server.journal("unanswered").size(), 1u);
    shutDown();
}

TEST_F(TestAgentRun, AgentThatEndsBeforeAnsweringOrGivesUpAtItsStart) {
    server.script("9 exit\n");
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    ZQAgentMessage remove = request(AGENT_DELETE_EDITION);
    ASSERT_EQ(server.send(remove, 1), 0) << server.lastError();
    // The end of the process is all that shows the fault, so no reply is awaited.
    EXPECT_TRUE(agent->WaitForEnd(AgentServerSide::kWaitMs)) << "the agent did not end before answering";

    struct Case {
        const char* script;
        int command;
        int result;
    };
    // An agent can give up in two ways: with a startup notice that carries an error number, or
    // with a cancel whose code is 0. The command has to be checked too, since the code 0 alone
    // looks like success.
    const Case cases[] = {{"notice error 15022\n", STARTUP_AGENT, 15022}, {"notice cancel\n", CANCEL_BE, 0}};
    for (const Case& c : cases) {
        server.script(c.script);
        // The script is replaced before each start, and the notice is left for this test to read.
        auto failing = server.start(AgentServerSide::agentProgram(), server.startArguments());
        ZQKernelMessage notice;
        ASSERT_TRUE(server.awaitNotice(notice)) << server.lastError();
        EXPECT_EQ(notice.GetCommand(), c.command);
        EXPECT_EQ(notice.GetRC().GetCode(), c.result);
        EXPECT_TRUE(failing->WaitForEnd(AgentServerSide::kWaitMs)) << "an agent that gave up did not end";
    }
}

TEST_F(TestAgentRun, AServerThatIsGoneLeavesNothingOpen) {
    // The agent inherits the variable when it starts and checks for its server at this short
    // interval. It is removed after the start, so agents of later tests do not get it.
    setenv("ZQ_TESTAGENT_WATCH_MS", "300", 1);
    ASSERT_TRUE(server.startAgent(agent)) << server.lastError();
    unsetenv("ZQ_TESTAGENT_WATCH_MS");
    connectBoth();
    // The delete is answered but not committed, so a transaction is open when the server
    // disappears.
    EXPECT_EQ(server.exchange(statement(AGENT_DELETE_EDITION, "DELETE FROM " + db.target("items"))).GetRC().GetCode(), 0);
    (void)server.queue.Destroy(1);  // the server's queue is gone: its port refuses
    EXPECT_TRUE(agent->WaitForEnd(AgentServerSide::kWaitMs)) << "the agent outlived its server";
    // The uncommitted delete was rolled back: the rows are there and no lock holds the table.
    EXPECT_EQ(targetRows("1 = 1"), 2);
    // The count only reads. This delete writes to the table, which a lock left behind would
    // prevent.
    EXPECT_EQ(db.run({"DELETE FROM " + db.target("items") + " WHERE edition = 6"}), "");
}

}  // namespace
