// The utility support routines: unique time stamps on the engine clock,
// the internal SQL request blocks, and commit and rollback of a utility's
// unit of work on a real database (their panics as death tests).
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "imageformat.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "kvtcatalog.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "sqle.h"
#include "sqlolatch.h"
#include "sqlu.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

// Turns seconds since 1970 into the 14 digits of a stamp in GMT, worked out apart from the code
// under test: 1893456000 gives 20300101000000. gmtime_r fills the caller's own struct, so no
// static buffer is shared between threads.
std::string gmtText(uint32_t seconds) {
    const time_t t = time_t(seconds);
    struct tm parts {};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
    return text;
}

// The manual clock would outlast the test that set it, so the real one is put back after each
// test.
class LoadUtilTimeStamp : public ::testing::Test {
protected:
    void TearDown() override { kvtClockReset(); }
};

TEST_F(LoadUtilTimeStamp, TwoThreadsInOneSecondGetStampsOneSecondApart) {
    // The clock counts microseconds. The cast comes before the multiplication because the product
    // does not fit 32 bits.
    kvtClockUseManual(int64_t(1893456000) * 1000000);  // the clock stands still
    uint32_t first = 0, second = 0;
    // Fourteen digits and the NUL.
    char local1[15], local2[15], gmt[15];
    std::thread a([&] { sqluv_gen_timestamp(local1, gmt, &first); });
    // Joining before the second thread starts fixes the order, so second must be the later stamp.
    // The first stamp is not compared with the clock, because stamps given earlier in the same
    // process may already have moved past it.
    a.join();
    std::thread b([&] { sqluv_gen_timestamp(local2, nullptr, &second); });
    b.join();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(std::string(gmt), gmtText(first));
    EXPECT_EQ(std::strlen(local1), 14u);
    EXPECT_NE(std::string(local1), std::string(local2));
}

TEST_F(LoadUtilTimeStamp, ManyThreadsAtOnceNeverShareAStamp) {
    kvtClockUseManual(int64_t(1893456100) * 1000000);
    std::vector<uint32_t> stamps(8 * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills its own range of the vector, thread 2 for example the elements 100
            // to 149, so the writes need no lock. The vector already has its full size and does
            // not move.
            for (int i = 0; i < 50; ++i) sqluv_gen_timestamp(nullptr, nullptr, &stamps[size_t(t * 50 + i)]);
        });
    for (auto& t : threads) t.join();
    // After sorting, equal stamps would be neighbours, so one pass over the 400 values finds a
    // duplicate.
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(std::adjacent_find(stamps.begin(), stamps.end()), stamps.end());
}

// The clock goes back by 457000 seconds between the two calls. The second stamp goes on from the
// last one given, not from the clock, and so is exactly one higher.
TEST_F(LoadUtilTimeStamp, AClockSetBackStillGivesIncreasingStamps) {
    kvtClockUseManual(int64_t(1893457000) * 1000000);
    uint32_t before = 0, after = 0;
    sqluv_gen_timestamp(nullptr, nullptr, &before);
    kvtClockUseManual(int64_t(1893000000) * 1000000);  // an hour and more back
    sqluv_gen_timestamp(nullptr, nullptr, &after);
    EXPECT_EQ(after, before + 1);
    char gmt[15] = "untouched";
    sqluv_gen_timestamp(nullptr, nullptr, nullptr);  // nothing asked, nothing written
    EXPECT_STREQ(gmt, "untouched");
}

// A request block of `count` entries, as the callers place it.
struct RequestBlock {
    // The storage is made of 64-bit words so that the block is aligned for its pointers. The
    // division drops a remainder and the added word covers it. The count has to be set before the
    // build call, which takes it as the room available and refuses a block that is too small.
    explicit RequestBlock(uint16_t count) : memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet)) / 8 + 1) {
        block()->count = count;
    }
    // The address is worked out anew from the vector at each call, so it stays right if the object
    // is copied or moved.
    sqle_kvtra* block() { return reinterpret_cast<sqle_kvtra*>(memory.data()); }
    std::vector<uint64_t> memory;
};

