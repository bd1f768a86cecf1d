// The node process kvtinstd on test instances: its start outside the service
// manager, the log-on check of ATTACH, stops refused while attached and
// forced stops that end attachments, the controls of the cluster resource,
// a second process for a node, a node killed with its socket left behind,
// and frames the channel refuses.
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "targetpaths.h"

namespace {

using kvtpeerstest::ChannelClient;
using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;

constexpr const char* kPassword = "n0de-secret";

class InstdShell : public InstanceTest {
protected:
    zqtest::KvtTestInstall& install() override { return m_install; }
    void start() {
        const ProgramRun r = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(r.status, 0) << r.errors;
    }
    std::string diagLog() const { return kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log"); }
    // Waits (bounded) until the node's service no longer runs.
    ::testing::AssertionResult nodeEnds() {
        return zqtest::waitUntil([&] { return nodePid("KVTT") == 0; }, "the node's end",
                                 std::chrono::milliseconds(30000));
    }

    zqtest::KvtTestInstall m_install = kvtpeerstest::makeInstall(1);
};

TEST_F(InstdShell, ConsoleStartAnswers1063) {
    const ProgramRun r = runPath({KVT_INSTD, "--root", m_install.root(), "--instance", "KVTT", "--node", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.code, 1063);
    EXPECT_EQ(runPath({KVT_INSTD, "--root", m_install.root(), "--node", "x"}).status, 1);
}

TEST_F(InstdShell, StopWithoutForceIsRefusedWhileAttached) {
    start();
    ChannelClient client("KVTT", 0);
    ASSERT_EQ(client.attach("", ""), 0);
    EXPECT_EQ(client.state(), std::make_pair(4u, 1u));
    const ProgramRun refused = run("kvtstop", {"NOMSG"});
    EXPECT_EQ(refused.code, kvt::inst::kSqlStopRefused) << refused.errors;
    EXPECT_EQ(client.state(), std::make_pair(4u, 1u));
    EXPECT_NE(diagLog().find("Stop refused"), std::string::npos);
    const ProgramRun forced = run("kvtstop", {"NOMSG", "FORCE"});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(client.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
    EXPECT_TRUE(client.closedByNode());
    EXPECT_EQ(nodePid("KVTT"), 0);
    // Detached, the normal stop goes through.
    start();
    ChannelClient again("KVTT", 0);
    ASSERT_EQ(again.attach("", ""), 0);
    EXPECT_EQ(again.request(KVT_CHANNEL_DETACH, {}), 0);
    EXPECT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    EXPECT_NE(diagLog().find("stopped (normal)"), std::string::npos);
    EXPECT_NE(diagLog().find("stopped (forced)"), std::string::npos);
}

TEST_F(InstdShell, ControlsOfTheClusterResource) {
    start();
    {
        ChannelClient client("KVTT", 0);
        ASSERT_EQ(client.attach("", ""), 0);
        // 1 leaves an attached node running; 145 ends the attachment and stops.
        EXPECT_EQ(service({"control", "KVTT", "1"}).status, 0);
        EXPECT_EQ(client.state(), std::make_pair(4u, 1u));
        EXPECT_GT(nodePid("KVTT"), 0);
        EXPECT_EQ(service({"control", "KVTT", "145"}).status, 0);
        EXPECT_EQ(client.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
        EXPECT_TRUE(nodeEnds());
    }
    // 131 ends the process at once: its socket stays, the next start replaces it.
    start();
    ChannelClient client("KVTT", 0);
    ASSERT_EQ(client.attach("", ""), 0);
    EXPECT_EQ(service({"control", "KVTT", "131"}).status, 0);
    EXPECT_TRUE(client.closedByNode());
    EXPECT_TRUE(nodeEnds());
    EXPECT_NE(diagLog().find("control 131"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_install.layout().runFolder() + "/node0000.sock"));
    start();
    ChannelClient fresh("KVTT", 0);
    EXPECT_EQ(fresh.attach("", ""), 0);
}

TEST_F(InstdShell, KilledNodeIsReplacedByTheNextStart) {
    start();
    const int pid = nodePid("KVTT");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(nodeEnds());
    EXPECT_TRUE(std::filesystem::exists(m_install.layout().runFolder() + "/node0000.sock"));
    start();
    EXPECT_NE(nodePid("KVTT"), 0);
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.attach("", ""), 0);
}

// A second process for a running node (run as a service of another service
// folder and service registry) finds the node's lock held and ends with a
// diagnostic entry.
TEST_F(InstdShell, SecondProcessForANodeEnds) {
    start();
    const std::string registry = std::getenv("ZQ_REGISTRY_ROOT");
    setenv("ZQ_SERVICE_DIR", m_scratch.folder("otherservices").c_str(), 1);
    setenv("ZQ_REGISTRY_ROOT", m_scratch.folder("otherregistry").c_str(), 1);
    ASSERT_EQ(service({"install", "KVTT", KVT_INSTD, "--root", m_install.root(), "--instance", "KVTT", "--node", "0"})
                  .status,
              0);
    const ProgramRun second = service({"start", "KVTT"});
    setenv("ZQ_SERVICE_DIR", m_install.serviceFolder().c_str(), 1);
    setenv("ZQ_REGISTRY_ROOT", registry.c_str(), 1);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.code, 1067);  // ended during its start
    EXPECT_NE(diagLog().find("runs already"), std::string::npos);
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.attach("", ""), 0);
}

TEST_F(InstdShell, FramesTheNodeRefuses) {
    start();
    {
        ChannelClient client("KVTT", 0);
        EXPECT_EQ(client.request(99, {}), -901);
        EXPECT_TRUE(client.closedByNode());
    }
    {
        // A header announcing 1 MiB: closed before anything more is read.
        ChannelClient client("KVTT", 0);
        const unsigned char header[8] = {0, 0, 0x10, 0, KVT_CHANNEL_STATE, 0, 0, 0};
        ASSERT_EQ(send(client.fd(), header, sizeof header, MSG_NOSIGNAL), 8);
        EXPECT_TRUE(client.closedByNode());
    }
    ChannelClient client("KVTT", 0);
    // A FORCE whose count runs past its body, a STOP of an unknown kind.
    EXPECT_EQ(client.request(KVT_CHANNEL_FORCE, {2, 0, 0, 0, 1, 0, 0, 0}), -901);
    ChannelClient next("KVTT", 0);
    EXPECT_EQ(next.request(KVT_CHANNEL_STOP, {7, 0}), -901);
    ChannelClient last("KVTT", 0);
    EXPECT_EQ(last.state().first, 4u);
}

TEST_F(InstdShell, ForceEndsTheNamedAttachments) {
    start();
    ChannelClient first("KVTT", 0), second("KVTT", 0), admin("KVTT", 0);
    ASSERT_EQ(first.attach("", ""), 0);
    ASSERT_EQ(second.attach("", ""), 0);
    ASSERT_EQ(admin.attach("", ""), 0);
    // Attachment numbers count from 1: force the second one alone.
    EXPECT_EQ(admin.request(KVT_CHANNEL_FORCE, {1, 0, 0, 0, 2, 0, 0, 0}), 0);
    EXPECT_EQ(second.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
    EXPECT_EQ(admin.state(), std::make_pair(4u, 2u));
    // -1: every attachment but the sender's.
    EXPECT_EQ(admin.request(KVT_CHANNEL_FORCE, {0xFF, 0xFF, 0xFF, 0xFF}), 0);
    EXPECT_EQ(first.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
    EXPECT_EQ(admin.state(), std::make_pair(4u, 1u));
    // A channel STOP: refused while another is attached, else the node stops.
    ChannelClient other("KVTT", 0);
    ASSERT_EQ(other.attach("", ""), 0);
    EXPECT_EQ(admin.request(KVT_CHANNEL_STOP, {0, 0}), -1025);
    EXPECT_EQ(admin.request(KVT_CHANNEL_STOP, {1, 0}), 0);
    EXPECT_EQ(other.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
    EXPECT_TRUE(nodeEnds());
}

// ATTACH with a user checks the password through PAM (pam_wrapper, a
// service of the test's own): a wrong one gives -30082, the right one 0,
// and the password reaches no log.
class InstdShellLogon : public InstdShell {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
        m_user = kvtpeerstest::ownUser();
        underPamWrapper(m_user, kPassword, [&] { start(); });
    }
    std::string m_user;
};

TEST_F(InstdShellLogon, PasswordIsCheckedThroughTheLogon) {
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.attach(m_user, "wrong"), -30082);
    EXPECT_EQ(client.attach("nosuchuser", kPassword), -30082);
    EXPECT_EQ(client.state().second, 0u);
    EXPECT_EQ(client.attach(m_user, kPassword), 0);
    EXPECT_EQ(client.state().second, 1u);
    // A body whose lengths run past it is refused like a wrong password.
    EXPECT_EQ(client.request(KVT_CHANNEL_ATTACH, {5, 0, 'a'}), -30082);
    const std::string logs = diagLog() + kvtpeerstest::fileText(m_install.serviceFolder() + "/kvtt.log");
    EXPECT_EQ(logs.find(kPassword), std::string::npos);
}

}  // namespace
