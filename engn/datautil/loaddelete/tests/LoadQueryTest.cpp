// LOAD QUERY (sqluqagt) on a real agent: the request block as the engine
// hands it over, on tables with and without a load to report; a load
// stopped by a kill leaves its message file, which the query hands out in
// batches of at most twenty in file order, the counters on the call that
// fills no slot; the refusals of a bad name, path or kind change nothing.
#include <thread>
#include <vector>

#include "DeletePhaseFixture.h"
#include "loadqueryrequest.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluvld.h"
#include "sqluq.h"

namespace {

using namespace deletetest;
using loadquerytest::QueryRequest;

class LoadQuery : public DeletePhaseLoad {};

TEST_P(LoadQuery, RefusedRequestsAnswerTheirCodeAndChangeNothing) {
    harness_->run([&](sqle_agent_privatecb*) {
        struct Case {
            std::string name;
            int32_t kind;
            int32_t code;
        } cases[] = {
            {"KVTOWNER.NOSUCH", 0, -2306},
            {std::string(97, 'S') + ".T", 0, -2203},
            {"KVTOWNER." + std::string(391, 'T'), 0, -2203},
            {std::string(96, 'S') + ".T", 0, -2306},
            {"KVTOWNER." + std::string(390, 'T'), 0, -2306},
            {"KVTOWNER.T", 2, -2038},
            {scratch_.folder("nothing"), 1, 3523},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.substr(0, 40) + " kind " + std::to_string(c.kind));
            QueryRequest q(c.name);
            q.kind = c.kind;
            q.flags = uint16_t(0x01);
            EXPECT_EQ(q.run(), 64u);
            EXPECT_EQ(q.ca.sqlcode, c.code) << tokensOf(q.ca);
            EXPECT_EQ(q.wanted, 0);
        }
    });
}

TEST_P(LoadQuery, TwoLoadFoldersUnderAPathAreRefusedAndANameThatDoesNotReadBackToo) {
    const std::string path = scratch_.folder("tmppath");
    std::filesystem::create_directories(path + "/KVT00004.PID/KVT00001.OID");
    std::filesystem::create_directories(path + "/KVT00005.PID/KVT00001.OID");
    const std::string odd = scratch_.folder("oddpath");
    std::filesystem::create_directories(odd + "/KVT0004a.PID/KVT00001.OID");
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest two(path);
        two.kind = 1;
        (void)two.run();
        EXPECT_EQ(two.ca.sqlcode, 3538);
        QueryRequest bad(odd);
        bad.kind = 1;
        (void)bad.run();
        EXPECT_EQ(bad.ca.sqlcode, -2036);
    });
    EXPECT_TRUE(std::filesystem::exists(path + "/KVT00004.PID/KVT00001.OID"));
}

TEST_P(LoadQuery, ATableWithoutAPendingLoadReportsNoMessagesAndZeroCounters) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(300);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode;
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01);
        for (uint32_t& w : q.words) w = 77;
        EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        EXPECT_EQ(q.wanted, 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(q.words[i], 0u) << i;
        EXPECT_EQ(q.words[12] & 0x40, 0u) << "not load pending";
    });
}

// A load killed in its delete phase leaves the table load pending with its
// message file: the query gives the phase line, then the file's messages
// twenty at a time in file order, then a call without slots that brings
// the counters; message mode 2 goes on where the last call stopped.
TEST_P(LoadQuery, AStoppedLoadsMessagesComeInBatchesOfTwentyThenTheCounters) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    harness_.reset();
    ASSERT_EQ(zqtest::inChild([&] {
                  open();
                  harness_->run([&](sqle_agent_privatecb* agent) {
                      kvtKillPointSet("deletephase.row", 3);
                      sqlca ca;
                      (void)load(agent, file, 'R', ca);
                  });
                  return 4;
              }),
              KVT_KILLPOINT_STATUS);
    open();
    // The file's records, read here as the reference.
    std::vector<int32_t> codes;
    for (const auto& [code, tokens] : messages()) codes.push_back(code);
    ASSERT_GT(codes.size(), 5u);
    harness_->run([&](sqle_agent_privatecb*) {
        std::vector<int32_t> got;
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01);
        q.wanted = 20;
        ASSERT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        EXPECT_NE(q.words[12] & 0x40, 0u) << "load pending";
        ASSERT_GE(q.wanted, 2);
        EXPECT_EQ(q.slots[0].sqlcode, 3532);
        int first = 0;
        while (first < q.wanted && q.slots[first].sqlcode != 0) ++first;  // the phase lines end with a slot of 0
        for (int i = first + 1; i < q.wanted; ++i) got.push_back(q.slots[i].sqlcode);
        int calls = 0;
        for (;;) {
            QueryRequest next("KVTOWNER.T");
            next.wanted = 7;
            ASSERT_EQ(next.run(), 0u) << next.ca.sqlcode;
            ASSERT_LE(next.wanted, 7);
            if (next.wanted == 0) {
                EXPECT_EQ(next.words[0], 700u) << "rows read";
                break;
            }
            for (int i = 0; i < next.wanted; ++i) got.push_back(next.slots[i].sqlcode);
            ASSERT_LT(++calls, 100);
        }
        EXPECT_EQ(got, codes);
    });
}