TEST(LoadUtilRequest, HeaderAndEntriesByType) {
    sqlca ca{};
    for (int32_t type : {11, 12}) {
        RequestBlock r(1);
        ASSERT_EQ(sqlu_build_request(nullptr, nullptr, nullptr, type, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &ca, r.block(), nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(std::string(r.block()->eyeCatcher, 8), "SQLKVTRA");
        // The total is 20 bytes of header and 12 for each entry: 20 + 12 = 32 here, and 140 for
        // the ten entries of the prepare below.
        EXPECT_EQ(r.block()->totalLength, 32u);
        EXPECT_EQ(r.block()->releaseLevel, 262);
        EXPECT_EQ(r.block()->secondWord, 2);
        EXPECT_EQ(r.block()->requestType, type);
        EXPECT_EQ(r.block()->triplet[0].length, 136u);
        EXPECT_EQ(r.block()->triplet[0].kind, 0x80000009u);
        // The entry refers to the caller's sqlca and holds no copy of it.
        EXPECT_EQ(r.block()->triplet[0].data, &ca);
    }
    RequestBlock small(7);  // too few entries for a prepare: refused, nothing written past it
    EXPECT_EQ(sqlu_build_request(nullptr, nullptr, nullptr, 9, nullptr, nullptr, nullptr, nullptr, nullptr, &ca,
                                 small.block(), nullptr, nullptr, nullptr, nullptr, nullptr),
              -901);
    // Ten entries are enough for type 9, which the block of seven above was not.
    RequestBlock r(10);
    char cursor[] = "C1", statement[] = "SELECT 1", name[] = "N";
    // Lengths are passed by address, and the entries are expected to hold the values found there.
    uint32_t cursorLength = 2, nameLength = 1, statementLength = 8;
    uint8_t value8[8] = {}, value11[11] = {};
    uint16_t value2 = 0;
    ASSERT_EQ(sqlu_build_request(nullptr, nullptr, nullptr, 9, cursor, &cursorLength, name, &nameLength, nullptr, &ca,
                                 r.block(), value8, &value2, statement, &statementLength, value11),
              0);
    // The data pointers are compared with the caller's buffers, not with their contents. The block
    // only points at cursor, name, statement and values, so these must live as long as the block
    // is in use.
    const sqle_kvtra_triplet* t = r.block()->triplet;
    EXPECT_EQ(r.block()->totalLength, 20u + 12u * 10u);
    EXPECT_EQ(t[2].length, 11u);  // the 32-bit layout's entry at 44
    EXPECT_EQ(t[2].data, value11);
    EXPECT_EQ(t[3].kind, 0x40000003u);
    EXPECT_EQ(t[4].length, 1u);
    EXPECT_EQ(t[4].data, name);
    EXPECT_EQ(t[5].length, 2u);
    EXPECT_EQ(t[5].data, cursor);
    EXPECT_EQ(t[6].length, 8u);
    EXPECT_EQ(t[6].data, value8);
    EXPECT_EQ(t[9].length, 8u);  // the statement at 128
    EXPECT_EQ(t[9].data, statement);
}

// A refused type gives -901, the module name in sqlerrp and the type as decimal text in sqlerrmc.
// sqlu_build_UCintfc refuses type 13 in the same way.
TEST(LoadUtilRequest, OtherTypesAreRefusedWithTheirNumber) {
    for (int32_t type : {0, 8, 13, 36, 44, 79}) {
        RequestBlock r(1);
        sqlca ca{};
        EXPECT_EQ(sqlu_build_request(nullptr, nullptr, nullptr, type, nullptr, nullptr, nullptr, nullptr, nullptr, &ca,
                                     r.block(), nullptr, nullptr, nullptr, nullptr, nullptr),
                  -901);
        EXPECT_EQ(ca.sqlcode, -901);
        // The sqlca's text fields have no NUL at their end, so the strings are built with explicit
        // lengths.
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVUTL");
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), std::to_string(type));
    }
    SQLE_UC_INTERFACE uc{};
    sqlca ca{};
    EXPECT_EQ(sqlu_build_UCintfc(nullptr, nullptr, nullptr, 13, nullptr, nullptr, nullptr, nullptr, nullptr, &ca, &uc,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              -901);
    uint32_t option = 1;
    // Set to something other than zero beforehand, so that the clearing can be seen. With type 11
    // and an option of 1 the old bits go and bit 0x2 of options2 is set.
    uc.options = 0x04000140;
    EXPECT_EQ(sqlu_build_UCintfc(nullptr, nullptr, nullptr, 11, &option, nullptr, nullptr, nullptr, nullptr, &ca, &uc,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(uc.options, 0u);
    EXPECT_EQ(uc.options2 & 0x2, 0x2u);
}

TEST(LoadUtilCodepage, ConversionWithItsLengthChecked) {
    sqlca ca{};
    char same[16] = "NAME";
    // With the same code page on both sides the string comes back as it was.
    EXPECT_EQ(sqluXlateStringAndCheckLength(same, nullptr, 0, 1, sizeof same, &ca, 1208, 1208), 0);
    EXPECT_STREQ(same, "NAME");
    // UTF-8 "é" becomes one byte in code page 819.
    char name[16] = "CAF\xC3\xA9";
    EXPECT_EQ(sqluXlateStringAndCheckLength(name, nullptr, 0, 1, sizeof name, &ca, 1208, 819), 0);
    EXPECT_STREQ(name, "CAF\xE9");
    // Too long for the buffer: refused with the hexadecimal form, or cut when allowed.
    char longName[40] = "ABCDEFGHIJ";
    // The limit of 6 includes the NUL, so five bytes are left for a name that needs ten. The array
    // itself is larger than the limit given, and the limit is what counts.
    EXPECT_EQ(sqluXlateStringAndCheckLength(longName, nullptr, 0, 1, 6, &ca, 1208, 819), SQLO_CP_TRUNCATED);
    EXPECT_EQ(ca.sqlcode, -334);
    const std::string tokens(ca.sqlerrmc, size_t(ca.sqlerrml));
    // The tokens are the two code pages, the room of 5, the length of 10 and the name in
    // hexadecimal, with 0xFF between them. The literal is split after each \xFF that a digit
    // follows, because the escape would otherwise take in the digits as well.
    EXPECT_EQ(tokens, "1208\xFF" "819\xFF" "5\xFF" "10\xFFX'4142434445464748494A'");
    char cut[40] = "ABCDEFGHIJ";
    // The third argument of 1 allows the cut: ABCDE and a NUL fill the six bytes, and the call
    // succeeds.
    EXPECT_EQ(sqluXlateStringAndCheckLength(cut, nullptr, 1, 1, 6, &ca, 1208, 819), 0);
    EXPECT_STREQ(cut, "ABCDE");
    // Forty bytes need eighty hexadecimal digits, more than the 70 bytes of sqlerrmc can take, so
    // the token is shortened and ends in three dots.
    std::string big(40, 'Z');
    char bigName[64];
    std::strcpy(bigName, big.c_str());
    sqlca caBig{};
    EXPECT_EQ(sqluXlateStringAndCheckLength(bigName, nullptr, 0, 1, 6, &caBig, 1208, 819), SQLO_CP_TRUNCATED);
    const std::string bigTokens(caBig.sqlerrmc, size_t(caBig.sqlerrml));
    EXPECT_EQ(bigTokens.substr(bigTokens.size() - 3), "...");
    // No agent and no code page; a code page without a conversion.
    sqlca none{};
    // Both code pages are 0 and there is no agent to ask for one, so the conversion cannot begin.
    EXPECT_EQ(sqluXlateStringAndCheckLength(same, nullptr, 0, 1, sizeof same, &none, 0, 0), -2038);
    EXPECT_EQ(none.sqlcode, -2038);
    EXPECT_EQ(std::string(none.sqlerrmc, size_t(none.sqlerrml)), "-2146500517");
    sqlca unknown{};
    EXPECT_NE(sqluXlateStringAndCheckLength(same, nullptr, 0, 1, sizeof same, &unknown, 1208, 4242), 0);
    EXPECT_EQ(unknown.sqlcode, -332);
    // A code page that is not known still has both numbers reported, so the message shows which
    // pair was asked for.
    EXPECT_EQ(std::string(unknown.sqlerrmc, size_t(unknown.sqlerrml)), "1208\xFF" "4242\xFF" "3");
}

TEST(LoadUtilCodepage, UpperCaseAndTheDatabaseCodepage) {
    char text[16] = "abc";
    // Zero asks the call to find the code page itself and to write back the one it used. A value
    // other than zero is taken as given, which is why 4242 below is refused with -2003.
    uint32_t used = 0;
    EXPECT_EQ(sqluUCaseStringWithDBCodep(text, 0, nullptr, &used), 0);
    EXPECT_STREQ(text, "ABC");
    EXPECT_NE(used, 0u);
    uint32_t bad = 4242;
    EXPECT_EQ(sqluUCaseStringWithDBCodep(text, 0, nullptr, &bad), -2003);
    sqle_dbcb db{};
    db.codepageCache = 1208;
    uint32_t cp = 0;
    // A cached code page is answered from the control block, although no database called NODB
    // exists here.
    EXPECT_EQ(sqluGetDBCodepage(&db, "NODB", &cp), 0);
    EXPECT_EQ(cp, 1208u);
    db.codepageCache = 0;
    EXPECT_NE(sqluGetDBCodepage(&db, "NODB", &cp), 0);  // no instance names it
    // The failed lookup sets the output to 0, so the 1208 of the call before does not stay in it
    // as if it were an answer.
    EXPECT_EQ(cp, 0u);
}

// The first two codes end as a token pair, the caller's number 7 followed by a reason: 4 for
// 0x85020022 and 1 for -1. The positive 1234 is handled differently, with sqlcode -901 and the
// code itself as the single token.
TEST(LoadUtilSmallCalls, ReasonCodesAndMediaListSizes) {
    sqlca ca{};
    sqluvMapZrcToSqlca(7, static_cast<int32_t>(0x85020022), &ca);
    EXPECT_EQ(ca.sqlcode, -3805);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "7\xFF" "4");
    sqluvMapZrcToSqlca(7, -1, &ca);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "7\xFF" "1");
    sqluvMapZrcToSqlca(7, 1234, &ca);
    EXPECT_EQ(ca.sqlcode, -901);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "1234");
    struct Case {
        char type;
        int32_t count;
        uint32_t size;
    };
    // The type decides how the size is worked out. 'A', 'O' and 'C' give 532 with counts of 3, 0
    // and 2, and a 'T' list with no sessions still takes 12 bytes.
    const Case cases[] = {{'A', 3, 532}, {'O', 0, 532}, {'C', 2, 532}, {'S', 1, 272}, {'L', 3, 672}, {'T', 0, 12}};
    for (const Case& c : cases) {
        sqlu_media_list list{};
        list.media_type = c.type;
        list.sessions = c.count;
        uint32_t size = 0;
        EXPECT_EQ(sqluvMediaListSize(&list, &size), 0) << c.type;
        EXPECT_EQ(size, c.size) << c.type;
    }
    uint32_t queryLength = 30, size = 0;
    sqlu_media_list query{};
    query.media_type = 'Q';
    // For type 'Q' the target points to the length of the query and the size grows with it: 30
    // bytes of text and 21 more make the 51 expected below.
    query.target.other = &queryLength;
    EXPECT_EQ(sqluvMediaListSize(&query, &size), 0);
    EXPECT_EQ(size, 51u);
    query.media_type = 'Z';
    EXPECT_EQ(sqluvMediaListSize(&query, &size), -901);
}

