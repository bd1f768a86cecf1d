// QUIESCE TABLESPACES FOR TABLE through a running node, as processes:
// kvtinstd of a test instance with the real libdatautil.so, one connection
// per application and the UTILITY frame of a quiesce request. One
// application's exclusive quiesce of a table is its own: a second
// application's quiesce of the same table is refused (its locks wait until
// LOCKTIMEOUT) and leaves it as it was, a load of the table from a second
// application changes no row while it stands, and once its application
// resets it the load goes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LoadNodeClient.h"
#include "LoadNodeRig.h"
#include "cfgfile.h"
#include "targetpaths.h"

namespace {

constexpr uint32_t kShare = 0, kExclusive = 2, kReset = 9;

// The quiesce request's frame: the sqlca, two unused texts, the table, the
// schema and the mode word.
std::vector<unsigned char> quiesceFrame(const std::string& schema, const std::string& table, uint32_t mode) {
    std::vector<std::vector<uint8_t>> bytes(6);
    std::vector<uint32_t> kinds(6, SQLE_KVTRA_TEXT_IN);
    bytes[1] = {0};
    bytes[2] = {0};
    bytes[3].assign(table.begin(), table.end());
    bytes[3].push_back(0);
    bytes[4].assign(schema.begin(), schema.end());
    bytes[4].push_back(0);
    bytes[5] = {uint8_t(mode), uint8_t(mode >> 8), uint8_t(mode >> 16), uint8_t(mode >> 24)};
    kinds[5] = SQLE_KVTRA_U32_IN;
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 6 * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_QUIESCE, 6);
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (int k = 1; k < 6; ++k) r->triplet[k] = {uint32_t(bytes[k].size()), kinds[k], bytes[k].data()};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    if (kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length) != 0) return {};
    frame.resize(length);
    return frame;
}

// One application: a connection of its own, kept for its requests.
class Application {
public:
    Application() : fd_(zqtest::LoadNodeClient("KVTT", "sample").open()) {}
    ~Application() {
        if (fd_ >= 0) kvtChannelClose(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    // The quiesce's SQLCODE; 1 when the node did not answer.
    int32_t quiesce(uint32_t mode) {
        std::vector<unsigned char> answer;
        if (!zqtest::LoadNodeClient::exchange(fd_, quiesceFrame("APP", "T", mode), answer, 120000)) return 1;
        sqlca ca{};
        kvtSqlcaFromBytes(answer.data(), &ca);
        return ca.sqlcode;
    }

private:
    int fd_ = -1;
};

class TableQuiesceNode : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n",
                                &why))
            << why;
        // A lock wait behind the quiesce ends after two seconds instead of never.
        ASSERT_EQ(kvt::inst::updateConfig(rig_.install().layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database,
                                          [](kvt::inst::ConfigBlock& cfg) { return cfg.set("LOCKTIMEOUT", "2"); }),
                  0);
        const zqtest::ProgramEnd started = rig_.startNode();
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void TearDown() override { rig_.stop(); }
    // A load of the lines through a connection of its own: its SQLCODE, 1
    // when the node did not answer.
    int32_t load(const std::string& name, const std::string& lines) {
        const zqtest::LoadAnswer a = rig_.load("APP", "T", 'I', rig_.scratch().write(name, lines));
        if (a.answered && a.ca.sqlcode < 0)
            std::fprintf(stderr, "load: %d [%.*s]\n", int(a.ca.sqlcode), int(std::max<int16_t>(0, a.ca.sqlerrml)),
                         a.ca.sqlerrmc);
        return a.answered ? a.ca.sqlcode : 1;
    }

    zqtest::LoadNodeRig rig_{"quiescenode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                             KVT_SYS_LIBRARY, DATAUTIL_LIBRARY}};
};

TEST_F(TableQuiesceNode, AnotherApplicationsExclusiveQuiesceKeepsItsTableUntilItsReset) {
    Application holder, other;
    ASSERT_TRUE(holder.connected() && other.connected()) << rig_.diagnostics();
    ASSERT_EQ(holder.quiesce(kExclusive), 0) << rig_.diagnostics();
    // The other application's quiesce of the same table is refused, and
    // leaves the exclusive quiesce as it was (its reset still lifts it).
    for (const uint32_t mode : {kShare, kExclusive}) {
        SCOPED_TRACE(mode);
        EXPECT_LT(other.quiesce(mode), 0);
    }
    EXPECT_LT(load("during.del", "1,\"during\"\n"), 0) << "a load beside another application's exclusive quiesce";
    ASSERT_EQ(holder.quiesce(kReset), 0);
    EXPECT_EQ(other.quiesce(kShare), 0) << "the table is free";
    EXPECT_EQ(other.quiesce(kReset), 0);
    EXPECT_EQ(load("after.del", "2,\"after\"\n"), 0);
    rig_.stop();
    std::string failure;
    EXPECT_EQ(rig_.rowsOf("APP.T", &failure), (std::vector<std::string>{"2,\"after\""})) << failure;
    const zqtest::ProgramEnd check = rig_.check();
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
