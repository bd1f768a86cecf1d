/*
 * Drives edition jobs for tests at two levels: inside the test process through ZQKernel, and
 * through a separately running server with its logger. The in-process path builds a request, turns
 * it into a job, starts it and reads the reply from the requester's queue. The end-to-end path
 * gives up the in-process kernel, starts the server and sends the same commands through the hub's
 * client. Both paths share the control database connection, so writes are committed before a job
 * or another process has to see them. The later fixtures build chained and wide steps on top of
 * this, and the server is started only after those rows are stored.
 */
#include "editionjobtesting.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"

#include "ZQDispatcher.h"
#include "ZQKernel.h"
#include "ZQLogStatistics.h"
#include "ZQRequest.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editiontesting.h"
#include "hubconsole.h"
#include "jobmakers.h"
#include "loggermessage.h"

namespace jobtest {

void EditionJobDatabase::SetUp() {
    EditionStepDatabase::SetUp();
    // An ASSERT in the base SetUp returns only from that function, so its failure has to be
    // checked here before load is used.
    if (HasFatalFailure()) return;
    loadSite = AgentPoolDatabase::site("population", "");
    ASSERT_EQ(load->setAgentSite(loadSite.get()), 0);
    ASSERT_EQ(load->setStatus(BusinessView::Test), 0);
    load->makeAtomic();
    ASSERT_EQ(load->update(), 0);
    ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"LOAD", u"KVT Family", u"SOURCE", u"KVT Family", u"TARGET", 5, u"P1"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // Continues with an object read back from the committed rows, so that the jobs and the test
    // start from the same stored state.
    load = reload("LOAD");
    requester = std::make_unique<KernelClient>(kernel->port());
    collect();
    logged.clear();
}

// Waits for the jobs first, because a running job may still answer to the requester's queue or use
// what the base fixture takes down. The check is an EXPECT, so the clean-up goes on even when a
// job hangs.
void EditionJobDatabase::TearDown() {
    EXPECT_TRUE(jobsEnded()) << "a job was still running";
    requester.reset();
    EditionStepDatabase::TearDown();
}

// Stores the step and its target separately, then replaces load with a fresh copy. A pointer to
// the earlier step object that was taken before the call must not be used afterwards.
void EditionJobDatabase::shapeStep(int bvType, int maxEditions, long commitRowCount) {
    // On a transaction of its own: one that read before another process
    // wrote could not write on SQLite.
    ASSERT_EQ(db.connection().commit(), 0);
    load->setBVType(static_cast<std::uint32_t>(bvType));
    ASSERT_EQ(load->setCommitRowCount(commitRowCount), 0);
    ASSERT_EQ(load->update(), 0);
    ZQRC rc;
    DataResource* target = load->getTargetResource(rc);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->setMaxEditions(maxEditions), 0);
    target->makePersistent();
    ASSERT_EQ(target->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    load = reload("LOAD");
}

// Without scheduledIn the offset comes from a counter that lives as long as the process: the first
// such call schedules 1 second ahead, the next 2, and it does not restart between tests. A given
// scheduledIn leaves the counter alone, so mixing both forms can put a later edition before an
// earlier one.
int EditionJobDatabase::newEdition(int status, std::optional<long> scheduledIn) {
    ZQRC rc;
    const DataResource* target = load->getTargetResource(rc);
    EXPECT_NE(target, nullptr);
    // Later editions are scheduled later: the retention keeps the newest.
    static long later = 0;
    const ZQBusinessEdition e = servertest::storeEdition(load.get(), {.status = status, .scheduledIn = scheduledIn ? *scheduledIn : ++later}, target);
    EXPECT_EQ(db.connection().commit(), 0);
    // As the edition record names them: source and target by database name,
    // here one scratch database.
    const std::string dbName = scratch.dataSource().toAscii();
    exec("UPDATE " + ServerDatabase::table("edition") + " SET sourceirname = '" + dbName + "', targetirname = '" +
         dbName + "' WHERE editionNumber = " + std::to_string(e.getEditionNumber()));
    return e.getEditionNumber();
}

long long EditionJobDatabase::statusOf(int edition) {
    const std::string where = " WHERE editionNumber = " + std::to_string(edition);
    // The count comes first so that a missing row gives -1 instead of depending on what an empty
    // status query returns.
    if (number("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + where) == 0) return -1;
    return number("SELECT status FROM " + ServerDatabase::table("edition") + where);
}

void EditionJobDatabase::setStatus(int edition, int status) {
    exec("UPDATE " + ServerDatabase::table("edition") + " SET status = " + std::to_string(status) +
         " WHERE editionNumber = " + std::to_string(edition));
}

// The reply address is the requester's port and the destination is the in-process kernel's port,
// so both must exist. After startServer() the kernel is gone and send() or ask() takes the place
// of this method. fill runs last and can therefore override the fields set here.
ZQKernelMessage EditionJobDatabase::request(int command, int edition, const char* stepName,
                                            const std::function<void(ZQKernelMessage&)>& fill) {
    ZQKernelMessage m;
    EXPECT_EQ(m.SetRouting(ZQCharUnicode, 0, requester->port(), "127.0.0.1", kernel->port(), 1), 0);
    m.SetCommand(command);
    m.SetBVName(stepName);
    m.SetBENumber(static_cast<std::uint32_t>(edition));
    if (fill) fill(m);
    return m;
}

ZQRC EditionJobDatabase::start(const ZQKernelMessage& message) {
    // What the test wrote is the job's to read.
    if (ZQRC rc = db.connection().commit(); rc != 0) return rc;
    // makeJob receives the reply as a plain pointer. It is deleted here only when no job was made;
    // once there is a job, this method does not free it.
    auto* reply = new ZQRequest(message, u"127.0.0.1");
    std::unique_ptr<ZQabsJob> job = makeJob(ZQAddress(0, "localhost", ""), message, reply);
    if (!job) {
        delete reply;
        return ZQRC(-1);
    }
    return ZQKernel::Instance()->StartJob(job);
}

std::optional<ZQKernelMessage> EditionJobDatabase::answer(unsigned millis) { return requester->answer(millis); }

// A refused start returns its code at once without waiting for an answer. The answer may arrive
// while the job is still winding up, so the end is awaited as well before the caller looks at the
// results. A result of -1 can mean that no job was made or that no answer came.
int EditionJobDatabase::run(int command, int edition, const char* stepName) {
    const ZQRC started = start(request(command, edition, stepName));
    if (started != 0) return started.GetCode();
    const std::optional<ZQKernelMessage> reply = answer();
    EXPECT_TRUE(jobsEnded()) << "the job of edition " << edition << " did not end";
    return reply ? KernelClient::codeOf(*reply) : -1;
}

bool EditionJobDatabase::jobsEnded() {
    return zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job");
}

std::vector<int> EditionJobDatabase::warningCodes() {
    std::vector<int> codes;
    for (const ZQLogMessage& m : ofKind(kLogWarning)) codes.push_back(m.GetRC().GetCode());
    return codes;
}

// The order matters: the port is released, the configuration rows are stored, and only then does
// the server start and read them. A failed ASSERT inside startHubConsole does not leave the
// calling test, so a caller that goes on should check HasFatalFailure().
void EndToEndDatabase::startServer(const char* scheduleMode) {
    // The server takes the kernel's port: the fixture's queue there goes.
    kernel.reset();
    // The rows that the fixture set in this process's memory go to the
    // table, where the server reads them.
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "AGENTMODULE"), 0);
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "AGENTSTARTSTOPTO"), 0);
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "DAEMONSERVICENAME"), 0);
    servertest::startHubConsole(hub, db, {.queuePorts = queuePorts, .rows = {{"INITSCHEDULEMODE", scheduleMode}}},
                                &serverPid);
}

