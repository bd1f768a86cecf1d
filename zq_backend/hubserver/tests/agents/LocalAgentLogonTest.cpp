// A local agent started under the agent site's account, under pam_wrapper,
// nss_wrapper and uid_wrapper (accounts and a PAM service of the runtime's
// log-on tests): the agent runs as that user, and its password is in no
// argument of the agent's command line, no trace line and nothing the
// programs wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "AgentSite.h"
#include "ZQLocalAgent.h"
#include "agentpooltesting.h"
#include "boundedwait.h"
#include "kerneltrace.h"
#include "trace.h"

namespace {

constexpr const char* kPassword = "agent-secret";

// The agent's argument vector as the system shows it (ps reads the same).
std::string commandLine(int processId) {
    std::ifstream in("/proc/" + std::to_string(processId) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LocalAgentLogon : public agenttest::AgentPoolDatabase {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "uid_wrapper wraps thread creation, which ThreadSanitizer's runtime cannot run under";
#endif
        AgentPoolDatabase::SetUp();
    }
};

TEST_F(LocalAgentLogon, StartsTheAgentUnderTheSitesAccountWithThePasswordNowhere) {
    AgentSite site;
    ASSERT_EQ(site.setModuleName(""), 0);  // the configured program
    ASSERT_EQ(site.setSiteUserId("zqagent"), 0);
    ASSERT_EQ(site.setSitePassword(kPassword), 0);
    setKernelTraceSettings(4, "localhost", "HUBSERVER");
    setDebugBasert(4);
    testing::internal::CaptureStdout();
    ZQRC rc;
    ZQDBAgent* agent = getAgent(site, rc);
    const int pid = agent ? processId(*agent) : 0;
    const std::string arguments = commandLine(pid);
    const ZQRC released = agent ? pool.ReleaseAgent(server->queue, agent) : ZQRC();
    setDebugBasert(0);
    setKernelTraceSettings(0, "localhost", "HUBSERVER");
    const std::string trace = testing::internal::GetCapturedStdout();

    ASSERT_NE(agent, nullptr) << rc.GetCode() << " " << rc.GetSecondaryCode();
    EXPECT_EQ(released, 0);
    const auto started = journal("start");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].at("uid"), "4711");
    EXPECT_NE(arguments.find("-K"), std::string::npos) << "the agent's command line was not read";
    EXPECT_EQ(arguments.find(kPassword), std::string::npos);
    EXPECT_NE(trace.find("enter method ZQHotPool::GetAgent"), std::string::npos);
    EXPECT_EQ(trace.find(kPassword), std::string::npos);
    EXPECT_FALSE(server->leaked(kPassword));
    EXPECT_TRUE(zqtest::waitUntil([pid] { return agenttest::gone(pid); }, "the end of the agent"));
}

}  // namespace
