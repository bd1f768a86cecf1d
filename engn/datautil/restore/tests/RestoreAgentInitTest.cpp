// The restore agent's initialisation in a test instance: the target
// database catalogued in the system and local database directories as a
// database made there is, its folder with a db.cfg, and a ".BRI" left by
// a chain in progress.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "cfgfile.h"
#include "dirstore.h"
#include "instlayout.h"
#include "restorefiles.h"
#include "restoreinit.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqlubagt.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own test instance and its own `agent_`. TearDown cleans up only that member,
// so a test that declares a further agent block has to look after it itself.
class RestoreAgentInit : public ::testing::Test {
protected:
    void SetUp() override {
        // The test instance takes the diagnostic folder; the suite's comes back after it.
        (void)sqltGetDiagPath(diagnostics_, 1);
        // The installation comes first because the layout is built from its root and every path
        // below comes from the layout.
        install_ = std::make_unique<zqtest::KvtTestInstall>(1, std::vector<std::string>{}, std::vector<std::string>{});
        const auto layout = kvt::inst::InstanceLayout::make(install_->root(), "KVTT");
        ASSERT_TRUE(layout);
        directory_ = layout->localDatabaseDirectoryFile(0);
        fs::create_directories(fs::path(directory_).parent_path());
        folder_ = layout->databaseFolder(0, 1);
        fs::create_directories(folder_);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(layout->dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        // The internal name ties the pieces together: the agent should report it as `localName`,
        // and `bri_` is built from it.
        ASSERT_EQ(kvt::inst::addEntry(directory_, kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", "SAMPLE"}, {"database", "SAMPLE"}, {"internalName", "DB00001"},
                                       {"dbType", "PAGE STORE"}, {"comment", "the target"}, {"authentication", "0"},
                                       {"catalogNode", "0"}, {"nodeNumber", "0"}}),
                  0);
        sqlca ca{};
        ASSERT_EQ(sqlecadb_api("SAMPLE", "SAMPLE", SQLE_INDIRECT, nullptr, nullptr, "the target", 0, nullptr, &ca), 0)
            << ca.sqlcode;
        // Only the path is prepared here. No such file exists until a test writes one, so `found`
        // is 0 by default.
        bri_ = fs::path(directory_).parent_path().string() + "/DB00001.BRI";
    }
    // The agent's file is closed and its memory released before the installation goes. The pool
    // array is deleted here because the initialisation leaves it to the block's owner; with no
    // list the pointer is null and the delete does nothing.
    void TearDown() override {
        (void)sqludCloseBRIFile(&agent_);
        sqludFreeBRI(&agent_);
        delete[] agent_.rst.pools;
        install_.reset();
        sqltSetDiagPath(diagnostics_);
    }
    // The source alias is lower case on purpose, so that a test can see it upper-cased in the
    // expected media header.
    sqludInitRequest request(const char* alias = "SAMPLE") {
        sqludInitRequest q;
        q.dbAlias = alias;
        q.targetAlias = "SAMPLE";
        q.sourceAlias = "sample";
        q.restoreFlags = 0x80;
        return q;
    }
    char diagnostics_[SQLT_DIAG_PATH_SIZE] = {};
    std::unique_ptr<zqtest::KvtTestInstall> install_;
    std::string directory_, folder_, bri_;
    SQLU_BAGT_CB agent_;
};

TEST_F(RestoreAgentInit, AnEmptyAliasUsesTheTargetAlias) {
    ASSERT_EQ(sqludaInit(&agent_, request("")), 0) << agent_.errorRecord.ca.sqlcode;
    EXPECT_EQ(std::string(agent_.eyecatcher, 8), "SQLURAGT");
    EXPECT_EQ(std::string(agent_.rst.requestEyecatcher, 8), "SQLURACB");
    EXPECT_EQ(std::string(agent_.rst.errorEyecatcher, 8), "SQLURAAC");
    EXPECT_STREQ(agent_.rst.dbName, "SAMPLE");
    EXPECT_STREQ(agent_.rst.localName, "DB00001");
    EXPECT_STREQ(agent_.rst.instance, "KVTT");
    EXPECT_EQ(std::string(agent_.dbPath), folder_ + "/");
    // The transfer size is in bytes and the buffer size in pages of 4096, so 16 pages would give
    // 65536.
    EXPECT_EQ(agent_.rst.transferSize, agent_.rst.bufferPages * 4096);
    sqluMediaHeaderFields expected;
    sqluGetMediaHeader(agent_.rst.expectedHeader, expected);
    EXPECT_STREQ(expected.alias, "SAMPLE") << "the source alias upper-cased";
    EXPECT_STREQ(expected.instance, "KVTT");
    EXPECT_EQ(agent_.rst.found, 0);
}

