// A load from a cursor into a table over three kvtinstd nodes, as a user
// issues it (`ctest -R CursorMppLoadProcess`): the source table with a CLOB
// lies on node 0, where the load is issued; its values past the inline
// most travel by locator, which the coordinator turns into LOB files before
// the rows leave the node. Read back by kvteng from the stopped instance,
// the three nodes' rows are the source's as a multiset, each on the node
// its key's bucket names under the test's own map and CRC-32; the load's
// counters are the source's rows, no LOB file is left behind, and every
// node's log shows no block the load left unfreed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "partitioneddbnodes.h"

namespace {

using partcoordtest::kDbNodes;

constexpr int kRows = 300;
constexpr const char* kStatement = "SELECT C1, C2, DOC FROM KVTOWNER.DOCSRC";

class CursorMppLoadProcess : public partcoordtest::PartitionedDbTest {
protected:
    void SetUp() override {
        PartitionedDbTest::SetUp();
        if (HasFatalFailure()) return;
        for (const std::string& text : {
                 std::string("CREATE DATABASE PARTITION GROUP G0 ON DBPARTITIONNUMS (0)"),
                 std::string("CREATE TABLESPACE SRCTS IN DATABASE PARTITION GROUP G0 MANAGED BY SYSTEM USING ('SRCTS')"),
                 std::string("CREATE TABLESPACE DOCTS MANAGED BY SYSTEM USING ('DOCTS')"),
                 std::string("CREATE TABLE KVTOWNER.DOCSRC (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M)) "
                             "IN SRCTS"),
                 std::string("CREATE TABLE KVTOWNER.DOCS (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, DOC CLOB(1M)) "
                             "IN DOCTS PARTITIONING KEY (C1, C2)"),
                 // Every fourth value 40,000 bytes or more (a locator), some null, the rest short.
                 "INSERT INTO KVTOWNER.DOCSRC WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(kRows - 1) +
                     ") SELECT i * 7919 - 40000, 'k' || (i % 17), CASE WHEN i % 11 = 0 THEN NULL "
                     "WHEN i % 4 = 0 THEN replace(hex(zeroblob(20000 + i)), '00', 'ab') ELSE 'd' || i END FROM n",
             })
            ASSERT_EQ(ddl(text), 0) << text;
        stopInstance();
        ASSERT_EQ(setMap("KVTDEFAULTGROUP", m_map), "");
        ASSERT_TRUE(startInstance());
    }
    void TearDown() override {
        stopInstance();
        PartitionedDbTest::TearDown();
    }
    // The load of DOCS from the cursor on node 0, by PARTITION_AND_LOAD
    // unless another mode is given.
    Loaded loadFromCursor(uint16_t mode = 0) {
        const unsigned low = zqtest::freePortRange(32);
        std::vector<zqtest::LoadParm> more = zqtest::rowCountRooms();
        more.push_back(zqtest::loadParm16(61, 1));  // the options are given
        more.push_back(zqtest::loadParm16(68, mode));
        more.push_back(zqtest::loadParm16(72, uint16_t(low)));
        more.push_back(zqtest::loadParm16(73, uint16_t(low + 31)));
        const std::vector<unsigned char> frame = zqtest::loadFrame("KVTOWNER", "DOCS", 'I', "", 0, "", "", kStatement, more);
        Loaded l;
        l.answer = zqtest::LoadNodeClient("KVTT", "sample").run(frame, 300000);
        l.counts = zqtest::rowCountsOf(frame, l.answer);
        return l;
    }
    // The files under the instance's folders whose name begins with `stem`.
    std::vector<std::string> filesNamed(const std::string& stem) {
        std::vector<std::string> out;
        std::error_code ec;
        for (int n = 0; n < kDbNodes; ++n)
            for (auto it = std::filesystem::recursive_directory_iterator(databaseFolder(n), ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->path().filename().string().starts_with(stem)) out.push_back(it->path().string());
        return out;
    }
    const std::vector<uint16_t> m_map = partcoordtest::blockMap();
};

TEST_F(CursorMppLoadProcess, EveryRowLandsOnItsNodeWithItsLobAndNoLobFileStays) {
    const Loaded l = loadFromCursor();
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    ASSERT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[0], uint64_t(kRows));  // read
    EXPECT_EQ(l.counts[2], uint64_t(kRows));  // loaded
    EXPECT_EQ(l.counts[3], 0u);               // rejected
    EXPECT_EQ(filesNamed("xlob.lob"), std::vector<std::string>{});
    const std::string log = diagnostics();
    EXPECT_EQ(log.find("Unfreed block"), std::string::npos) << "the load gives back what it made\n" << log;
    stopInstance();
    std::vector<std::string> source = dumpNode(0, "DOCSRC"), loaded;
    ASSERT_EQ(source.size(), size_t(kRows));
    int misplaced = 0;
    for (int n = 0; n < kDbNodes; ++n)
        for (const std::string& row : dumpNode(n, "DOCS")) {
            std::vector<bool> nulls;
            const std::vector<std::string> f = partcoordtest::csvFields(row, &nulls);
            ASSERT_GE(f.size(), 3u) << row.substr(0, 80);
            if (m_map[partcoordtest::bucketOfIntText(std::stoi(f[0]), f[1], nulls[1])] != n && !misplaced++)
                ADD_FAILURE() << "on node " << n << ": " << row.substr(0, 80);
            loaded.push_back(row);
        }
    std::sort(source.begin(), source.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded.size(), source.size());
    EXPECT_TRUE(loaded == source) << "the loaded rows differ from the source's";
    EXPECT_EQ(misplaced, 0);
    ASSERT_TRUE(startInstance());
}

// PARTITION_ONLY from a cursor: the partition files would be named after
// the load's input file, which a cursor does not have; the load is refused
// with -3004 by its catalog step's mode check, before any sub-agent that
// moves rows starts, leaving nothing held: DOCS stays empty on every node
// and the cursor's PARTITION_AND_LOAD that follows loads every row.
TEST_F(CursorMppLoadProcess, PartitionOnlyFromACursorIsRefusedWith3004BeforeAnyRowMoves) {
    const Loaded l = loadFromCursor(1);
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    EXPECT_EQ(l.answer.ca.sqlcode, -3004) << diagnostics();
    const std::string log = diagnostics();
    for (const char* started : {"Pre-Partitioning Sub-agent is running!", "Mini-BM Sub-agent is running!",
                                "Load SA is running!", "MiniTask Sub-agent is running!"})
        EXPECT_EQ(log.find(started), std::string::npos) << started << "\n" << log;
    EXPECT_EQ(log.find("Unfreed block"), std::string::npos) << log;
    stopInstance();
    for (int n = 0; n < kDbNodes; ++n) EXPECT_EQ(dumpNode(n, "DOCS"), std::vector<std::string>{}) << "node " << n;
    ASSERT_TRUE(startInstance());
    const Loaded again = loadFromCursor();
    ASSERT_GE(again.answer.ca.sqlcode, 0) << diagnostics();
    ASSERT_EQ(again.counts.size(), 6u);
    EXPECT_EQ(again.counts[2], uint64_t(kRows));
}

}  // namespace
