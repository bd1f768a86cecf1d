// The choice of parallelism: the CPU parallelism by the table, the action
// and the request, its memory check with message 3039, the buffer
// manipulators by the containers of the table's table spaces, the media
// writers, and the statistics letters.
#include <gtest/gtest.h>

#include <cstring>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;
using zqtest::KvtEngineHarness;

struct Blocks : LoadBlocks {
    Blocks() : LoadBlocks({1, 1, 0}, false) {
        acb.pageBufSize = 34716;
        acb.numProcessors = 8;
        options.dataBufferPages = 100000;  // room for any parallelism
    }
};

int32_t gContainers = 0;
int32_t countHook(sqlucacb*, int32_t* count) {
    *count = gContainers;
    return 0;
}

TEST(LoadParallelism, TheTableTheActionAndTheRequestChooseTheFormatters) {
    AdoptedThread thread;
    struct Case {
        const char* what;
        int16_t requested;
        int32_t lobs, longs, datalinks;
        int32_t action;
        char mode;
        uint32_t cpus;
        int32_t expected;
    } cases[] = {
        {"a LOB column", 8, 1, 0, 0, 0, 'I', 8, 1},
        {"a long-field column", 8, 0, 1, 0, 0, 'I', 8, 1},
        {"a DATALINK column", 8, 0, 0, 1, 0, 'I', 8, 1},
        {"the delete phase", 8, 0, 0, 0, 13, 'I', 8, 1},
        {"RESTART", 8, 0, 0, 0, 0, ' ', 8, 1},
        {"TERMINATE", 8, 0, 0, 0, 0, 'T', 8, 1},
        {"requested", 4, 0, 0, 0, 0, 'I', 8, 4},
        {"40 requested", 40, 0, 0, 0, 0, 'R', 8, 30},
        {"not requested, 8 processors", 0, 0, 0, 0, 0, 'I', 8, 7},
        {"not requested, 5 processors", 0, 0, 0, 0, 0, 'I', 5, 5},
        {"negative counts as not requested", -3, 0, 0, 0, 0, 'I', 4, 4},
        {"not requested, 64 processors", 0, 0, 0, 0, 0, 'I', 64, 30},
    };
    for (const Case& k : cases) {
        Blocks b;
        b.options.cpuParallelism = k.requested;
        b.acb.tableHasLobs = k.lobs;
        b.acb.tableHasLongFields = k.longs;
        b.acb.tableHasDatalinks = k.datalinks;
        b.req.action = k.action;
        b.acb.loadMode = k.mode;
        b.acb.numProcessors = k.cpus;
        ASSERT_EQ(sqlulSetParallelism(&b.cacb, 0), 0);
        EXPECT_EQ(b.acb.cpuParallelism, k.expected) << k.what;
        EXPECT_EQ(b.table.numFormatters, k.expected) << k.what;
        EXPECT_EQ(b.acb.formatterCount, k.expected) << k.what;
    }
}

TEST(LoadParallelism, TheTableDescriptorsColumnsAreAsked) {
    AdoptedThread thread;
    Blocks b;
    SQLD_TCB tcb{};
    tcb.lobColumnCount = 1;
    b.cacb.tableTCB = &tcb;
    b.options.cpuParallelism = 12;
    ASSERT_EQ(sqlulSetParallelism(&b.cacb, 0), 0);
    EXPECT_EQ(b.acb.cpuParallelism, 1);
    EXPECT_EQ(b.acb.tableHasLobs, 1);
}

TEST(LoadParallelism, ASmallBudgetLowersItFurtherAndMessage3039NamesTheFinalValue) {
    AdoptedThread thread;
    datautiltest::DiagCapture diag;
    Blocks b;
    b.openMessageFile();
    b.options.cpuParallelism = 40;
    // a = 34,816: N formatters need 34,816 x 4N + 3N x 69,732 + 5N x 65,536 = 676,140 N bytes.
    b.options.dataBufferPages = 1000;  // 4,096,000 bytes: 6 formatters fit
    ASSERT_EQ(sqlulSetParallelism(&b.cacb, 0), 0);
    EXPECT_EQ(b.acb.cpuParallelism, 6);
    const auto records = b.messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sqlcode, 3039);
    EXPECT_EQ(std::string(records[0].sqlerrmc, size_t(records[0].sqlerrml)), "6");
    EXPECT_NE(diag.all().find("Load parallelism reduced from 40 to 6."), std::string::npos);
}

