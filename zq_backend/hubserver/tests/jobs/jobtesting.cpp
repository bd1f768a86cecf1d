/*
 * Lets a test supply the body of a job and run it inside a real kernel, with the logger and the
 * control database beside it. A script is stored under a step's name; when the kernel makes a
 * ScriptedJob for that step, the job takes the script and calls it from Validate and Run.
 * JobServer starts the logger before the kernel and stops them in the opposite order. The test and
 * the kernel's threads share one database connection, so commits go through commitUnderLock.
 */
#include "jobtesting.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "AgentServerSide.h"
#include "AgentSite.h"
#include "ComponentEnum.h"
#include "ControlWork.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "jobmakers.h"
#include "kerneltrace.h"

namespace jobtest {

namespace {

std::mutex scriptsMutex;
std::map<ZQSTRING, JobScript> scripts;

// Returns a copy, so the lock is not held while a script runs. A step without a script gets an
// empty one, and its job then returns a default ZQRC from both Validate and Run.
JobScript scriptOf(const ZQSTRING& step) {
    std::lock_guard lock(scriptsMutex);
    const auto found = scripts.find(step);
    return found == scripts.end() ? JobScript() : found->second;
}

}  // namespace

ScriptedJob::ScriptedJob(const ZQAddress& address, const ZQSTRING& step, int edition, ZQRequest* reply)
    : ZQabsJob(address, step, edition, reply), script_(scriptOf(step)) {}

// Must be called before the request is sent: a job takes its script when it is constructed, and a
// later change does not reach it.
void ScriptedJob::setScript(const ZQSTRING& step, JobScript script) {
    std::lock_guard lock(scriptsMutex);
    scripts[step] = std::move(script);
}

void ScriptedJob::clearScripts() {
    std::lock_guard lock(scriptsMutex);
    scripts.clear();
}

ZQRC ScriptedJob::Validate() { return script_.validate ? script_.validate(*this) : ZQRC(); }

ZQRC ScriptedJob::Run() { return script_.run ? script_.run(*this) : ZQRC(); }

void JobServer::SetUp() {
    ServerDatabase::SetUp();
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    servertest::resetServerState();
    // Polls every second, a halted poll pauses briefly, and an agent whose
    // server went checks within a second: a dead agent is found in seconds.
    setenv("ZQ_AGENT_POLL_INTERVAL", "1", 1);
    // Set before the logger and the kernel start, because a child process gets the environment of
    // the moment it is started.
    setenv("ZQS_POLL_HALT_PAUSE", "20", 1);
    setenv("ZQ_TESTAGENT_WATCH_MS", "1000", 1);
    logger = std::make_unique<LoggerHarness>(db.database());
    ASSERT_TRUE(logger->prepare());
    ASSERT_EQ(logger->startService(), 0) << logger->logFile("HUBLOGGER.LOG");
    kernel = std::make_unique<RunningKernel>(folder, logger->port, kRangeSize);
    kernel->configureStart();
    RunningKernel::configure("AGENTMODULE", AgentServerSide::agentProgram());
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ASSERT_EQ(configuration->setValueInt(COMP_RTK, "AGENTSTARTSTOPTO", 30000, ""), 0);
    ASSERT_EQ(configuration->setValueInt(COMP_AGENT, "TRACELVL", 0, "D"), 0);
    // Registered before the kernel starts, so that the command already has its maker when the
    // first request arrives.
    maker_ = std::make_unique<servertest::ScopedJobMaker>(JobRow{.command = ScriptedJob::kCommand},
                                                          jobClassMaker<ScriptedJob, ScriptedJob::kCommand>());
    ASSERT_TRUE(kernel->start());
    settle();
}

void JobServer::settle() {
    (void)logRows("MsgType");
    EXPECT_EQ(commitUnderLock(), 0);
}

ZQRC JobServer::commitUnderLock() {
    // The kernel's threads use the connection too, each under the lock.
    ControlWork lock(ControlWork::LockOnly);
    ZQRC rc = lock.start();
    if (rc == 0) rc = db.connection().commit();
    const ZQRC released = lock.commit();
    // The lock is released even if the commit failed, and the earlier error wins over that of the
    // release.
    return rc != 0 ? rc : released;
}

void JobServer::TearDown() {
    // The kernel goes first, while the job maker, the scripts and the logger that its threads may
    // still use are there.
    kernel.reset();
    maker_.reset();
    ScriptedJob::clearScripts();
    servertest::resetServerState();
    logger.reset();
    for (const char* name : {"ZQ_AGENT_POLL_INTERVAL", "ZQS_POLL_HALT_PAUSE", "ZQ_TESTAGENT_WATCH_MS"}) unsetenv(name);
    ServerDatabase::TearDown();
}

ZQRC JobServer::request(const ZQSTRING& step, int edition, bool replyNeeded) {
    // What the test wrote is the job's to read, and holds no lock that the
    // logger's writes would wait for.
    if (ZQRC rc = commitUnderLock(); rc != 0) return rc;
    return kernel->client().send(ScriptedJob::kCommand, replyNeeded, [&](ZQKernelMessage& m) {
        m.SetBVName(step);
        m.SetBENumber(static_cast<std::uint32_t>(edition));
    });
}

std::optional<ZQKernelMessage> JobServer::answer(unsigned millis) { return kernel->client().answer(millis); }

// Returns the code in the reply, or -1 if the request could not be sent or no answer came. It also
// waits for the job to end, since the reply alone does not show that.
int JobServer::runJob(const ZQSTRING& step, std::function<ZQRC(ScriptedJob&)> run, int edition) {
    ScriptedJob::setScript(step, {.run = std::move(run)});
    if (request(step, edition) != 0) return -1;
    const std::optional<ZQKernelMessage> reply = answer();
    EXPECT_TRUE(jobsEnded()) << "the job of " << step.toAscii() << " did not end";
    return reply ? KernelClient::codeOf(*reply) : -1;
}

bool JobServer::jobsEnded() {
    return zqtest::eventually([] { return ZQKernel::Instance()->RunningJobs() == 0; });
}

std::vector<std::vector<std::string>> JobServer::logRows(const std::string& columns) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(logger->settledRows(columns, rows)) << "the marker message did not reach the log table";
    return rows;
}

std::vector<int> JobServer::loggedErrors() {
    std::vector<int> codes;
    // Keeps the rows whose type begins with "RuntimeError"; find() == 0 leaves out those that have
    // it further on.
    for (const auto& row : logRows("MsgType, ErrorRC1"))
        if (row[0].find("RuntimeError") == 0) codes.push_back(std::atoi(row[1].c_str()));
    return codes;
}

}  // namespace jobtest
