// kvtinstd with databases, as processes: a page-store database made by
// kvteng and catalogued in the test instance, CONNECT, UTILITY requests run
// by the test datautil (libdatautil.so of the install) on the node's
// agents with their outputs and sqlca back byte-exact, DISCONNECT, an
// INTERRUPT and a FORCE of a running request, a UTILITY frame that lies,
// which closes its connection and no other, and a paused backup that ends
// with its application (DISCONNECT, a closed channel, FORCE).
#include <signal.h>

#include <cstring>
#include <functional>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "loopbackports.h"
#include "probedatautil.h"
#include "sqle.h"

namespace {

using kvtpeerstest::ChannelClient;
using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;

std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<unsigned char> connectBody(const std::string& alias, const std::string& user = "",
                                       const std::string& password = "") {
    std::vector<unsigned char> body = text16(alias);
    for (const std::string& t : {user, password}) {
        const auto part = text16(t);
        body.insert(body.end(), part.begin(), part.end());
    }
    return body;
}

// A load request as its frame: the code the probe answers, a text, and
// outputs of 4 and 20 bytes.
std::vector<unsigned char> utilityFrame(int32_t code) {
    unsigned char word[4];
    std::memcpy(word, &code, 4);
    std::string table = "KVTOWNER.STAFF";
    sqlca ca{};
    unsigned char out4[4] = {}, out20[20] = {};
    std::vector<uint64_t> memory(16);
    auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(request, SQLE_REQUEST_LOAD, 5);
    request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    request->triplet[1] = {4, SQLE_KVTRA_U32_IN, word};
    request->triplet[2] = {uint32_t(table.size()), SQLE_KVTRA_TEXT_IN, table.data()};
    request->triplet[3] = {4, SQLE_KVTRA_U32_OUT, out4};
    request->triplet[4] = {20, SQLE_KVTRA_OUTPUT | 1, out20};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    EXPECT_EQ(kvtRequestToFrame(request, frame.data(), uint32_t(frame.size()), &length), 0);
    frame.resize(length);
    return frame;
}

// The answer of a UTILITY: the sqlca's code and the outputs' bytes.
struct Answer {
    int32_t sqlcode = 0;
    std::vector<unsigned char> outputs;
};

class KvtAgentNode : public InstanceTest {
protected:
    void SetUp() override {
        m_install.linkLibrary(PROBE_DATAUTIL, "libdatautil.so");
        const ProgramRun made = run("kvteng", {"create", m_install.layout().databaseFolder(0, 1)});
        ASSERT_EQ(made.status, 0) << made.errors;
        ASSERT_EQ(m_install.catalogPageStore("SAMPLE", 1), 0);
        startNode();
    }
    virtual void startNode() {
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    zqtest::KvtTestInstall& install() override { return m_install; }
    std::string diagLog() const { return kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log"); }

    static Answer utility(ChannelClient& client, const std::vector<unsigned char>& frame) {
        EXPECT_EQ(kvtChannelSend(client.fd(), KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())), 0);
        return receiveAnswer(client);
    }
    static Answer receiveAnswer(ChannelClient& client) {
        std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        Answer a;
        EXPECT_EQ(kvtChannelReceive(client.fd(), &kind, body.data(), uint32_t(body.size()), &length, 30000), 0);
        EXPECT_EQ(kind, uint32_t(KVT_CHANNEL_UTILITY));
        if (length < KVT_SQLCA_SIZE) return a;
        sqlca ca;
        kvtSqlcaFromBytes(body.data(), &ca);
        a.sqlcode = ca.sqlcode;
        a.outputs.assign(body.begin() + KVT_SQLCA_SIZE, body.begin() + length);
        return a;
    }

    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
};

TEST_F(KvtAgentNode, ConnectUtilityDisconnect) {
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.request(KVT_CHANNEL_UTILITY, utilityFrame(0)), -1024) << "no connection yet";
    EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("NOSUCHDB")), -1013);
    ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("sample")), 0);
    EXPECT_EQ(client.state().second, 1u) << "a connection is an attachment";
    const Answer a = utility(client, utilityFrame(0));
    EXPECT_EQ(a.sqlcode, 0);
    // The sqlca, then the outputs: the code word, then the text cut to 20 bytes.
    std::vector<unsigned char> expected = {0, 0, 0, 0};
    const std::string table = "KVTOWNER.STAFF";
    expected.insert(expected.end(), table.begin(), table.end());
    expected.resize(4 + 20, 0);
    EXPECT_EQ(a.outputs, expected);
    EXPECT_EQ(utility(client, utilityFrame(-2554)).sqlcode, -2554);
    // A second client at once on the same database.
    ChannelClient second("KVTT", 0);
    ASSERT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    EXPECT_EQ(utility(second, utilityFrame(0)).sqlcode, 0);
    EXPECT_EQ(second.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    EXPECT_EQ(client.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    EXPECT_EQ(client.request(KVT_CHANNEL_DISCONNECT, {}), -1024);
    EXPECT_EQ(client.state().second, 0u);
    // Every database is closed: the normal stop goes through.
    EXPECT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
}

TEST_F(KvtAgentNode, InterruptEndsTheRunningRequest) {
    ChannelClient client("KVTT", 0);
    ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    const auto frame = utilityFrame(PROBE_WAIT);
    ASSERT_EQ(kvtChannelSend(client.fd(), KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())), 0);
    ASSERT_EQ(kvtChannelSend(client.fd(), KVT_CHANNEL_INTERRUPT, nullptr, 0), 0);
    EXPECT_EQ(receiveAnswer(client).sqlcode, PROBE_SQL_INTERRUPTED);
    // The connection serves the next request.
    EXPECT_EQ(utility(client, utilityFrame(0)).sqlcode, 0);
}