void EndToEndDatabase::stopServer() { servertest::stopHubConsole(hub); }

// The server stops before the base clean-up, while the database it works on is still there. The
// base's wait for jobs covers only this process's kernel, not jobs in the server.
void EndToEndDatabase::TearDown() {
    stopServer();
    EditionJobDatabase::TearDown();
}

// Returns whether the sending worked, not the command's outcome; the answer has to be fetched from
// the hub's client, as ask() does.
ZQRC EndToEndDatabase::send(int command, int edition, const char* stepName) {
    EXPECT_EQ(db.connection().commit(), 0);
    return hub->client().send(command, true, [&](ZQKernelMessage& m) {
        m.SetBVName(stepName);
        m.SetBENumber(static_cast<std::uint32_t>(edition));
    });
}

int EndToEndDatabase::ask(int command, int edition, std::optional<ZQKernelMessage>* answer, const char* stepName) {
    EXPECT_EQ(send(command, edition, stepName), 0);
    const auto reply = hub->client().answer(60000);
    // Assigned even when no reply came, so a value left from an earlier call is cleared.
    if (answer) *answer = reply;
    return reply ? KernelClient::codeOf(*reply) : -1;
}

// The first commit ends any transaction whose view predates the server's writes; the second ends
// the read, so that it does not stay open while the server writes.
long long EndToEndDatabase::fresh(const std::string& sql) {
    EXPECT_EQ(db.connection().commit(), 0);
    const long long n = db.number(sql);
    EXPECT_EQ(db.connection().commit(), 0);
    return n;
}