TEST(LoadParallelism, BufferManipulatorsByTheContainers) {
    AdoptedThread thread;
    struct Case {
        int32_t cpu;
        int16_t disk;
        int32_t containers;
        int32_t expected;
        int32_t mdc = 0;
    } cases[] = {
        {2, 0, 0, 1},       // CPU / 4 + 1
        {2, 0, 3, 3},       // raised to the containers
        {2, 0, 60, 50},     // capped at max(4 x CPU, 50)
        {20, 0, 90, 80},    // 4 x CPU above 50
        {12, 0, 1, 4},      // 12 / 4 + 1
        {2, 7, 60, 7},      // requested
        {2, 600, 0, 50},    // requested very high, capped
        {12, 0, 1, 4, 1},   // an MDC table's too: each block's buffers go to one of them
        {2, 3, 0, 3, 1},
    };
    for (const Case& k : cases) {
        Blocks b;
        b.cacb.mdcTable = k.mdc;
        b.acb.cpuParallelism = k.cpu;
        b.options.diskParallelism = k.disk;
        gContainers = k.containers;
        b.acb.countContainers = countHook;
        int32_t bms = 0;
        ASSERT_EQ(sqlulSetNumBMs(&b.cacb, &bms), 0);
        EXPECT_EQ(bms, k.expected) << k.cpu << "/" << k.disk << "/" << k.containers;
        EXPECT_EQ(b.table.numBMs, k.expected);
        // Computed once: a later call keeps the value.
        gContainers = 500;
        ASSERT_EQ(sqlulSetNumBMs(&b.cacb, &bms), 0);
        EXPECT_EQ(bms, k.expected);
    }
}

TEST(LoadParallelism, MediaWritersAreTheCopySessions) {
    AdoptedThread thread;
    Blocks b;
    SQLU_COPY_TARGETS copy{};
    copy.type = 'S';
    copy.sessions = 3;
    b.options.copy = &copy;
    ASSERT_EQ(sqlulSetParallelism(&b.cacb, 1), 0);
    EXPECT_EQ(b.table.numMediaWriters, 0);
    Blocks c;
    c.options.copy = &copy;
    ASSERT_EQ(sqlulSetParallelism(&c.cacb, 0), 0);
    EXPECT_EQ(c.table.numMediaWriters, 3);
}

TEST(LoadParallelism, StatisticsLettersAndTheDeferredIndexMode) {
    AdoptedThread thread;
    const struct {
        char letter;
        int32_t indexMode;
        uint8_t mask;
    } cases[] = {
        {'A', 1, 15}, {'B', 1, 3}, {'D', 1, 5}, {'E', 1, 7}, {'I', 1, 3}, {'T', 1, 1},
        {'X', 1, 11}, {'Y', 1, 11}, {'Z', 1, 0}, {'I', 3, 1}, {'A', 3, 5}, {'X', 3, 1},
    };
    for (const auto& k : cases) {
        Blocks b;
        b.options.statsLetter = k.letter;
        b.options.indexMode = k.indexMode;
        ASSERT_EQ(sqlulInitStatsOptions(nullptr, nullptr, &b.cacb), 0);
        EXPECT_EQ(b.options.statsMask, k.mask) << k.letter << " mode " << k.indexMode;
    }
}

TEST(LoadParallelism, ContainersOfARealTableSpace) {
    zqtest::ScratchFolder folder("parallelism");
    KvtEngineHarness harness(folder.path());
    ASSERT_EQ(harness.openCode(), 0);
    const sqlca ca = harness.run([&](sqle_agent_privatecb* agent) {
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::strcpy(def.name, "THREECONT");
        def.kind = SQLB_POOL_DMS;
        def.pageSize = 4096;
        def.extentSize = 4;
        def.containerCount = 3;
        for (int i = 0; i < 3; ++i) {
            std::snprintf(def.containers[i].path, sizeof def.containers[i].path, "cont%d.dat", i);
            def.containers[i].pages = 64;
        }
        uint16_t pool = 0;
        ASSERT_EQ(kvtStorageCreatePool(agent->database->globals, &def, &pool), 0);
        SQLD_TCB tcb{};
        tcb.poolId = int16_t(pool);
        Blocks b;
        b.cacb.pDbCB = agent->database;
        b.cacb.tableTCB = &tcb;
        b.acb.cpuParallelism = 2;
        int32_t bms = 0;
        ASSERT_EQ(sqlulSetNumBMs(&b.cacb, &bms), 0);
        EXPECT_EQ(bms, 3);
    });
    EXPECT_EQ(ca.sqlcode, 0);
}

}  // namespace