TEST_F(KvtAgentNode, ForceEndsTheRunningRequestWith1224) {
    ChannelClient client("KVTT", 0);
    ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    const auto frame = utilityFrame(PROBE_WAIT);
    ASSERT_EQ(kvtChannelSend(client.fd(), KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())), 0);
    ChannelClient admin("KVTT", 0);
    ASSERT_EQ(admin.attach("", ""), 0);
    const std::vector<unsigned char> everyOther = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(admin.request(KVT_CHANNEL_FORCE, everyOther), 0);
    EXPECT_EQ(receiveAnswer(client).sqlcode, PROBE_SQL_FORCED);
    EXPECT_EQ(client.receiveSqlca(KVT_CHANNEL_FORCED), -1224);
    EXPECT_TRUE(client.closedByNode());
    EXPECT_EQ(admin.state().second, 1u);
}

// A backup's follow-up call with its caller action: the test datautil
// leaves the conversation paused, its block in the application's slot.
std::vector<unsigned char> pausedBackupFrame() {
    sqlca ca{};
    uint32_t zero = 0, status = 0;
    std::vector<uint64_t> memory(16);
    auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(request, SQLE_REQUEST_BACKUP_NEXT, 5);
    request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    request->triplet[1] = {4, SQLE_KVTRA_U32_IN, &zero};
    request->triplet[2] = {4, SQLE_KVTRA_U32_IN, &zero};
    request->triplet[3] = {4, SQLE_KVTRA_U32_OUT, &status};
    request->triplet[4] = {4, SQLE_KVTRA_U32_IN, &zero};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    EXPECT_EQ(kvtRequestToFrame(request, frame.data(), uint32_t(frame.size()), &length), 0);
    frame.resize(length);
    return frame;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// However the application of a paused backup ends (DISCONNECT, its channel
// closed, a FORCE), its node ends the backup with the abort action.
class EngineBackupServicesNode : public KvtAgentNode {};

TEST_F(EngineBackupServicesNode, APausedBackupEndsWithItsApplicationHoweverItEnds) {
    const std::string aborted = "ended with caller action 0x9999, SQL code 0";
    ChannelClient admin("KVTT", 0);
    ASSERT_EQ(admin.attach("", ""), 0);
    const std::vector<unsigned char> everyOther = {0xFF, 0xFF, 0xFF, 0xFF};
    struct Way {
        const char* name;
        std::function<void(std::optional<ChannelClient>&)> end;
    };
    const Way ways[] = {
        {"DISCONNECT", [](std::optional<ChannelClient>& c) { EXPECT_EQ(c->request(KVT_CHANNEL_DISCONNECT, {}), 0); }},
        {"the channel closed", [](std::optional<ChannelClient>& c) { c.reset(); }},
        {"FORCE", [&](std::optional<ChannelClient>& c) {
             EXPECT_EQ(admin.request(KVT_CHANNEL_FORCE, everyOther), 0);
             EXPECT_EQ(c->receiveSqlca(KVT_CHANNEL_FORCED), -1224);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::optional<ChannelClient> client;
        client.emplace("KVTT", 0);
        ASSERT_EQ(client->request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        ASSERT_EQ(utility(*client, pausedBackupFrame()).sqlcode, 0);
        const size_t before = countOf(diagLog(), aborted);
        way.end(client);
        EXPECT_TRUE(zqtest::waitUntil([&] { return countOf(diagLog(), aborted) == before + 1; }, "the backup's abort"))
            << diagLog();
    }
    EXPECT_EQ(admin.request(KVT_CHANNEL_DETACH, {}), 0);
    EXPECT_EQ(run("kvtstop", {"NOMSG"}).status, 0) << "nothing holds the database";
}

TEST_F(KvtAgentNode, LyingUtilityFrameClosesItsConnectionOnly) {
    ChannelClient liar("KVTT", 0), other("KVTT", 0);
    ASSERT_EQ(liar.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    ASSERT_EQ(other.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    std::vector<unsigned char> frame = utilityFrame(0);
    frame[6] = 0xFF;  // a count of triplets the frame cannot hold
    ASSERT_EQ(kvtChannelSend(liar.fd(), KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())), 0);
    EXPECT_TRUE(liar.closedByNode());
    EXPECT_EQ(utility(other, utilityFrame(0)).sqlcode, 0);
    EXPECT_NE(diagLog().find("does not hold what it announces"), std::string::npos);
}

// A database marked bad is refused to new connections while it stays
// open; once its last connection has closed it, the next CONNECT reopens
// it, and its restart clears the mark.
TEST_F(KvtAgentNode, DatabaseMarkedBadIsRefusedUntilARestart) {
    ChannelClient first("KVTT", 0), second("KVTT", 0);
    ASSERT_EQ(first.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    // The route-in's own commit already finds the database bad.
    EXPECT_EQ(utility(first, utilityFrame(PROBE_MARK_BAD)).sqlcode, -1034);
    EXPECT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), -1034);
    EXPECT_EQ(first.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    EXPECT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    EXPECT_EQ(utility(second, utilityFrame(0)).sqlcode, 0);
}

TEST_F(KvtAgentNode, KilledNodeReopensTheDatabaseAtItsNextStart) {
    {
        ChannelClient client("KVTT", 0);
        ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(utility(client, utilityFrame(0)).sqlcode, 0);
        const int pid = nodePid("KVTT");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        EXPECT_TRUE(client.closedByNode());
    }
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid("KVTT") == 0; }, "the node's end",
                                  std::chrono::milliseconds(30000)));
    ASSERT_EQ(run("kvtstart", {"NOMSG"}).status, 0);
    ChannelClient client("KVTT", 0);
    ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    EXPECT_EQ(utility(client, utilityFrame(0)).sqlcode, 0);
}

// With SVCENAME set the node starts the TCP/IP listener, loaded by name:
// an accepted connection reaches an agent of the pool, which (without a
// communication layer yet) closes it.
// CONNECT with a user checks the password as ATTACH does (PAM, through
// pam_wrapper with a service of the test's own), and no log keeps it.
class KvtAgentNodeLogon : public KvtAgentNode {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
        KvtAgentNode::SetUp();
    }
    void startNode() override {
        underPamWrapper(kvtpeerstest::ownUser(), kPassword, [&] { KvtAgentNode::startNode(); });
    }
    static constexpr const char* kPassword = "c0nnect-secret";
};

TEST_F(KvtAgentNodeLogon, PasswordIsCheckedThroughTheLogon) {
    const std::string me = kvtpeerstest::ownUser();
    ChannelClient client("KVTT", 0);
    EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", me, "wrong")), -30082);
    EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", "nosuchuser", kPassword)), -30082);
    EXPECT_EQ(client.state().second, 0u);
    EXPECT_EQ(client.request(KVT_CHANNEL_UTILITY, utilityFrame(0)), -1024);
    ASSERT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE", me, kPassword)), 0);
    EXPECT_EQ(utility(client, utilityFrame(0)).sqlcode, 0);
    const std::string logs = diagLog() + kvtpeerstest::fileText(m_install.serviceFolder() + "/kvtt.log");
    EXPECT_EQ(logs.find(kPassword), std::string::npos);
}

class KvtAgentNodeListener : public InstanceTest {
protected:
    zqtest::KvtTestInstall& install() override { return m_install; }
    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}};
};

TEST_F(KvtAgentNodeListener, ServiceNameStartsTheListener) {
    m_install.linkLibrary(TCPLISTEN_LIBRARY, "libtcplisten.so");
    const unsigned port = zqtest::freePort();
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::DatabaseManager);
    ASSERT_EQ(kvt::inst::readConfig(m_install.layout().dbmCfg(), kvt::inst::ConfigScope::DatabaseManager, block), 0);
    ASSERT_EQ(block.set(kvt::inst::SQLF_KTN_SVCENAME, std::to_string(port)), 0);
    ASSERT_EQ(kvt::inst::writeConfig(m_install.layout().dbmCfg(), block), 0);
    const ProgramRun started = run("kvtstart", {"NOMSG"});
    ASSERT_EQ(started.status, 0) << started.errors;
    ASSERT_TRUE(zqtest::waitUntil([&] { return zqtest::listening(port); }, "the listener"));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = zqtest::loopbackAddress(port);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    char byte = 0;
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the agent closes the connection";
    close(fd);
    EXPECT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    EXPECT_FALSE(zqtest::listening(port));
}

}  // namespace