// The load copy's header keeps the bytes stored load copies and life boats
// hold (built here from literal offsets), and the image format's reader
// reads it back field by field.
TEST(LoadUtilMediaHeader, TheLoadCopysHeaderIsTheImageFormatsHeader) {
    // The name given to the instance here has to turn up at offset 42 of the header.
    zqtest::KvtTestInstall install(1, {}, {}, "KVTMH");
    datautiltest::FakeAgent agent("/db");
    // The blank is part of the test: the header is expected to hold the name up to it, so SAMPLE
    // without the X.
    std::snprintf(agent.database().name, sizeof agent.database().name, "%s", "SAMPLE X");
    uint8_t header[SQLU_MEDIA_HEADER_SIZE];
    ASSERT_EQ(sqluvInitMediaHeader(agent.get(), header), 0);
    // The stamp comes from the clock and cannot be written as a literal. Its length is checked
    // here, and its bytes are then copied into the expected header.
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(header + 25)), 14u);

    // All bytes start as zero and the known fields are laid over them. The memcmp of the whole
    // block therefore also demands that everything between the fields is zero.
    uint8_t expected[SQLU_MEDIA_HEADER_SIZE] = {};
    std::memcpy(expected, "SQLUBRMEDHEAD \0", 15);
    for (size_t at : {16, 62, 482}) std::memcpy(expected + at, "SAMPLE", 6);
    std::memcpy(expected + 25, header + 25, 15);  // the time stamp of the call
    std::memcpy(expected + 42, "KVTMH", 5);
    expected[52] = 1;                          // sequence 1
    // Numbers are stored with the low byte first: 0x00, 0x02 is 0x0200, which is 512, and 0x00,
    // 0x0A is 0xA00.
    expected[56] = 0x00, expected[57] = 0x02;  // length 512
    expected[60] = 0x00, expected[61] = 0x0A;  // level 0xA00
    expected[149] = 4;                         // a load copy
    expected[476] = 5;                         // this platform
    EXPECT_EQ(std::memcmp(header, expected, sizeof expected), 0);

    // The same bytes now go through the image format's own reader, which shows that writer and
    // reader agree on where the fields lie.
    SQLU_MEDIA_HEADER read;
    ASSERT_EQ(sqluReadMediaHeader(header, sizeof header, read), 0);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(read, f);
    EXPECT_STREQ(f.alias, "SAMPLE");
    EXPECT_STREQ(f.aliasName, "SAMPLE");
    EXPECT_STREQ(f.database, "SAMPLE");
    EXPECT_STREQ(f.instance, "KVTMH");
    EXPECT_EQ(std::string(f.timestamp), std::string(reinterpret_cast<char*>(header + 25)));
    EXPECT_EQ(f.sequence, 1);
    EXPECT_EQ(f.headerLength, 512u);
    EXPECT_EQ(f.level, 0xA00);
    EXPECT_EQ(f.imageKind, 4);
    EXPECT_EQ(f.platform, 5);
    EXPECT_EQ(f.wholeDatabase, 0);
    EXPECT_EQ(f.transferSize, 0u);
}

