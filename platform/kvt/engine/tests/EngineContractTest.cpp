// The data services of the load pipeline: the contract file, compiled
// against the headers, links with the engine, and each service it names is
// a symbol the process can find.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <set>

#include "kvtnumbers.h"
#include "sqlk.h"
#include "sqlz.h"

// Three independent tests check the engine at link time, at symbol lookup and by calling it.
// Taking one entry point's address makes the linker resolve it, and a table of names is looked up
// in the running process. The last test feeds hand-built key columns to the partitioning calls and
// compares bytes, lengths and buckets with worked values. The tests share no changing state, so
// their order does not matter.
extern "C" int kvtContract28102(struct kvtContract28102Args* args);

namespace {

// Plain strings, so the compiler cannot notice a renamed service. dlsym matches them exactly,
// which needs C linkage and an exported symbol.
const char* const kServices[] = {
    "sqlegsca", "sqleqint2", "sqleqfrc", "sqle_panic", "sqlbInitEDU", "sqldInitAgent", "sqlpInitAgent",
    "sqlrr_agent_init", "sqleAgentUCSetup", "sqly_agent_init", "sqly_agent_term", "sqlbLoadGetExtent",
    "sqlbDirectWrite", "sqlbDirectRead", "sqlbSetChkSum", "sqlbUnSetChkSum", "sqlbcres", "sqlbpini", "sqlbfix",
    "sqlbufix", "sqlbFlushObject", "sqlbPurgeObject", "sqlbPurgeAllPagesInRange", "sqlbTruncateObject",
    "sqlbDMSTruncateObject", "sqlbSMSTruncateObject", "sqlbGetObjSize", "sqlbQryPool", "sqldFixTCB",
    "sqldChangeLifeLSN", "sqldFastFormatFixedVar", "sqldFastFormatValCompress", "sqldGetMissingZValue",
    "sqldlFindFreeSpace", "sqldxFindFreeSpace", "sqldTableCreateTemp", "sqldTableDrop", "sqldScanOpen",
    "sqldmRestartIndexScan", "sqldRowFetch", "sqldFetchDirect", "sqldRowInsert", "sqldRowUpdate", "sqldmclo",
    "sqldb_updateBlkOnPage", "sqldb_updateBitsForBlockNum", "sqliSetupCridxCB", "sqlicri", "sqliaddk",
    "sqliLoadFinishUp", "sqliInitStatsStruct", "sqliProcessColStats", "sqliPostProcessStats", "sqlpSpReq",
    "sqlpSpEnd", "sqlpSpRb", "sqlpWriteLR", "sqlpInitBFI", "sqlpEndBFI", "sqlpalsn", "sqlpflog",
    "sqlp_get_log_filepath_for_lsn", "sqlscrea", "sqlsinsr", "sqlsopen", "sqlsfetc", "sqlsclos", "sqlsdrop",
    "sqlra_choose_pagesize", "sqlrxciu", "sqlrxcon2", "sqldz_init_DLR", "sqldzSetRecordIdOfLastItems",
    "sqldz_at_commit_point_1", "sqldz_at_commit_point_2", "sqldz_at_commit_point_3", "sqlkbptn", "sqlkbcan",
    "sqlkd_snd_complete", "sqlkbhsh", "sqlkbcnd", "sqlkbenc",
};

TEST(EngineContract, TheContractFileLinksWithTheEngine) {
    // The address alone forces the link; the function is never called, so no arguments are needed.
    EXPECT_NE(reinterpret_cast<void*>(&kvtContract28102), nullptr);
}

TEST(EngineContract, EveryDataServiceIsASymbolOfTheProcess) {
    // EXPECT rather than ASSERT, so one run reports every missing name.
    for (const char* name : kServices) EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// sqlkbcan gives a column's canonical type and length, sqlkbptn a key's
// canonical bytes (an INTEGER's 4 bytes big-endian, a DECIMAL's packed
// digits with its sign made 0xC) and a bucket that equal keys share and
// distinct keys spread over.
TEST(EngineContract, PartitioningHashGivesCanonicalBytesAndBuckets) {
    uint16_t type = 0, length = 0;
    // The shift binds before the or: 15 | 2 << 8 is 15 + 512 = 527, with the digit count 15 in the
    // low byte.
    ASSERT_EQ(sqlkbcan(SQLV_TYPE_DECIMAL, 15 | 2 << 8, &type, &length), 0);
    EXPECT_EQ(type, SQLV_TYPE_DECIMAL);
    EXPECT_EQ(length, 15 | 2 << 8);
    EXPECT_EQ(sqlkbcan(9999, 4, &type, &length), SQLS_REQUEST_NOT_VALID);

    // Fifteen digits and a sign nibble fill 8 bytes; here the digits end in 12345 and the sign is
    // 0xF.
    uint8_t packed[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x5F};
    int32_t number = 77;
    const sqlz_value values[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &number},
                                  {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0, 0, packed}};
    // Columns point to values, and values to number and packed, so all of them must outlive the
    // calls.
    const SQLK_KEY_COLUMN columns[2] = {{&values[0], SQLV_TYPE_INTEGER, 4}, {&values[1], SQLV_TYPE_DECIMAL, 15 | 2 << 8}};
    uint8_t work[16];
    uint32_t bucket = 0, keyLength = 0;
    // With 1 as the fifth argument the bytes are wanted and the bucket pointer may be null. The
    // key takes 4 + 8 = 12 of the 16 bytes in work.
    ASSERT_EQ(sqlkbptn(nullptr, 2, columns, work, 1, nullptr, &keyLength), 0);
    EXPECT_EQ(keyLength, 12u);
    const uint8_t expected[12] = {0, 0, 0, 77, 0, 0, 0, 0, 0, 0x12, 0x34, 0x5C};
    EXPECT_EQ(std::memcmp(work, expected, 12), 0);
    ASSERT_EQ(sqlkbptn(nullptr, 2, columns, work, 0, &bucket, &keyLength), 0);
    uint32_t again = 0;
    ASSERT_EQ(sqlkbptn(nullptr, 2, columns, work, 0, &again, nullptr), 0);
    EXPECT_EQ(bucket, again);
    // Hashing the canonical bytes directly must give the same bucket as the whole call.
    EXPECT_EQ(bucket, sqlkbhsh(expected, 12));
    EXPECT_LT(bucket, uint32_t(SQLK_BUCKETS));

    std::set<uint32_t> buckets;
    for (int32_t i = 0; i < 10000; ++i) {
        const sqlz_value v = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
        const SQLK_KEY_COLUMN c = {&v, SQLV_TYPE_INTEGER, 4};
        ASSERT_EQ(sqlkbptn(nullptr, 1, &c, work, 0, &bucket, nullptr), 0);
        buckets.insert(bucket);
    }
    // A hash that used only the low byte of each key would reach at most 256 buckets and fail
    // here.
    EXPECT_GT(buckets.size(), 3000u);
    // The work buffer is required even when only the bucket is asked for.
    EXPECT_EQ(sqlkbptn(nullptr, 1, columns, nullptr, 0, &bucket, nullptr), SQLS_REQUEST_NOT_VALID);
    EXPECT_EQ(sqlkd_snd_complete(nullptr), 0);
}

}  // namespace
