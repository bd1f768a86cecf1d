#include "editionjobtesting.h"

#include <unistd.h>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "commandcodes.h"

#include "ZQDispatcher.h"
#include "ZQKernel.h"
#include "ZQLogStatistics.h"
#include "ZQRequest.h"
#include "boundedwait.h"
#include "editiontesting.h"
#include "jobmakers.h"
#include "loggermessage.h"

namespace jobtest {

void EditionJobDatabase::SetUp() {
    EditionStepDatabase::SetUp();
    if (HasFatalFailure()) return;
    loadSite = AgentPoolDatabase::site("population", "");
    ASSERT_EQ(load->setAgentSite(loadSite.get()), 0);
    ASSERT_EQ(load->setStatus(BusinessView::Test), 0);
    load->makeAtomic();
    ASSERT_EQ(load->update(), 0);
    ASSERT_EQ(ZQLogStatistics().AddBVInfo(u"LOAD", u"KVT UDB", u"SOURCE", u"KVT UDB", u"TARGET", 5, u"P1"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    load = reload("LOAD");
    requester = std::make_unique<KernelClient>(kernel->port());
    collect();
    logged.clear();
}

void EditionJobDatabase::TearDown() {
    EXPECT_TRUE(jobsEnded()) << "a job was still running";
    requester.reset();
    EditionStepDatabase::TearDown();
}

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

int EditionJobDatabase::newEdition(int status) {
    ZQRC rc;
    const DataResource* target = load->getTargetResource(rc);
    EXPECT_NE(target, nullptr);
    // Later editions are scheduled later: the retention keeps the newest.
    static long later = 0;
    const ZQBusinessEdition e = servertest::storeEdition(load.get(), {.status = status, .scheduledIn = ++later}, target);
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
    if (db.number("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + where) == 0) return -1;
    return db.number("SELECT status FROM " + ServerDatabase::table("edition") + where);
}

void EditionJobDatabase::setStatus(int edition, int status) {
    exec("UPDATE " + ServerDatabase::table("edition") + " SET status = " + std::to_string(status) +
         " WHERE editionNumber = " + std::to_string(edition));
}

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
    auto* reply = new ZQRequest(message, u"127.0.0.1");
    std::unique_ptr<ZQabsJob> job = makeJob(ZQAddress(0, "localhost", ""), message, reply);
    if (!job) {
        delete reply;
        return ZQRC(-1);
    }
    return ZQKernel::Instance()->StartJob(job);
}

std::optional<ZQKernelMessage> EditionJobDatabase::answer(unsigned millis) { return requester->answer(millis); }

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

void EndToEndDatabase::startServer(const char* scheduleMode) {
    // The server takes the kernel's port: the fixture's queue there goes.
    kernel.reset();
    // The rows that the fixture set in this process's memory go to the
    // table, where the server reads them.
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "AGENTMODULE"), 0);
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "AGENTSTARTSTOPTO"), 0);
    hub = std::make_unique<ServerHarness>(db.database());
    ASSERT_TRUE(hub->prepare());
    // The server's own host, so that its start writes no corrected host
    // row while the logger writes (on SQLite such a write can fail).
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ASSERT_EQ(hub->setText("RTK", "KERNELHOSTNAME", host), 0);
    ASSERT_EQ(hub->setText("RTK", "INITSCHEDULEMODE", scheduleMode), 0);
    ASSERT_EQ(hub->logger.startService(), 0) << hub->logFile("HUBLOGGER.LOG");
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_GT(serverPid = hub->startConsole(hub->consoleArguments()), 0);
    ASSERT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
}

void EndToEndDatabase::TearDown() {
    if (hub) {
        (void)hub->client().send(SHUTDOWN_KERNEL, false);
        int code = 0;
        EXPECT_EQ(hub->awaitConsoleEnd(code), 0) << hub->output();
        int status = 0;
        (void)hub->logger.stopService(status);
    }
    hub.reset();
    EditionJobDatabase::TearDown();
}

int EndToEndDatabase::ask(int command, int edition, std::optional<ZQKernelMessage>* answer, const char* stepName) {
    EXPECT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(hub->client().send(command, true,
                                 [&](ZQKernelMessage& m) {
                                     m.SetBVName(stepName);
                                     m.SetBENumber(static_cast<std::uint32_t>(edition));
                                 }),
              0);
    const auto reply = hub->client().answer(60000);
    if (answer) *answer = reply;
    return reply ? KernelClient::codeOf(*reply) : -1;
}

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
    for (const auto& row : hub->logger.rows("MsgType, ErrorRC1, ErrorZQMsg")) t += "\n" + row[0] + " " + row[1] + " " + row[2];
    return t;
}

}  // namespace jobtest
