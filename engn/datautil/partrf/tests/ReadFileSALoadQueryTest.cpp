// LOAD QUERY of a partitioned load on the coordinator's node of the engine
// harness: the load's work area names node 0 as the coordinator, nodes 1
// and 2 as partitioning and loading nodes; the query hands out each
// node's files through its read-file sub-agent, one partition's piece per
// call with its header and status, a loading node's counters and phase
// with its first piece, the message files in file order; the
// call that ends the stream (flag 0x04) cleans the nodes up.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "loadqueryrequest.h"
#include "partrftestsupport.h"
#include "sqluq.h"
#include "sqlusReadFileSA.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using namespace partrftest;
using loadquerytest::QueryRequest;
namespace fs = std::filesystem;

constexpr uint16_t kPool = 4, kTable = 9;

// `n` message records whose codes tell the node and the record.
std::string messages(int node, int n, std::vector<int32_t>* codes) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        sqlca ca;
        sqloinca(&ca);
        ca.sqlcode = 3000 + node * 1000 + i;
        codes->push_back(ca.sqlcode);
        out.append(reinterpret_cast<const char*>(&ca), sizeof ca);
    }
    return out;
}

uint32_t word(const sqlca& ca, int i) {
    uint32_t w = 0;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(&ca) + 4 * i, 4);
    return w;
}

class ReadFileSALoadQuery : public testing::Test {
protected:
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"partrfquery"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
    datautiltest::DiagCapture diag;
};

TEST_F(ReadFileSALoadQuery, EachNodesCountersPhaseAndMessagesComeInPiecesThenTheLastCallCleansTheNodesUp) {
    const uint32_t progress[SQLUS_RF_INFO_WORDS] = {500};
    std::map<int, std::string> bases;
    std::map<int, std::vector<int32_t>> codes;
    const std::map<int, int> counts = {{1, 45}, {2, 7}};
    for (int node : {1, 2}) {
        // Node n: 100 n rows read, 10 n loaded; node 1 in its build phase.
        uint32_t own[SQLUS_RF_INFO_WORDS] = {};
        own[0] = 100u * uint32_t(node);
        own[3] = 10u * uint32_t(node);
        own[SQLUQ_W_PHASE] = node == 1 ? 2 : 0;
        harness.run([&](sqle_agent_privatecb* agent) { bases[node] = runningLoad(agent, kPool, kTable, own); }, node);
        writeFile(bases[node] + ".msg", messages(node, counts.at(node), &codes[node]));
        writeFile(bases[node] + ".part", messages(node + 10, 3, &codes[node + 10]));
    }
    std::map<std::pair<uint32_t, uint32_t>, std::vector<int32_t>> got;  // (node, kind) -> codes
    std::map<std::pair<uint32_t, uint32_t>, int> answers;
    std::map<uint32_t, std::pair<int32_t, int32_t>> counters;  // node -> (read, loaded)
    std::map<uint32_t, std::string> phases;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            // The coordinator's own load entry names the table here; its
            // pre-partitioning messages lie beside it.
            bases[0] = runningLoad(agent, kPool, kTable, progress);
            writeFile(bases[0] + ".prep", messages(0, 2, &codes[0]));
            SQLU_PARTITION_AREA* area = nullptr;
            ASSERT_EQ(sqluGetCatalogWorkArea(&area), 0);
            const int16_t both[2] = {1, 2};
            SQLU_PARTITION_ROLES roles{0, 0, both, 2, both, 2, "KVTOWNER.PARTED"};
            sqlca ca{};
            ASSERT_EQ(sqluCatalogSetEntry(area, &roles, agent, &ca), 0);
            for (int call = 0;; ++call) {
                ASSERT_LT(call, 40) << "the query never ended its stream";
                QueryRequest q("KVTOWNER.PARTED");
                // The call that ends the stream cleans the nodes up (0x04).
                q.flags = uint16_t(SQLUQ_PARTITIONED | SQLUQ_MSGFILE_NAME | (call == 0 ? SQLUQ_OPEN_MSGFILE : 0));
                q.wanted = 20;
                ASSERT_EQ(q.run(), 0u) << q.ca.sqlcode;
                if (q.wanted == 0) {
                    EXPECT_EQ(q.flags & SQLUQ_PARTITION_HEADER, 0);
                    break;
                }
                ASSERT_GE(q.wanted, 2);
                EXPECT_NE(q.flags & SQLUQ_PARTITION_HEADER, 0);
                const std::pair<uint32_t, uint32_t> key{word(q.slots[0], 2), word(q.slots[0], 3)};
                EXPECT_EQ(q.slots[1].sqlcode, 0) << "node " << key.first << " kind " << key.second;
                int first = 2;
                if (key.second == SQLUS_RF_MSG && answers[key] == 0) {
                    // A loading node's first piece: its counters and its phase.
                    counters[key.first] = {q.slots[0].sqlerrd[0], q.slots[0].sqlerrd[3]};
                    EXPECT_EQ(q.slots[2].sqlcode, 3532);
                    phases[key.first] = std::string(q.slots[2].sqlerrmc, size_t(q.slots[2].sqlerrml));
                    first = 3;
                }
                ++answers[key];
                for (int i = first; i < q.wanted; ++i) got[key].push_back(q.slots[i].sqlcode);
            }
            // The work area went with the end of the stream.
            QueryRequest after("KVTOWNER.PARTED");
            after.flags = uint16_t(SQLUQ_PARTITIONED);
            EXPECT_EQ(after.run(), 64u);
            EXPECT_EQ(after.ca.sqlcode, -3012);
        },
        0);
    EXPECT_EQ(counters[1], std::make_pair(100, 10));
    EXPECT_EQ(counters[2], std::make_pair(200, 20));
    EXPECT_EQ(phases[1], "BUILD");
    EXPECT_EQ(phases[2], "LOAD");
    // Node 1's 45 records in pieces of 17 and 18; node 2's 7 at once.
    EXPECT_EQ((got[{1, SQLUS_RF_MSG}]), codes[1]);
    EXPECT_EQ((got[{2, SQLUS_RF_MSG}]), codes[2]);
    EXPECT_EQ((answers[{1, SQLUS_RF_MSG}]), 3);
    EXPECT_EQ((answers[{2, SQLUS_RF_MSG}]), 1);
    EXPECT_EQ((got[{1, SQLUS_RF_PART}]), codes[11]);
    EXPECT_EQ((got[{2, SQLUS_RF_PART}]), codes[12]);
    EXPECT_EQ((got[{0, SQLUS_RF_PREP}]), codes[0]);
    EXPECT_EQ((answers[{0, SQLUS_RF_COORD}]), 2) << "sections 0 and 4 name the coordinator";
    for (const auto& [node, base] : bases)
        for (const char* s : {".msg", ".part", ".prep"})
            EXPECT_FALSE(fs::exists(base + s)) << "node " << node << " kept " << s;
}

