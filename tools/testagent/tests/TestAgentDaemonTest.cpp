// The test agent daemon as a process: it starts allowed agents for a
// server, whose spawn reply and start notice come in either order, refuses
// modules outside its folder and processes it did not start, injects the
// scripted faults of its spawn reply, and writes no password anywhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AgentServerSide.h"
#include "ZQabsFactory.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "loopbackports.h"
#include "testagentcodes.h"

namespace {

constexpr const char16_t* kAgentPassword = u"Agent-Site-Pw77";

bool gone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class TestAgentDaemon : public testing::Test {
protected:
    void SetUp() override {
        modules = server.folder().path() / "modules";
        std::filesystem::create_directory(modules);
        std::filesystem::create_symlink(AgentServerSide::agentProgram(), modules / "zqtestagent");
        port = zqtest::freePort();
        std::ofstream(server.folder().path() / "services") << "zqd " << port << "/tcp\n";
        setenv("ZQS_SERVICES", (server.folder().path() / "services").c_str(), 1);
        daemon = server.start(AgentServerSide::daemonProgram(), " -M" + modules.string());
        ASSERT_TRUE(zqtest::waitUntil([this] { return zqtest::listening(port); }, "the daemon's port"));
    }
    void TearDown() override {
        if (daemon->WaitForEnd(0)) return;
        ZQAgentMessage stop;
        stop.SetSubCommand(AGENT_DAEMON_SHUTDOWN);
        ASSERT_EQ(server.send(stop, 0, nullptr, port), 0) << server.lastError();
        EXPECT_TRUE(daemon->WaitForEnd(AgentServerSide::kWaitMs)) << "the daemon did not end after its shutdown";
        unsetenv("ZQS_SERVICES");
    }

    ZQAgentMessage spawn(const std::string& module, const std::string& path = "") {
        ZQAgentMessage m;
        m.SetSubCommand(AGENT_DAEMON_SPAWN);
        m.AgentModuleName = ZQSTRING(module);
        m.AgentPath = ZQSTRING(path);
        m.AgentArguments = ZQSTRING(server.startArguments());
        m.AgentUserid = u"siteuser";
        m.AgentPassword = kAgentPassword;
        return m;
    }
    // The spawn reply and the start notice, in the order they came.
    void spawnAndStart(bool& noticeFirst, int& processId) {
        ZQAgentMessage request = spawn("zqtestagent");
        ASSERT_EQ(server.send(request, 1, nullptr, port), 0) << server.lastError();
        bool replied = false, started = false;
        while (!(replied && started)) {
            EMSGTYPE type = ZQBaseMsg;
            ASSERT_EQ(server.queue.ReceiveType(type, AgentServerSide::kWaitMs), 0) << "spawn reply or notice missing";
            if (type == ZQKernelMsg) {
                ZQKernelMessage notice;
                ASSERT_EQ(server.queue.Receive(notice, 0), 0);
                EXPECT_EQ(notice.GetCommand(), STARTUP_AGENT);
                server.agentPort = notice.GetOriginQueuePort();
                noticeFirst = !replied;
                started = true;
            } else {
                ZQAgentMessage reply;
                ASSERT_EQ(server.queue.Receive(reply, 0), 0);
                EXPECT_EQ(reply.GetSubCommand(), AGENT_DAEMON_SPAWN);
                EXPECT_EQ(reply.GetIsRequest(), 0);
                EXPECT_EQ(reply.GetRC().GetCode(), 0);
                EXPECT_TRUE(reply.AgentPassword.empty());
                processId = reply.ProcessId;
                replied = true;
            }
        }
    }
    void shutDownAgent(int processId) {
        ZQAgentMessage stop;
        stop.SetCommand(SHUTDOWN_AGENT);
        ASSERT_EQ(server.send(stop, 0), 0) << server.lastError();
        EXPECT_TRUE(zqtest::waitUntil([processId] { return gone(processId); }, "the end of the spawned agent"));
    }

    AgentServerSide server;
    std::filesystem::path modules;
    unsigned port = 0;
    std::unique_ptr<ZQabsProcess> daemon;
};

TEST_F(TestAgentDaemon, SpawnReplyAndStartNoticeComeInEitherOrder) {
    struct Case {
        const char* script;
        bool noticeFirst;
    };
    // The held spawn reply waits long enough for an agent started under the
    // sanitizers on a busy machine to send its notice first.
    for (const Case& c : {Case{"spawn delay 6000\n", true}, Case{"notice delay 1500\n", false}}) {
        server.script(c.script);
        bool noticeFirst = false;
        int processId = 0;
        spawnAndStart(noticeFirst, processId);
        EXPECT_EQ(noticeFirst, c.noticeFirst) << c.script;
        EXPECT_GT(processId, 0);
        shutDownAgent(processId);
    }
    EXPECT_EQ(server.journal("spawned").size(), 2u);
    EXPECT_FALSE(server.leaked(kAgentPassword));
}

TEST_F(TestAgentDaemon, RefusesModulesOutsideItsFolderAndProcessesItDidNotStart) {
    std::unique_ptr<ZQabsProcess> stranger(ZQabsFactory::Instance()->CreateProcessW(u"sleep", u"/bin", u"30", 0));
    ASSERT_EQ(stranger->StartProcess(), 0);
    ZQAgentMessage terminate;
    terminate.SetSubCommand(AGENT_DAEMON_TERMINATE);
    terminate.ProcessId = stranger->GetProcessId();
    ASSERT_EQ(server.send(terminate, 0, nullptr, port), 0) << server.lastError();

    const std::string outside = server.folder().path().string();
    for (const auto& [module, path] : {std::pair<std::string, std::string>{"sh", ""},
                                       {"../modules/zqtestagent", ""},
                                       {"zqtestagent", "/bin"},
                                       {"", ""},
                                       {"services", outside}}) {
        ZQAgentMessage request = spawn(module, path);
        ASSERT_EQ(server.send(request, 1, nullptr, port), 0) << server.lastError();
        ZQAgentMessage reply;
        ASSERT_TRUE(server.awaitAgentMessage(reply, server.queue)) << server.lastError();
        EXPECT_EQ(reply.GetRC().GetCode(), agentcode::kModuleRefused) << module << " in " << path;
        EXPECT_EQ(reply.ProcessId, 0);
    }
    // The daemon serves in order: the terminate came before the refusals.
    EXPECT_FALSE(stranger->WaitForEnd(0)) << "the daemon ended a process it did not start";
    const auto refused = server.journal("refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].at("pid"), std::to_string(stranger->GetProcessId()));
    EXPECT_EQ(stranger->TerminateProcess(), 0);
    EXPECT_TRUE(server.journal("spawned").empty());
    EXPECT_FALSE(server.leaked(kAgentPassword));
}

TEST_F(TestAgentDaemon, ScriptedSpawnFaults) {
    server.script("spawn error 15041\n");
    ZQAgentMessage failing = spawn("zqtestagent");
    ASSERT_EQ(server.send(failing, 1, nullptr, port), 0) << server.lastError();
    ZQAgentMessage reply;
    ASSERT_TRUE(server.awaitAgentMessage(reply, server.queue)) << server.lastError();
    EXPECT_EQ(reply.GetRC().GetCode(), 15041);
    EXPECT_TRUE(server.journal("spawned").empty());

    struct Case {
        const char* script;
        bool replied;  // a spawn reply comes, marked as a request
    };
    for (const Case& c : {Case{"spawn asrequest\n", true}, Case{"spawn never\n", false}}) {
        server.script(c.script);
        ZQAgentMessage request = spawn("zqtestagent");
        ASSERT_EQ(server.send(request, 1, nullptr, port), 0) << server.lastError();
        int notices = 0, replies = 0;
        EMSGTYPE type = ZQBaseMsg;
        // Both in either order; then nothing more for a second.
        while (server.queue.ReceiveType(type, notices + replies < (c.replied ? 2 : 1) ? AgentServerSide::kWaitMs : 1000) == 0) {
            if (type == ZQKernelMsg) {
                ZQKernelMessage notice;
                ASSERT_EQ(server.queue.Receive(notice, 0), 0);
                server.agentPort = notice.GetOriginQueuePort();
                ++notices;
            } else {
                ASSERT_EQ(server.queue.Receive(reply, 0), 0);
                EXPECT_EQ(reply.GetIsRequest(), 1);
                EXPECT_EQ(reply.GetSubCommand(), AGENT_DAEMON_SPAWN);
                ++replies;
            }
        }
        EXPECT_EQ(notices, 1) << c.script;
        EXPECT_EQ(replies, c.replied ? 1 : 0) << c.script;
        const auto spawned = server.journal("spawned");
        ASSERT_FALSE(spawned.empty());
        shutDownAgent(std::stoi(spawned.back().at("pid")));
    }
}

TEST_F(TestAgentDaemon, TerminatesAnAgentItStartedAndAnswersItsShutdown) {
    bool noticeFirst = false;
    int processId = 0;
    spawnAndStart(noticeFirst, processId);
    ZQAgentMessage terminate;
    terminate.SetSubCommand(AGENT_DAEMON_TERMINATE);
    terminate.ProcessId = processId;
    ASSERT_EQ(server.send(terminate, 0, nullptr, port), 0) << server.lastError();
    EXPECT_TRUE(zqtest::waitUntil([processId] { return gone(processId); }, "the end of the terminated agent"));

    ZQAgentMessage stop;
    stop.SetSubCommand(AGENT_DAEMON_SHUTDOWN);
    ASSERT_EQ(server.send(stop, 1, nullptr, port), 0) << server.lastError();
    ZQAgentMessage answer;
    EXPECT_TRUE(server.awaitAgentMessage(answer, server.queue)) << "the daemon's shutdown is not answered";
    EXPECT_TRUE(daemon->WaitForEnd(AgentServerSide::kWaitMs));
}

}  // namespace
