#include "agentpooltesting.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ComponentEnum.h"
#include "ZQAgentMessage.h"
#include "ZQConfiguration.h"
#include "ZQLocalAgent.h"
#include "ZQRemoteAgent.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "loopbackports.h"

namespace agenttest {

namespace {

void setInt(const char* name, int value, ComponentEnum component = COMP_RTK, const char* shortName = "") {
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(component, name, value, shortName), 0) << name;
}

void setText(const char* name, const std::string& value) {
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, name, ZQSTRING(value), ""), 0) << name;
}

}  // namespace

bool gone(int processId) { return processId > 0 && kill(processId, 0) != 0 && errno == ESRCH; }

void AgentPoolDatabase::SetUp() {
    ReportingDatabase::SetUp();
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    servertest::resetServerState();
    setenv("ZQ_AGENT_POLL_INTERVAL", "1", 1);
    setenv("ZQS_POLL_HALT_PAUSE", "20", 1);
    setenv("ZQ_TESTAGENT_WATCH_MS", "1000", 1);
    kernel = std::make_unique<KernelPort>(logger->folder(), logger->port());
    server = std::make_unique<AgentServerSide>();
    daemonPort = zqtest::freePort();
    const std::string services = "zqkernel " + std::to_string(kernel->port()) + "/tcp\nzqlogger " +
                                 std::to_string(logger->port()) + "/tcp\nzqd " + std::to_string(daemonPort) +
                                 "/tcp\n";
    setenv("ZQS_SERVICES", server->folder().write("services", services).c_str(), 1);
    setInt("AGENTSTARTSTOPTO", kTimeoutMs);
    setText("AGENTMODULE", AgentServerSide::agentProgram());
    setText("DAEMONSERVICENAME", "zqd");
    setInt("TRACELVL", 0, COMP_AGENT, "D");
    (void)logger->drain();
}

void AgentPoolDatabase::TearDown() {
    if (daemon && !daemon->WaitForEnd(0)) {
        ZQAgentMessage stop;
        stop.SetSubCommand(AGENT_DAEMON_SHUTDOWN);
        EXPECT_EQ(server->send(stop, 0, nullptr, daemonPort), 0) << server->lastError();
        if (!daemon->WaitForEnd(AgentServerSide::kWaitMs)) {
            ADD_FAILURE() << "the daemon did not end after its shutdown";
            (void)daemon->TerminateProcess();
        }
    }
    daemon.reset();
    unsetenv("ZQ_AGENT_POLL_INTERVAL");
    unsetenv("ZQS_POLL_HALT_PAUSE");
    unsetenv("ZQ_TESTAGENT_WATCH_MS");
    server.reset();
    kernel.reset();
    ReportingDatabase::TearDown();
}

std::unique_ptr<AgentSite> AgentPoolDatabase::site(const char* name, const char* host, const char* module) {
    AgentSite stored;
    EXPECT_EQ(stored.setName(name), 0);
    EXPECT_EQ(stored.setSiteHostName(host), 0);
    EXPECT_EQ(stored.setModuleName(module), 0);
    EXPECT_EQ(stored.create(1), 0) << name;
    auto loaded = std::make_unique<AgentSite>();
    EXPECT_EQ(loaded->retrieve(name), 0) << name;
    return loaded;
}

void AgentPoolDatabase::setTimeout(int milliseconds) { setInt("AGENTSTARTSTOPTO", milliseconds); }

void AgentPoolDatabase::startDaemon() {
    const std::filesystem::path modules = server->folder().path() / "modules";
    std::filesystem::create_directory(modules);
    std::filesystem::create_symlink(AgentServerSide::agentProgram(), modules / "zqtestagent");
    daemon = server->start(AgentServerSide::daemonProgram(), " -M" + modules.string());
    ASSERT_TRUE(daemon) << server->lastError();
    ASSERT_TRUE(zqtest::waitUntil([this] { return zqtest::listening(daemonPort); }, "the daemon's port"));
}

ZQDBAgent* AgentPoolDatabase::getAgent(const AgentSite& site, ZQRC& rc) {
    return pool.GetAgent(server->queue, site, 1, rc, 0, 2, -1);
}

int AgentPoolDatabase::processId(const ZQDBAgent& agent) {
    if (const auto* local = dynamic_cast<const ZQLocalAgent*>(&agent)) return local->GetProcessId();
    return dynamic_cast<const ZQRemoteAgent&>(agent).GetProcessId();
}

bool AgentPoolDatabase::answersCommit(const ZQDBAgent& agent) {
    server->agentPort = static_cast<unsigned>(agent.GetAgentAddress().getPort());
    ZQAgentMessage commit;
    commit.SetSubCommand(AGENT_COMMIT_WORK);
    const ZQAgentMessage reply = server->exchange(commit);
    return reply.GetRC() != -1;
}

std::vector<int> AgentPoolDatabase::reported() {
    std::vector<int> codes;
    for (const ZQLogMessage& m : logger->drain()) codes.push_back(m.GetRC().GetCode());
    return codes;
}

}  // namespace agenttest