std::vector<std::string> EndToEndDatabase::logged(int edition) {
    std::vector<std::string> kinds;
    for (const auto& row : hub->logger.rows("MsgType, MsgBENumber"))
        if (row[1] == std::to_string(edition)) kinds.push_back(row[0]);
    return kinds;
}

std::string EndToEndDatabase::dump() {
    std::string t;
    for (const int n : hub->loggedNumbers()) t += std::to_string(n) + " ";
    t += "\nAGENTMODULE rows: " +
         std::to_string(fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("configuration") + " WHERE name = 'AGENTMODULE'"));
    for (const auto& row : hub->logger.rows("MsgType, ErrorRC1, ErrorZQMsg")) t += "\n" + row[0] + " " + row[1] + " " + row[2];
    return t;
}

// Walks the numeric entries of /proc and keeps a process when both its program's file name and its
// environment match. A process can end during the walk; its files then cannot be read or are
// empty, and it is passed over.
std::vector<pid_t> EndToEndDatabase::agentPids() const {
    // The agent's environment names the journal of this test's agent side;
    // our daemon's names it too, so the program is told by its file name.
    const std::string mine = std::string("ZQ_TESTAGENT_JOURNAL=") + server->folder().path().string();
    const std::filesystem::path agent = std::filesystem::path(AgentServerSide::agentProgram()).filename();
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
        std::string program;
        // The arguments in cmdline are separated by NUL bytes, so reading up to the first one
        // gives the program alone.
        if (!std::getline(cmdline, program, '\0') || std::filesystem::path(program).filename() != agent) continue;
        std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (all.find(mine) != std::string::npos) pids.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    closedir(proc);
    return pids;
}