// A clean-up through a temporary-files path deletes only in the folder the
// table's location file names: a copy of the scheme elsewhere is refused
// with -2036 and keeps its files.
TEST_P(LoadQuery, ACleanUpThroughAPathOutsideTheTablesLocationDeletesNothing) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(100);
    harness_.reset();
    ASSERT_EQ(zqtest::inChild([&] {
                  open();
                  harness_->run([&](sqle_agent_privatecb* agent) {
                      kvtKillPointSet("deletephase.row", 1);
                      sqlca ca;
                      (void)load(agent, file, 'R', ca);
                  });
                  return 4;
              }),
              KVT_KILLPOINT_STATUS);
    open();
    char pid[16], oid[16];
    std::snprintf(pid, sizeof pid, "KVT%05X.PID", unsigned(pool_));
    std::snprintf(oid, sizeof oid, "KVT%05X.OID", unsigned(table_));
    const std::string elsewhere = scratch_.folder("elsewhere");
    const std::string folder = elsewhere + "/" + pid + "/" + oid;
    std::filesystem::create_directories(folder);
    for (const char* name : {"load.rid", "load.msg"}) std::ofstream(folder + "/" + name) << "keep";
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest q(elsewhere);
        q.kind = 1;
        q.flags = uint16_t(0x10 | 0x20 | 0x04);
        EXPECT_EQ(q.run(), 64u);
        EXPECT_EQ(q.ca.sqlcode, -2036) << tokensOf(q.ca);
    });
    EXPECT_TRUE(std::filesystem::exists(folder + "/load.rid"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/load.msg"));
}

// A LOAD QUERY of T from a second agent on a thread of its own, while the
// load waits at a phase line (each phase's start and end): the phase line
// (3532 and its phase), then 3533 in the build phase or 3534 in the delete
// phase, then a slot of 0; message mode 1, the file closed by the call.
struct PhaseSeen {
    std::vector<int32_t> codes;
    std::string phase;
};
std::vector<PhaseSeen> g_seen;
zqtest::KvtEngineHarness* g_harness = nullptr;
int (*g_realTimeText)(char*) = nullptr;

int timeTextWithAQuery(char* text) {
    std::thread second([] {
        uint32_t edu = 0;
        ASSERT_EQ(kvtEduAdoptThread("loadquery", &edu), 0);
        sqle_agent_privatecb* agent = nullptr;
        ASSERT_EQ(kvtAgentCreate(&g_harness->database(), &g_harness->application(), &agent), 0);
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01 | 0x08);
        q.mode = 1;
        EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        PhaseSeen seen;
        for (int i = 0; i < q.wanted; ++i) seen.codes.push_back(q.slots[i].sqlcode);
        if (q.wanted > 0) seen.phase = tokensOf(q.slots[0]);
        g_seen.push_back(seen);
        EXPECT_EQ(kvtAgentDestroy(agent), 0);
        (void)kvtEduReleaseThread();
    });
    second.join();
    return g_realTimeText(text);
}

TEST_P(LoadQuery, ARunningLoadReportsEachPhaseToAQueryFromASecondAgent) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    g_seen.clear();
    g_harness = harness_.get();
    g_realTimeText = sqlulPhaseTimeText;
    sqlulPhaseTimeText = timeTextWithAQuery;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    sqlulPhaseTimeText = g_realTimeText;
    // The phases in order, each seen at its lines with its own detail slot.
    std::vector<std::string> phases;
    for (const PhaseSeen& s : g_seen) {
        SCOPED_TRACE(s.phase);
        ASSERT_GE(s.codes.size(), 2u);
        EXPECT_EQ(s.codes[0], 3532);
        const std::vector<int32_t> expected =
            s.phase == "BUILD"    ? std::vector<int32_t>{3532, 3533, 0}
            : s.phase == "DELETE" ? std::vector<int32_t>{3532, 3534, 0}
                                  : std::vector<int32_t>{3532, 0};
        EXPECT_EQ(std::vector<int32_t>(s.codes.begin(), s.codes.begin() + std::min(s.codes.size(), expected.size())),
                  expected);
        if (phases.empty() || phases.back() != s.phase) phases.push_back(s.phase);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"LOAD", "BUILD", "DELETE"}));
}

TEST(LoadQueryNames, ATemporaryFilesNameGivesItsIdsOnlyWithDecimalDigits) {
    struct Case {
        const char* name;
        int taken;
        uint16_t pool, table;
    } cases[] = {
        {"LFB00004.L0000001.kvtutmp", 1, 4, 1},
        {"LFB65535.L0065535.kvtutmp", 1, 65535, 65535},
        {"LFB0000A.L0000001.kvtutmp", 0, 0, 0},   // a hexadecimal digit
        {"LFB00004.L00 0001.kvtutmp", 0, 0, 0},   // a blank among the digits
        {"LFB00004.X0000001.kvtutmp", 0, 0, 0},   // no 'L' at 9
        {"LFB00004.L0000001.kvtutmq", 0, 0, 0},
        {"LFB00004.L0000001.kvtutmp1", 0, 0, 0},  // 26 characters
        {"LFB99999.L0000001.kvtutmp", 0, 0, 0},   // past a table space id
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t pool = 0, table = 0;
        EXPECT_EQ(sqluqParseLfbName(c.name, &pool, &table), c.taken);
        EXPECT_EQ(pool, c.pool);
        EXPECT_EQ(table, c.table);
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadQuery, ::testing::Values(false));

}  // namespace