// A loading node whose load list holds no load for the table (its part not
// started yet, or ended and gone) answers with its header and status only:
// no phase slot and no counters, as if it were loading with nothing read;
// the node beside it that runs its load still shows its phase and counters.
TEST_F(ReadFileSALoadQuery, ALoadingNodeWithoutItsLoadShowsNoPhaseAndNoCounters) {
    std::map<int, std::string> bases;
    std::vector<int32_t> codes;
    uint32_t own[SQLUS_RF_INFO_WORDS] = {};
    own[0] = 70;
    own[3] = 7;
    harness.run([&](sqle_agent_privatecb* agent) { bases[1] = runningLoad(agent, kPool, kTable, own); }, 1);
    writeFile(bases[1] + ".msg", messages(1, 4, &codes));
    std::map<uint32_t, std::vector<sqlca>> first;  // node -> its loading piece's slots
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            const uint32_t progress[SQLUS_RF_INFO_WORDS] = {70};
            bases[0] = runningLoad(agent, kPool, kTable, progress);
            SQLU_PARTITION_AREA* area = nullptr;
            ASSERT_EQ(sqluGetCatalogWorkArea(&area), 0);
            const int16_t none[1] = {0}, loading[2] = {1, 2};
            SQLU_PARTITION_ROLES roles{0, 0, none, 0, loading, 2, "KVTOWNER.PARTED"};
            sqlca ca{};
            ASSERT_EQ(sqluCatalogSetEntry(area, &roles, agent, &ca), 0);
            for (int call = 0;; ++call) {
                ASSERT_LT(call, 40) << "the query never ended its stream";
                QueryRequest q("KVTOWNER.PARTED");
                q.flags = uint16_t(SQLUQ_PARTITIONED | SQLUQ_MSGFILE_NAME | (call == 0 ? SQLUQ_OPEN_MSGFILE : 0));
                q.wanted = 20;
                ASSERT_EQ(q.run(), 0u) << q.ca.sqlcode;
                if (q.wanted == 0) break;
                ASSERT_GE(q.wanted, 2);
                const uint32_t node = word(q.slots[0], 2);
                if (word(q.slots[0], 3) == SQLUS_RF_MSG && !first.count(node))
                    first[node].assign(q.slots, q.slots + q.wanted);
            }
        },
        0);
    ASSERT_EQ(first.size(), 2u);
    const std::vector<sqlca>& running = first[1];
    ASSERT_EQ(running.size(), 3u + codes.size());
    EXPECT_EQ(running[0].sqlerrd[0], 70);
    EXPECT_EQ(running[0].sqlerrd[3], 7);
    EXPECT_EQ(running[2].sqlcode, 3532);
    EXPECT_EQ(std::string(running[2].sqlerrmc, size_t(running[2].sqlerrml)), "LOAD");
    EXPECT_EQ(running[3].sqlcode, codes[0]);
    const std::vector<sqlca>& idle = first[2];
    ASSERT_EQ(idle.size(), 2u) << "header and status only";
    EXPECT_EQ(idle[1].sqlcode, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idle[0].sqlerrd[i], 0) << "counter " << i;
}