// A database of its own for each test. A write failure that is still armed would strike a later
// test, so the faults are reset at the end even when a test stops early.
class LoadUtilUnitOfWork : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    void TearDown() override { kvtFaultReset(); }
    // Writes one small log record so that the unit of work has something to commit or to roll
    // back. The record has a single part, so the length of the part and the total length are the
    // same four bytes.
    static int writeRecord(sqle_agent_privatecb* agent) {
        const uint8_t loc[4] = {7, 0, 7, 0};
        const SQLP_LR_PART part{0, 0, sizeof loc, loc};
        return sqlpWriteLR(agent, 1, 0, SQLU_LR_LOAD_LOC, 2, sizeof loc, &part, 0, nullptr);
    }
    zqtest::ScratchFolder scratch_{"loadutiluow"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(LoadUtilUnitOfWork, CommitAndRollbackSetTheirBits) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca{};
        uint32_t out = 0;
        ASSERT_EQ(writeRecord(agent), 0);
        EXPECT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(out, uint32_t(SQLU_COMMIT_DONE));
        EXPECT_EQ(ca.sqlcode, 0);
        ASSERT_EQ(writeRecord(agent), 0);
        // Cleared between the two calls so that the rollback's bit is compared alone, without the
        // commit's.
        out = 0;
        EXPECT_EQ(sqluv_rollback(agent, &out, &ca, 1), 0);
        EXPECT_EQ(out, uint32_t(SQLU_ROLLBACK_DONE));
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));  // the word is put back
        // The caller's warning survives a clean commit.
        ca.sqlcode = 1162;
        EXPECT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(ca.sqlcode, 1162);
    });
}

