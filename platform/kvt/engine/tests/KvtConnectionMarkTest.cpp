// The log control of a database opened for the engine's agents says
// "closed consistent" exactly while no agent is connected: the first agent
// marks it in use, the end of the last one marks it consistent again. An
// offline backup's copy of it (sqlpblfh without the log-retain option) is
// consistent while the caller's application is alone and no unit owns a
// page; a change not yet committed makes it inconsistent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtsql.h"
#include "logpages.h"
#include "sqlp.h"
#include "sqlt.h"

namespace {

class KvtConnectionMark : public ::testing::Test {
protected:
    void SetUp() override {
        sqltSetDiagPath(scratch_.path().c_str());
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.file("db"));
        ASSERT_EQ(harness_->openCode(), 0);
        folder_ = harness_->database().path;
    }
    void TearDown() override {
        harness_.reset();
        sqltSetDiagPath(nullptr);
    }
    // The flag as the control file on disk holds it.
    bool fileConsistent() const {
        const std::string path = folder_ + "/log/SQLOGCTL.LFH";
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        kvt::log::Control c;
        EXPECT_TRUE(kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c)) << path;
        return c.flags & SQLP_LFH_CONSISTENT;
    }
    // The flag as an offline backup's copy on `agent` holds it.
    static bool copyConsistent(sqle_agent_privatecb* agent, uint32_t options = 0) {
        std::vector<uint8_t> header(SQLP_LOG_CONTROL_SIZE);
        EXPECT_EQ(sqlpblfh(agent, options, header.data()), 0);
        kvt::log::Control c;
        EXPECT_TRUE(kvt::log::decodeControl(header.data(), &c));
        return c.flags & SQLP_LFH_CONSISTENT;
    }
    static void exec(KVT_SQL_SESSION* session, const char* text) {
        sqlca ca{};
        ASSERT_GE(kvtSqlExecute(session, text, &ca), 0) << text << ": " << ca.sqlcode;
    }

    zqtest::ScratchFolder scratch_{"kvtconnmark"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    std::string folder_;
};

TEST_F(KvtConnectionMark, TheControlSaysConsistentExactlyWhileNoAgentIsConnected) {
    EXPECT_TRUE(fileConsistent()) << "opened, no one connected";
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_FALSE(fileConsistent()) << "an agent is connected";
        EXPECT_TRUE(copyConsistent(agent)) << "the caller alone, no unit";
        EXPECT_FALSE(copyConsistent(agent, SQLP_LFH_LOGRETAIN)) << "an online copy is never consistent";
        KVT_SQL_SESSION* session = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
        exec(session, "CREATE TABLE T (K INTEGER)");
        sqlca ca{};
        kvtSqlCommit(session, &ca);
        exec(session, "INSERT INTO T VALUES (1)");
        EXPECT_FALSE(copyConsistent(agent)) << "a change not committed";
        kvtSqlCommit(session, &ca);
        EXPECT_TRUE(copyConsistent(agent)) << "committed";
        exec(session, "INSERT INTO T VALUES (2)");
        kvtSqlSessionClose(session);  // the agent's end takes the unit back
    });
    EXPECT_TRUE(fileConsistent()) << "the last agent ended";
    // Every run is a connection of its own; the mark follows each.
    for (int i = 0; i < 3; ++i) {
        harness_->run([&](sqle_agent_privatecb*) { EXPECT_FALSE(fileConsistent()); });
        EXPECT_TRUE(fileConsistent());
    }
}

TEST_F(KvtConnectionMark, AProcessKilledWhileNoOneIsConnectedLeavesItConsistent) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* session = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
        exec(session, "CREATE TABLE T (K INTEGER)");
        sqlca ca{};
        kvtSqlCommit(session, &ca);
        kvtSqlSessionClose(session);
    });
    bool markedInUse = true;
    // The files as a process killed while idle leaves them: consistent, so
    // the next open need not restart, and it opens.
    harness_->crash([&] { markedInUse = !fileConsistent(); });
    EXPECT_FALSE(markedInUse);
    ASSERT_EQ(harness_->openCode(), 0);
    EXPECT_TRUE(fileConsistent());
}

}  // namespace