TEST_F(RestoreAgentInit, MissingDirectoryEntriesAre2418) {
    EXPECT_EQ(sqludaInit(&agent_, request("NOSUCH")), -2418);
    EXPECT_EQ(agent_.state, 2);
    // Catalogued in the system directory, missing from the local one.
    ASSERT_EQ(kvt::inst::removeEntry(directory_, kvt::inst::DirectoryKind::LocalDatabase, "SAMPLE"), 0);
    // A fresh block, so that nothing left by the first failure can pass for the result of the
    // second.
    SQLU_BAGT_CB agent;
    EXPECT_EQ(sqludaInit(&agent, request()), -2418);
}

TEST_F(RestoreAgentInit, AnInstanceNameOfNineCharactersIs2038) {
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string before = std::getenv("KVTINSTANCE");
    setenv("KVTINSTANCE", "KVTINST09", 1);
    sqlo_force_refresh_env();
    // The code is kept and checked only after the old instance name is back in force.
    const int32_t code = sqludaInit(&agent_, request());
    setenv("KVTINSTANCE", before.c_str(), 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(code, -2038);
}

TEST_F(RestoreAgentInit, TheTableSpaceListUpperCasedAndTheCatalogNoted) {
    const char* names[] = {"syscatspace", "userspace1"};
    sqludInitRequest q = request();
    q.tablespaces = names;
    q.tablespaceCount = 2;
    q.restoreType = 4;
    ASSERT_EQ(sqludaInit(&agent_, q), 0) << agent_.errorRecord.ca.sqlcode;
    ASSERT_EQ(agent_.rst.poolCount, 2u);
    EXPECT_STREQ(agent_.rst.pools[0].name, "SYSCATSPACE");
    EXPECT_EQ(agent_.rst.catalogInvolved, 1);
    EXPECT_EQ(agent_.rst.listGiven, 1);
    // The cast keeps the low 16 bits, so an id of -1 compares equal to 0xFFFF.
    EXPECT_EQ(uint16_t(agent_.rst.pools[1].poolId), 0xFFFF) << "no page store here: unresolved";
    // A list with a history-only restore is ignored.
    SQLU_BAGT_CB other;
    // The list stays in the request and only the type changes, so the empty result comes from the
    // type alone.
    q.restoreType = 5;
    ASSERT_EQ(sqludaInit(&other, q), 0);
    EXPECT_EQ(other.rst.poolCount, 0u);
    EXPECT_EQ(other.rst.catalogInvolved, 0);
    (void)sqludCloseBRIFile(&other);
}

TEST_F(RestoreAgentInit, AChainInProgress) {
    // A ".BRI" of one entry for pool 0: the catalog is involved.
    std::vector<uint8_t> bytes(176 + 52);
    // The buffer starts zeroed: 176 bytes, then one entry of 52. The count at 0xAC (172) lies in
    // the last four bytes before the entry, whose zeros make it pool 0.
    bytes[0xAC] = 1;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any agent opens it.
    std::ofstream(bri_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    struct Case {
        int32_t action;
        int32_t code;
    } cases[] = {{0, 0}, {100, -2008}, {101, -2008}};
    for (const Case& c : cases) {
        SQLU_BAGT_CB agent;
        sqludInitRequest q = request();
        q.callerAction = c.action;
        EXPECT_EQ(sqludaInit(&agent, q), c.code) << c.action;
        // Expected for the refused actions too: the chain is found before the caller's action is
        // judged.
        EXPECT_EQ(agent.rst.found, 1) << c.action;
        EXPECT_EQ(agent.rst.catalogInvolved, 1) << c.action;
        if (c.code) EXPECT_EQ(agent.rst.briHandle, -1) << "closed after a refusal";
        (void)sqludCloseBRIFile(&agent);
        sqludFreeBRI(&agent);
    }
    // No ".BRI" and incremental bits: this image starts a chain.
    fs::remove(bri_);
    SQLU_BAGT_CB agent;
    sqludInitRequest q = request();
    q.incrementalBits = 0x10;
    ASSERT_EQ(sqludaInit(&agent, q), 0);
    EXPECT_EQ(agent.rst.creating, 1);
    EXPECT_EQ(agent.rst.found, 0);
    (void)sqludCloseBRIFile(&agent);
    // Removing a file that does not exist is no error, so this holds whether or not the
    // initialisation left one.
    fs::remove(bri_);
}

}  // namespace