TEST_F(LoadUtilUnitOfWork, AFailedCommitIsRolledBackAndReportsItsOwnFailure) {
    sqlca ddl{};
    // The name has no schema, so the table belongs to KVTOWNER, and the snapshot is searched under
    // that name.
    ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE UOWT (C1 INTEGER)", &ddl), 0);
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "UOWT", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snap);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
        int32_t one = 1;
        SQLD_VALUE value{};
        value.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &one};
        SQLD_VALUE* values[] = {&value};
        uint32_t rid = 0;
        // The inserted row leaves a changed page behind, which gives the commit something to write
        // and the armed fault something to hit.
        ASSERT_EQ(sqldRowInsert(agent, tcb, values, 1, &rid), 0);
        // The commit's first write (the changed page) fails: nothing is
        // committed, and the rollback that follows puts the page back.
        kvtFaultFailWrite(1, KVT_FAULT_WRITE_EIO);
        sqlca ca{};
        uint32_t out = 0;
        const int rc = sqluv_commit(agent, &out, &ca, 0);
        EXPECT_NE(rc, 0);
        // The sqlca must still tell of the commit's failure after the rollback, which would
        // otherwise hide it behind its own result.
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVUTL");
        // Neither bit is set: the commit did not happen, and the rollback that followed it is not
        // reported as one the caller asked for.
        EXPECT_EQ(out, 0u);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