// Builds the steps from the source upwards, since A needs the output id that chained("B") and
// chained("C") leave in outputs. The local step objects end with this function; the stored rows
// and the entries in outputs and tables remain.
void DiamondDatabase::SetUp() {
    EndToEndDatabase::SetUp();
    if (HasFatalFailure()) return;
    shapeStep(2, 2);
    ZQRC rc;
    DataResource* items = load->getTargetResource(rc);
    ASSERT_NE(items, nullptr);
    // Undoes the persistence that shapeStep() has just given to the target; the other settings
    // made there stay.
    items->makeTransient();
    ASSERT_EQ(items->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    const std::string itemsTable = scratch.target("ITEMS"), itemsId = idOf(*items);
    std::unique_ptr<BusinessView> b = chained("B", itemsTable, itemsId, false);
    std::unique_ptr<BusinessView> c = chained("C", itemsTable, itemsId, false);
    std::unique_ptr<BusinessView> a = chained("A", scratch.target("B_T"), outputs["B"], true);
    relate("BV_TO_Input_DR", idOf(*a), outputs["C"]);  // A reads C's table too
    // Writes the status straight to the rows, after the last update() of a step object. The load
    // object in memory keeps the status it was read with, so calling update() on it later could
    // put that one back.
    exec("UPDATE " + ServerDatabase::table("businessview") +
         " SET status = 'Production' WHERE name IN ('A', 'B', 'C', 'LOAD')");
    ASSERT_EQ(db.connection().commit(), 0);
}

// Creates the output table, describes it, links the step to its input and output, and then
// generates the SELECT from the stored description. The input's columns must already be in ids
// under names such as from + ".ID", so the step that fills from is made first.
std::unique_ptr<BusinessView> EndToEndDatabase::chained(const char* name, const std::string& from,
                                                        const std::string& fromId, bool keepsEditions) {
    const std::string to = scratch.target(std::string(name) + "_T");
    EXPECT_EQ(scratch.run({"CREATE TABLE " + to + " (ID INTEGER, NAME VARCHAR(40), EDNO INTEGER)"}), "");
    auto output = table(*targetIR, to,
                        {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40},
                         {.name = "EDNO", .isEditionCol = 1}});
    if (keepsEditions) {
        output->makePersistent();
        EXPECT_EQ(output->setMaxEditions(2), 0);
    } else {
        output->makeTransient();
    }
    EXPECT_EQ(output->update(0), 0);
    outputs[name] = idOf(*output);
    auto made = step(name);
    relate("BV_TO_Input_DR", idOf(*made), fromId);
    writes(*made, *output);
    // Only ID and NAME are mapped; EDNO has no source column and is marked as the edition column
    // instead.
    map(*made, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
    map(*made, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
    // The relations and maps were written through made, so the step is read again before the
    // statement is generated from them.
    auto stored = reload(name);
    EXPECT_EQ(stored->setAgentSite(loadSite.get()), 0);
    EXPECT_EQ(stored->setCommitRowCount(100), 0);
    stored->makeAtomic();
    // The FROM part is set before genAutoSelectStmt() runs, and the generated text is then stored
    // with the step.
    stored->setFromPartOfSelect(ZQSTRING(" FROM " + from));
    ZQRC rc;
    const ZQSTRING select = stored->genAutoSelectStmt(rc);
    EXPECT_EQ(rc, 0) << rc.GetComment().toAscii();
    stored->setSelectStmt(select);
    EXPECT_EQ(stored->update(), 0);
    EXPECT_EQ(db.connection().commit(), 0);
    // Keeps the table object alive for the rest of the test; output is empty from here on.
    tables.push_back(std::move(output));
    return reload(name);
}

long long DiamondDatabase::rowsIn(const char* table, const std::string& where) {
    return scratch.number("SELECT COUNT(*) FROM " + scratch.target(table) + " WHERE " + where);
}

// Creates and fills the source table, then describes both sides from one column list, so that they
// differ only by EDNO at the end of the output. A failed ASSERT leaves the step half made, and the
// test should check for it before starting the server.
void WideStepDatabase::wideStep(long rows, long commitEvery) {
    const std::string from = scratch.source("WIDE"), to = scratch.target("WIDE_T");
    const std::string columns = "ID INTEGER, QTY SMALLINT, AMOUNT DECIMAL(11,2), NOTE VARCHAR(60), DAY DATE, AT TIME";
    ASSERT_EQ(scratch.run({"CREATE TABLE " + from + " (" + columns + ")",
                           "INSERT INTO " + from + " (" + kWideColumns + ") " + sourceRows(rows),
                           "CREATE TABLE " + to + " (" + columns + ", EDNO INTEGER)"}),
              "");
    const std::vector<commandtest::ColumnSpec> specs{{.name = "ID"},
                                                     {.name = "QTY", .type = "SMALLINT"},
                                                     {.name = "AMOUNT", .type = "DECIMAL", .precision = 11, .scale = 2},
                                                     {.name = "NOTE", .type = "VARCHAR", .precision = 60},
                                                     {.name = "DAY", .type = "DATE"},
                                                     {.name = "AT", .type = "TIME"}};
    auto input = table(*sourceIR, from, specs);
    std::vector<commandtest::ColumnSpec> outputSpecs = specs;
    outputSpecs.push_back({.name = "EDNO", .isEditionCol = 1});
    auto output = table(*targetIR, to, outputSpecs);
    output->makePersistent();
    ASSERT_EQ(output->setMaxEditions(2), 0);
    ASSERT_EQ(output->update(0), 0);
    auto made = step("WIDE");
    reads(*made, *input);
    writes(*made, *output);
    // Runs over the source columns only, so the maps are numbered 1 to 6 and EDNO stays unmapped.
    for (std::size_t i = 0; i < specs.size(); ++i)
        map(*made, Map::AttributeMap, static_cast<int>(i + 1), "", ids[from + "." + specs[i].name],
            ids[to + "." + specs[i].name]);
    auto stored = reload("WIDE");
    ASSERT_EQ(stored->setAgentSite(loadSite.get()), 0);
    ASSERT_EQ(stored->setCommitRowCount(commitEvery), 0);
    stored->makeAtomic();
    stored->setFromPartOfSelect(ZQSTRING(" FROM " + from));
    ZQRC rc;
    const ZQSTRING select = stored->genAutoSelectStmt(rc);
    ASSERT_EQ(rc, 0) << rc.GetComment().toAscii();
    stored->setSelectStmt(select);
    ASSERT_EQ(stored->update(), 0);
    exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name = 'WIDE'");
    ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"WIDE", u"KVT Family", u"SOURCE", u"KVT Family", u"TARGET", 5, u"P1"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    tables.push_back(std::move(input));
    tables.push_back(std::move(output));
}

// Derives each value from the row number, so the data is the same in every run. Row 1 gives QTY
// -14999, AMOUNT -39999.99, day 2000-01-02 and time 00:00:01. NULLs follow different divisors: row
// 7 has no NOTE, row 13 no QTY, row 77 neither NOTE nor DAY. QTY stays within -15000 to 14999,
// which fits SMALLINT. The expressions must keep the order of kWideColumns. The recursion begins
// with 1 unconditionally, so even rows = 0 yields one row.
std::string WideStepDatabase::sourceRows(long rows) const {
    const bool sqlite = scratch.backend() == zqtest::Backend::SQLite;
    const std::string day = sqlite ? "date('2000-01-01', '+' || (i % 3650) || ' days')"
                                   : "DATE '2000-01-01' + CAST(i % 3650 AS INTEGER)";
    const std::string at =
        sqlite ? "time(i % 86400, 'unixepoch')" : "TIME '00:00:00' + (i % 86400) * INTERVAL '1 second'";
    return "SELECT i, CASE WHEN i % 13 = 0 THEN NULL ELSE i % 30000 - 15000 END, "
           "CASE WHEN i % 17 = 0 THEN NULL ELSE (i % 9000000) / 100.0 - 40000 END, "
           "CASE WHEN i % 7 = 0 THEN NULL ELSE 'note ' || i || ', \"quoted\" ''x'' caf\xc3\xa9' END, "
           "CASE WHEN i % 11 = 0 THEN NULL ELSE " + day + " END, "
           "CASE WHEN i % 19 = 0 THEN NULL ELSE " + at + " END "
           "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) + ") SELECT i FROM n) numbers";
}