// After the load: the coordinator recorded every loading node's final
// status and counters in its area (flag 0x20, the counters in the status's
// sqlerrd). A node that still holds its load answers with its own
// counters and phase; one that let its load go (node 2 here) gets the
// recorded counters in its header, with no phase slot.
TEST_F(ReadFileSALoadQuery, ANodeThatLetItsEndedLoadGoShowsTheCountersTheLoadsEndRecorded) {
    uint32_t own[SQLUS_RF_INFO_WORDS] = {};
    own[0] = 70;
    own[3] = 7;
    std::string base;
    harness.run([&](sqle_agent_privatecb* agent) { base = runningLoad(agent, kPool, kTable, own); }, 1);
    std::vector<int32_t> codes;
    writeFile(base + ".msg", messages(1, 2, &codes));
    const int32_t recorded[6] = {90, 0, 80, 80, 10, 0};  // read, skipped, committed, loaded, rejected, deleted
    std::map<uint32_t, std::vector<sqlca>> first;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            const uint32_t progress[SQLUS_RF_INFO_WORDS] = {70};
            (void)runningLoad(agent, kPool, kTable, progress);  // the query finds the table by its load
            SQLU_PARTITION_AREA* area = nullptr;
            ASSERT_EQ(sqluGetCatalogWorkArea(&area), 0);
            const int16_t none[1] = {0}, loading[2] = {1, 2};
            SQLU_PARTITION_ROLES roles{0, 0, none, 0, loading, 2, "KVTOWNER.PARTED"};
            sqlca ca{};
            ASSERT_EQ(sqluCatalogSetEntry(area, &roles, agent, &ca), 0);
            for (const int node : {1, 2}) {
                SQLU_PARTITION_ENTRY& e = area->sections[3].entries[node];
                sqloinca(&e.ca);
                std::memcpy(e.ca.sqlerrd, recorded, sizeof recorded);
                e.flags |= 0x20;
            }
            for (int call = 0;; ++call) {
                ASSERT_LT(call, 40) << "the query never ended its stream";
                QueryRequest q("KVTOWNER.PARTED");
                q.flags = uint16_t(SQLUQ_PARTITIONED | SQLUQ_MSGFILE_NAME | (call == 0 ? SQLUQ_OPEN_MSGFILE : 0));
                q.wanted = 20;
                ASSERT_EQ(q.run(), 0u) << q.ca.sqlcode;
                if (q.wanted == 0) break;
                const uint32_t node = word(q.slots[0], 2);
                if (word(q.slots[0], 3) == SQLUS_RF_MSG && !first.count(node))
                    first[node].assign(q.slots, q.slots + q.wanted);
            }
        },
        0);
    ASSERT_EQ(first.size(), 2u);
    const std::vector<sqlca>& holding = first[1];
    ASSERT_EQ(holding.size(), 3u + codes.size());
    EXPECT_EQ(holding[0].sqlerrd[0], 70) << "its own load's counters";
    EXPECT_EQ(holding[2].sqlcode, 3532);
    const std::vector<sqlca>& gone = first[2];
    ASSERT_EQ(gone.size(), 2u) << "header and status only";
    EXPECT_EQ(gone[1].sqlcode, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gone[0].sqlerrd[i], recorded[i]) << "counter " << i;
}

}  // namespace