TEST_F(LoadUtilUnitOfWork, TableLockGivesTheObjectsAndTheTableSpacesOnce) {
    sqlca ddl{};
    ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE LOCKT (C1 INTEGER)", &ddl), 0);
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "LOCKT", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snap);
    harness_->run([&](sqle_agent_privatecb* agent) {
        // One element more than there are object slots, because the list of table spaces is closed
        // by SQLU_POOL_LIST_END.
        uint16_t pools[SQLU_LOAD_OBJECT_SLOTS + 1] = {};
        SQLB_OBJECT_DESC objects[SQLU_LOAD_OBJECT_SLOTS] = {};
        uint32_t count = 0;
        ASSERT_EQ(sqluvLockTable(agent, pool, table, pools, objects, &count, 1, 0, 0, nullptr), 0);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(pools[0], pool);
        EXPECT_EQ(pools[1], SQLU_POOL_LIST_END);
        EXPECT_EQ(objects[0].objectId, table);
        EXPECT_EQ(agent->utilityState & SQLE_UTILITY_TABLE_LOCK, 0u);  // the mark only around the call
        // Three table spaces with one repeated: 5 is taken once, so the count is 2 and the list
        // reads 5, 7, end. Without a list, as above, the table's own pool is the single entry.
        const SQLU_TABLE_POOLS given{3, {5, 5, 7}};
        ASSERT_EQ(sqluvLockTable(agent, pool, table, pools, objects, &count, 1, 1, 0, &given), 0);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(pools[0], 5);
        EXPECT_EQ(pools[1], 7);
        EXPECT_EQ(pools[2], SQLU_POOL_LIST_END);
        // An id that belongs to no table must fail the call.
        EXPECT_NE(sqluvLockTable(agent, pool, 999, pools, objects, &count, 1, 0, 0, nullptr), 0);
    });
}

// True when another thread can take the pool's table-space latch at once.
bool latchFree(SQLB_GLOBALS* globals, uint16_t pool) {
    int rc = -1;
    // The attempt is made on another thread because the calling thread may itself hold the latch.
    // It is conditional, so a held latch gives a return code at once and the test does not hang. A
    // latch that was obtained is given back by the thread that took it.
    std::thread other([&] {
        rc = sqlbLatchPool(globals, pool, SQLO_LATCH_EXCLUSIVE | SQLO_LATCH_CONDITIONAL);
        if (rc == 0) {
            EXPECT_EQ(sqlbUnlatchPool(globals, pool), 0);
        }
    });
    other.join();
    return rc == 0;
}

class LoadUtilPoolLatches : public LoadUtilUnitOfWork {
protected:
    void SetUp() override {
        LoadUtilUnitOfWork::SetUp();
        globals_ = harness_->database().globals;
        uint32_t count = 0;
        SQLB_POOL_INFO pools[8];
        ASSERT_EQ(sqlbQryPools(globals_, pools, 8, &count), 0);
        ASSERT_GE(count, 2u);
        // The first pool appears again behind the end marker. Code that went by the count of four
        // and ignored the marker would try to latch it a second time.
        ids_ = {pools[0].poolId, pools[1].poolId, SQLU_POOL_LIST_END, pools[0].poolId};
    }
    // Creates a table and returns with its control block fixed; giving that fix back is up to the
    // caller. The result comes through a pointer because the ASSERT macros need a function that
    // returns void.
    void fixTable(sqle_agent_privatecb* agent, const char* name, SQLD_TCB** tcb) {
        sqlca ddl{};
        const std::string create = std::string("CREATE TABLE ") + name + " (C1 INTEGER)";
        ASSERT_EQ(kvtCatalogExecute(agent->database->catalog, "KVTOWNER", create.c_str(), &ddl), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotTake(agent->database->catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name, &pool, &table), 0);
        kvtCatalogSnapshotRelease(snap);
        ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, tcb), 0);
    }
    SQLB_GLOBALS* globals_ = nullptr;
    std::vector<uint16_t> ids_;
};

TEST_F(LoadUtilPoolLatches, APoolListIsLatchedInOrderUpToItsEndAndReleasedAgain) {
    // The list ends at 0xFFFE before its count: the pool after it is not latched twice.
    sqluvLatchPools(globals_, ids_.data(), uint32_t(ids_.size()));
    EXPECT_FALSE(latchFree(globals_, ids_[0]));
    EXPECT_FALSE(latchFree(globals_, ids_[1]));
    sqluvUnlatchPools(globals_, ids_.data(), uint32_t(ids_.size()));
    EXPECT_TRUE(latchFree(globals_, ids_[0]));
    EXPECT_TRUE(latchFree(globals_, ids_[1]));
    // A pool that is not there is reported and passed over.
    datautiltest::DiagCapture diag;
    // The missing pool stands first, so the test also shows that the pools after it are still
    // latched and unlatched.
    const uint16_t missing[] = {4321, ids_[1]};
    sqluvLatchPools(globals_, missing, 2);
    EXPECT_FALSE(latchFree(globals_, ids_[1]));
    sqluvUnlatchPools(globals_, missing, 2);
    EXPECT_TRUE(latchFree(globals_, ids_[1]));
    EXPECT_NE(diag.all().find("pool not latched"), std::string::npos);
}

