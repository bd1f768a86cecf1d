// Load statistics of the EDU that places rows: the handle made only with an
// option byte, rows handed to the engine, and the catalog update's answers
// (2313 only written, 100 as -2310 "100", a failure copied into the
// agent's sqlca), the handle freed always.
#include <gtest/gtest.h>

#include <cstring>

#include "PipelineTestSupport.h"
#include "kvtnumbers.h"
#include "sqlrstats.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;

int32_t gAnswer = 0;
int gCalls = 0;
int scriptedCatalog(sqle_agent_privatecb*, SQLR_TSTAT* handle, const SQLD_TCB*, uint8_t, struct sqlca* ca) {
    ++gCalls;
    uint64_t rows = 0;
    EXPECT_EQ(sqlrTstatRows(handle, &rows), 0);
    EXPECT_EQ(rows, 3u);
    sqlegsca(gAnswer, 0, nullptr, nullptr, ca);
    return gAnswer < 0 ? gAnswer : 0;
}

struct StatsLoad : LoadBlocks {
    StatsLoad() : LoadBlocks({1, 1, 0}, false) {
        tcb.columnCount = 1;
        tcb.columns = &column;
        cacb.tableTCB = &tcb;
        cacb.updateCatalogStats = scriptedCatalog;
        options.statsMask = SQLR_TSTAT_TABLE;
    }
    SQLD_COLUMN column{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0};
    SQLD_TCB tcb{};
};

// Starts the statistics and hands three rows to the handle.
void collect(StatsLoad& s) {
    ASSERT_EQ(sqlulStartStats(nullptr, &s.cacb, s.options.statsMask), 0);
    ASSERT_NE(s.cacb.statsHandle, nullptr);
    auto* values = static_cast<sqlz_value*>(s.cacb.statsValues);
    for (int32_t v : {1, 2, 2}) {
        values[0] = sqlz_value{};
        values[0].type = SQLV_TYPE_INTEGER;
        values[0].length = 4;
        values[0].data = &v;
        ASSERT_EQ(sqlulRowStats(&s.cacb), 0);
    }
    ASSERT_EQ(sqlulSummarizeStats(&s.cacb), 0);
}

TEST(EduAgentStats, NoOptionByteMakesNoHandle) {
    AdoptedThread thread;
    StatsLoad s;
    EXPECT_EQ(sqlulStartStats(nullptr, &s.cacb, 0), 0);
    EXPECT_EQ(s.cacb.statsHandle, nullptr);
    s.tcb.columnCount = 0;
    EXPECT_EQ(sqlulStartStats(nullptr, &s.cacb, SQLR_TSTAT_TABLE), 0);
    EXPECT_EQ(s.cacb.statsHandle, nullptr);
    EXPECT_EQ(s.options.statsMask, 0) << "no columns: no statistics";
}

TEST(EduAgentStats, TheCatalogUpdatesAnswersReachTheLoad) {
    AdoptedThread thread;
    struct Case {
        int32_t answer;
        int32_t result;
        int32_t agentCode;
        size_t records;
    } cases[] = {
        {0, 0, 0, 0},
        {2313, 0, 0, 1},          // only written to the message file
        {100, -2310, -2310, 0},   // token "100"
        {-1234, -1234, -1234, 1}, // copied into the agent's sqlca and written
    };
    for (const Case& k : cases) {
        StatsLoad s;
        s.openMessageFile();
        collect(s);
        gAnswer = k.answer;
        gCalls = 0;
        EXPECT_EQ(sqlustat(&s.cacb, 'C', &s.ca), k.result) << k.answer;
        EXPECT_EQ(gCalls, 1);
        EXPECT_EQ(s.ca.sqlcode, k.agentCode) << k.answer;
        if (k.answer == 100) {
            EXPECT_EQ(std::string(s.ca.sqlerrmc, size_t(s.ca.sqlerrml)), "100");
            EXPECT_EQ(std::string(s.ca.sqlerrp, 8), "sqlustat");
        }
        EXPECT_EQ(s.messages().size(), k.records) << k.answer;
        EXPECT_EQ(s.cacb.statsHandle, nullptr) << "the handle is freed always";
        EXPECT_EQ(s.poolUsed(), 0u);
    }
}

}  // namespace