// The edition number is taken from whatever reply came, even one with an error code; that code
// shows up as a failed expectation.
int WideStepDatabase::populate() {
    std::optional<ZQKernelMessage> reply;
    EXPECT_EQ(ask(POPULATE_BV, 0, &reply, "WIDE"), 0) << dump();
    return reply ? static_cast<int>(reply->GetBENumber()) : -1;
}

// EXCEPT works one way and drops duplicates. Two sides hold the same set of rows only when the
// call gives 0 in both directions, and a row loaded twice does not show; compare the counts for
// that.
long long WideStepDatabase::missing(const std::string& from, const std::string& fromWhere, const std::string& other,
                                    const std::string& otherWhere) {
    return scratch.number("SELECT COUNT(*) FROM (SELECT " + std::string(kWideColumns) + " FROM " + from + " WHERE " +
                          fromWhere + " EXCEPT SELECT " + kWideColumns + " FROM " + other + " WHERE " + otherWhere +
                          ") d");
}

// COALESCE counts a NULL as 0; without it one NULL would make the whole row's sum NULL and drop
// the row from the total. An ID of 12, for example, adds 2 characters and so 4 bytes.
long long WideStepDatabase::sourceBytes() {
    std::string sum;
    for (const char* c : {"ID", "QTY", "AMOUNT", "NOTE", "DAY", "AT"})
        sum += std::string(sum.empty() ? "" : " + ") + "COALESCE(LENGTH(CAST(" + c + " AS VARCHAR(100))), 0)";
    return 2 * scratch.number("SELECT SUM(" + sum + ") FROM " + scratch.source("WIDE"));
}

long long WideStepDatabase::statistics(const char* column) {
    return fresh(std::string("SELECT ") + column + " FROM " + ServerDatabase::table("statistics") +
                 " WHERE BVName = 'WIDE'");
}

}  // namespace jobtest