TEST_F(LoadUtilPoolLatches, ReleasingTheLifeboatUnlatchesItsPoolsAndUnfixesItsTable) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        auto lifeboat = std::make_unique<sqlu_loadapi_load_cb>();
        lifeboat->poolCount = 2;
        lifeboat->poolIds[0] = ids_[0];
        lifeboat->poolIds[1] = ids_[1];
        fixTable(agent, "LIFEBOATT", &lifeboat->tcb);
        lifeboat->tcbFixed = 1;
        // Read while the lifeboat's fix is in place but before the test adds its own. The second
        // fix makes it fixes + 1, and the release must bring it back to fixes.
        const int32_t fixes = __atomic_load_n(&lifeboat->tcb->fixCount, __ATOMIC_ACQUIRE);
        // A pointer of the test's own, because the release clears the block and lifeboat->tcb with
        // it.
        SQLD_TCB* tcb = lifeboat->tcb;
        ASSERT_EQ(sqldFixTCB(agent, tcb->poolId, tcb->tableId, 0, 0, &tcb), 0);  // kept for the count
        sqluvLatchPools(globals_, lifeboat->poolIds, lifeboat->poolCount);
        // This flag tells the release that the latches are really held. The list of pools alone
        // does not, as the second half of the test shows.
        lifeboat->tempPoolsLatched = 1;
        sqluvReleaseLifeboat(agent, globals_, lifeboat.get());
        EXPECT_TRUE(latchFree(globals_, ids_[0]));
        EXPECT_TRUE(latchFree(globals_, ids_[1]));
        EXPECT_EQ(__atomic_load_n(&tcb->fixCount, __ATOMIC_ACQUIRE), fixes);
        EXPECT_EQ(lifeboat->poolCount, 0u) << "the block is cleared";
        // Not latched: nothing is unlatched (another's hold stays).
        ASSERT_EQ(sqlbLatchPool(globals_, ids_[0], SQLO_LATCH_EXCLUSIVE), 0);
        // The block is used again after its clearing, so tempPoolsLatched and tcbFixed are zero
        // and just the list is filled in.
        lifeboat->poolCount = 1;
        lifeboat->poolIds[0] = ids_[0];
        sqluvReleaseLifeboat(agent, globals_, lifeboat.get());
        EXPECT_FALSE(latchFree(globals_, ids_[0]));
        EXPECT_EQ(sqlbUnlatchPool(globals_, ids_[0]), 0);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

// The last argument decides one thing: with 0 the utility state becomes SQLE_UTILITY_NONE and the
// application gets its saved status back, with 1 both stay as they are. Latches, table fix and
// work block are given up in both cases.
TEST_F(LoadUtilPoolLatches, TheEndOfAUtilityStepGivesBackWhatTheStepHeld) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint32_t status = agent->application->status;
        for (const int32_t keep : {0, 1}) {
            SCOPED_TRACE(keep);
            SQLU_UTILITY_WORK work{};
            static_assert(sizeof work == SQLU_UTILITY_WORK_SIZE);
            work.savedAppStatus = status;
            work.poolCount = 2;
            work.poolIds[0] = ids_[0];
            work.poolIds[1] = ids_[1];
            // Each round creates its own table, since the one from the first round still exists in
            // the second.
            fixTable(agent, keep ? "STEPKEEP" : "STEPEND", &work.tcb);
            work.tcbFixed = 1;
            SQLD_TCB* tcb = work.tcb;
            ASSERT_EQ(sqldFixTCB(agent, tcb->poolId, tcb->tableId, 0, 0, &tcb), 0);
            // Here the count is read after the test's own fix, so it includes both fixes and the
            // expected value below is fixes - 1. The lifeboat test reads it earlier and expects no
            // difference.
            const int32_t fixes = __atomic_load_n(&tcb->fixCount, __ATOMIC_ACQUIRE);
            sqluvLatchPools(globals_, work.poolIds, work.poolCount);
            work.poolsLatched = 1;
            agent->utilityState = SQLE_UTILITY_LOAD;
            // An extra bit makes the status differ from the saved one, so that putting it back can
            // be told from leaving it alone.
            agent->application->status = status | 0x100;
            sqluvSetUtilityStatus(agent, globals_, &work, keep);
            EXPECT_EQ(agent->utilityState, keep ? uint32_t(SQLE_UTILITY_LOAD) : uint32_t(SQLE_UTILITY_NONE));
            EXPECT_EQ(agent->application->status, keep ? status | 0x100 : status);
            EXPECT_TRUE(latchFree(globals_, ids_[0]));
            EXPECT_TRUE(latchFree(globals_, ids_[1]));
            EXPECT_EQ(__atomic_load_n(&tcb->fixCount, __ATOMIC_ACQUIRE), fixes - 1);
            const SQLU_UTILITY_WORK zero{};
            EXPECT_EQ(std::memcmp(&work, &zero, sizeof work), 0);
            (void)sqldUnfixTCB(agent, tcb);
            // In the round with keep set the call left both words changed, so the test restores
            // them before the agent is used again.
            agent->utilityState = SQLE_UTILITY_NONE;
            agent->application->status = status;
        }
    });
}

