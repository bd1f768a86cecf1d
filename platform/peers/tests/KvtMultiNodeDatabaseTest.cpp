// Page-store databases over the three nodes of a test instance, each a
// kvtinstd process started by kvtstart: the administration interface's
// create makes the database with the same number on every node through
// the transport, a create while a node is down fails with -1229 and leaves
// nothing on any node, and the drop takes it from every node.
#include <filesystem>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "sqle.h"
#include "sqloenv.h"

namespace {

using kvtpeerstest::ChannelClient;
using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
namespace fs = std::filesystem;

constexpr int kNodes = 3;

std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<unsigned char> connectBody(const std::string& alias) {
    std::vector<unsigned char> body = text16(alias);
    for (int i = 0; i < 2; ++i) body.insert(body.end(), {0, 0});
    return body;
}

int32_t sqlcodeOf(int rc, const sqlca& ca) { return rc != 0 ? -1 : ca.sqlcode; }

int32_t create(const char* name) {
    sqlca ca{};
    return sqlcodeOf(sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), ca);
}
int32_t drop(const char* alias) {
    sqlca ca{};
    return sqlcodeOf(sqledrpd_api(alias, nullptr, &ca), ca);
}

class KvtMultiNodeDatabase : public InstanceTest {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    zqtest::KvtTestInstall& install() override { return m_install; }

    std::string folder(int node, int number = 1) const { return m_install.layout().databaseFolder(node, number); }
    std::string localDirectory(int node) const {
        return kvtpeerstest::fileText(m_install.layout().localDatabaseDirectoryFile(node));
    }
    void expectNowhere(const std::string& name) {
        for (int node = 0; node < kNodes; ++node) {
            EXPECT_FALSE(fs::exists(folder(node))) << "node " << node;
            EXPECT_EQ(localDirectory(node).find(name), std::string::npos) << "node " << node;
        }
        EXPECT_EQ(kvtpeerstest::fileText(m_install.layout().databaseDirectory()).find(name), std::string::npos);
    }

    zqtest::KvtTestInstall m_install{kNodes, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
};

TEST_F(KvtMultiNodeDatabase, CreateMakesTheDatabaseOnEveryNodeAndDropTakesItFromEvery) {
    ASSERT_EQ(create("SAMPLE"), 0);
    for (int node = 0; node < kNodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        EXPECT_TRUE(fs::exists(folder(node) + "/db.cfg"));
        const std::string local = localDirectory(node);
        EXPECT_NE(local.find("DB00001"), std::string::npos) << local;
        EXPECT_NE(local.find("PAGE STORE"), std::string::npos) << local;
        // Every node's part is a whole database, and the node serves it.
        ChannelClient client("KVTT", node);
        EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(client.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    }
    ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    for (int node = 0; node < kNodes; ++node) {
        const ProgramRun checked = run("kvteng", {"check", folder(node)});
        EXPECT_EQ(checked.status, 0) << "node " << node << ": " << checked.output << checked.errors;
    }
    ASSERT_EQ(run("kvtstart", {"NOMSG"}).status, 0);
    // A second database takes the next number on every node.
    ASSERT_EQ(create("OTHER"), 0);
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node, 2) + "/db.cfg")) << node;
    ASSERT_EQ(drop("SAMPLE"), 0);
    expectNowhere("SAMPLE");
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node, 2) + "/db.cfg")) << node;
}

TEST_F(KvtMultiNodeDatabase, CreateWhileANodeIsDownFailsAndLeavesNothing) {
    const ProgramRun stopped = run("kvtstop", {"NOMSG", "DBPARTITIONNUM", "2"});
    ASSERT_EQ(stopped.status, 0) << stopped.errors;
    EXPECT_EQ(create("SAMPLE"), -1229);
    expectNowhere("SAMPLE");
    EXPECT_EQ(kvtpeerstest::fileText(m_scratch.file("odbc.ini")).find("[SAMPLE]"), std::string::npos);
    // With the node back the same create goes through, number 1 everywhere.
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "2"}).status, 0);
    ASSERT_EQ(create("SAMPLE"), 0);
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node) + "/db.cfg")) << node;
}

TEST_F(KvtMultiNodeDatabase, DropWhileANodeIsDownFailsAndCanBeDoneAgain) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ASSERT_EQ(run("kvtstop", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    EXPECT_EQ(drop("SAMPLE"), -1229);
    // The catalog node keeps its part and the directories, so that the drop
    // can be done again once the node runs.
    EXPECT_TRUE(fs::exists(folder(0) + "/db.cfg"));
    EXPECT_TRUE(fs::exists(folder(1) + "/db.cfg"));
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    EXPECT_EQ(drop("SAMPLE"), 0);
    expectNowhere("SAMPLE");
}

}  // namespace