TEST_F(LoadUtilPoolLatches, TheUnitOfWorkTimeFollowsTheKernelsTimingSwitch) {
    kvtClockUseManual(int64_t(1893459000) * 1000000);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqle_appcb& app = *agent->application;
        // The time starts at 77 in each case. With timing off it stays 77, with timing on it
        // becomes 0, and with the stamp bit as well it becomes the manual clock's time in seconds.
        struct Case {
            uint32_t timing;
            int64_t before, after;
        } cases[] = {
            {.timing = 0, .before = 77, .after = 77},
            {.timing = SQLZ_TIMING_ON, .before = 77, .after = 0},
            {.timing = SQLZ_TIMING_ON | SQLZ_TIMING_STAMP, .before = 77, .after = 1893459000},
        };
        // The switch sits in the kernel's control block and not in the fixture, so it is saved
        // here and put back after the loop.
        const uint32_t saved = sqlz_krcbp->timingSwitch;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.timing);
            sqlz_krcbp->timingSwitch = c.timing;
            app.unitOfWorkTime = c.before;
            SQLU_UTILITY_WORK work{};
            // With keep at 0 the call writes this value back to the application, so the current
            // status has to be in it or the status would be wiped.
            work.savedAppStatus = app.status;
            sqluvSetUtilityStatus(agent, globals_, &work, 0);
            EXPECT_EQ(app.unitOfWorkTime, c.after);
            // Set back to 77 so that the commit is seen to change the time itself and does not
            // pass on the earlier call's result.
            app.unitOfWorkTime = c.before;
            sqlca ca{};
            uint32_t out = 0;
            ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
            EXPECT_EQ(app.unitOfWorkTime, c.after) << "the commit stamps it too";
        }
        sqlz_krcbp->timingSwitch = saved;
    });
    // The fixture's TearDown resets the faults but not the clock, so the test does it.
    kvtClockReset();
}

using LoadUtilUnitOfWorkDeathTest = LoadUtilUnitOfWork;

TEST_F(LoadUtilUnitOfWorkDeathTest, ARollbackTheEngineLeavesIncompleteEndsTheEngine) {
    // In this style the child process runs the test again from its start and builds its own
    // engine. A plain fork would copy the process without its other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(harness_->run([&](sqle_agent_privatecb* agent) {
        (void)sqleMarkDBad(agent->database->dm);
        sqlca ca{};
        uint32_t out = 0;
        (void)sqluv_rollback(agent, &out, &ca, 1);
    }),
                 "");
}

// The state bit is set by hand, standing for a rollback that the relational layer asked for. The
// commit must not return with an error code in that case: the process has to end, and the child
// process keeps that away from the other tests.
TEST_F(LoadUtilUnitOfWorkDeathTest, ACommitAfterTheRelationalLayerAskedForARollbackEndsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(harness_->run([&](sqle_agent_privatecb* agent) {
        agent->uc.state |= SQLE_UC_STATE_RDS_ROLLBACK;
        sqlca ca{};
        uint32_t out = 0;
        (void)sqluv_commit(agent, &out, &ca, 0);
    }),
                 "");
}

}  // namespace
