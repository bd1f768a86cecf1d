// Calls on a table's index object as a whole, over a table that DDL made:
// the pseudo-insert LSN written and read back, a terminated incremental
// indexing leaving the invalid flag, the copy of the object into another
// that then holds the same sound index, and the catalog's free space of
// one index.
#include <gtest/gtest.h>

#include "CatalogTestSupport.h"
#include "sqli.h"
#include "sqlr.h"

namespace {

using cattest::agent;

// Builds a real table and index through DDL, then drives the index object through the table's
// fixed control block. The row helper leaves the table fixed for its caller and keeps the pool and
// table ids, so a test can go on by id after unfixing. For scans and checks a test builds an index
// block by hand over an object descriptor, which lets the same code read the table's own index
// object or a copy of it.
class KvtIndexObject : public cattest::CatalogTest {
protected:
    KvtIndexObject() { withLog_ = true; }  // the rows go in in a unit of work, committed
    // APP.T with an index over K, and rows 0 .. n - 1 in it.
    SQLD_TCB* tableWithRows(int32_t n) {
        ok("CREATE TABLE APP.T (K INTEGER NOT NULL, V INTEGER)");
        ok("CREATE INDEX APP.TK ON APP.T (K) PCTFREE 30 MINPCTUSED 10");
        uint16_t pool = 0, id = 0;
        EXPECT_TRUE(find("APP", "T", &pool, &id));
        pool_ = pool;
        table_ = id;
        SQLD_TCB* t = nullptr;
        // The caller owns this fix and ends it with sqldUnfixTCB. Gtest's ASSERT macros cannot be
        // used in a function that returns a value, so a failure comes back as null and each test
        // asserts on that.
        EXPECT_EQ(sqldFixTCB(agent(0), pool, id, 0, 0, &t), 0);
        if (!t) return nullptr;
        int32_t k = 0, v = 0;
        SQLD_VALUE values[2]{};
        values[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &k};
        values[1].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &v};
        SQLD_VALUE* pointers[2] = {&values[0], &values[1]};
        // The loop counter is itself the column buffer: values[0] points at k and values[1] at v,
        // so changing them changes the row. With n = 3000 the last row is (2999, -2999).
        for (k = 0; k < n; ++k) {
            v = -k;
            uint32_t rid = 0;
            EXPECT_EQ(sqldRowInsert(agent(0), t, pointers, 2, &rid), 0);
        }
        EXPECT_EQ(sqlrr_commit(agent(0), nullptr), 0);
        return t;
    }
    // The index of K over `object`, its root from the object's meta-index.
    SQLI_IXCB indexOver(SQLB_OBJECT_DESC* object, uint16_t indexId) {
        // The block keeps the pointer, so `object` must outlive it. The single part is written by
        // hand and has to match the DDL's key, a four-byte INTEGER that is NOT NULL.
        SQLI_IXCB b{};
        b.object = object;
        b.globals = globals_;
        b.indexId = indexId;
        b.keyColumnCount = b.partCount = 1;
        b.parts[0] = {0, 0, SQLV_TYPE_INTEGER, 4, 0, 0, 0, {}};
        EXPECT_EQ(kvtIndexInitCB(&b), 0);
        EXPECT_EQ(kvtIndexFindRoot(globals_, object, indexId, &b.rootPage), 0);
        return b;
    }
    static std::vector<std::pair<int32_t, uint32_t>> entries(SQLI_IXCB& index) {
        KVT_INDEX_SCAN* scan = nullptr;
        EXPECT_EQ(kvtIndexScanOpen(agent(0), &index, nullptr, 0, nullptr, 0, &scan), 0);
        std::vector<std::pair<int32_t, uint32_t>> out;
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        uint32_t rid = 0;
        // Any nonzero return ends the loop, an error as well as the end of the rows, so callers
        // also compare the number of entries.
        while (scan && kvtIndexScanNext(scan, key, &rid) == 0) {
            int32_t k;
            std::memcpy(&k, key[0].data, 4);
            out.push_back({k, rid});
        }
        kvtIndexScanClose(scan);
        return out;
    }
    uint16_t pool_ = 0, table_ = 0;
};

TEST_F(KvtIndexObject, PseudoInsertLsnAndATerminatedIncrementalIndexing) {
    SQLD_TCB* t = tableWithRows(50);
    ASSERT_NE(t, nullptr);
    // Nonzero, so that the zero LSN read back after the termination below cannot be mistaken for
    // it.
    const SQLP_LSN lsn{{0, 0, 0, 1, 2, 3}};
    ASSERT_EQ(sqliWritePILSN(agent(0), &t->indexDesc, nullptr, 1, 0, &lsn), 0);
    SQLP_LSN back{};
    ASSERT_EQ(kvtIndexReadPILSN(agent(0), &t->indexDesc, &back), 0);
    EXPECT_EQ(std::memcmp(back.bytes, lsn.bytes, 6), 0);
    // Starts as the opposite of the expected answer, so the 0 must come from the call.
    int invalid = 1;
    ASSERT_EQ(kvtIndexIsInvalid(globals_, &t->indexDesc, &invalid), 0);
    EXPECT_EQ(invalid, 0);

    ASSERT_EQ(sqliTerminateIncIndexing(agent(0), t, &lsn), 0);
    ASSERT_EQ(kvtIndexIsInvalid(globals_, &t->indexDesc, &invalid), 0);
    EXPECT_EQ(invalid, 1) << "the indexes are to be rebuilt";
    ASSERT_EQ(kvtIndexReadPILSN(agent(0), &t->indexDesc, &back), 0);
    EXPECT_EQ(std::memcmp(back.bytes, SQLP_LSN{}.bytes, 6), 0);
    EXPECT_EQ(sqliWritePILSN(nullptr, &t->indexDesc, nullptr, 1, 0, &lsn), SQLS_REQUEST_NOT_VALID);
    EXPECT_EQ(sqldUnfixTCB(agent(0), t), 0);
}

TEST_F(KvtIndexObject, ACopyOfTheObjectHoldsTheSameSoundIndex) {
    SQLD_TCB* t = tableWithRows(3000);
    ASSERT_NE(t, nullptr);
    SQLB_OBJECT_DESC copy = t->indexDesc;
    // The new ids make the descriptor name a separate object, which must be created before the
    // indexes are copied into it.
    copy.objectId = copy.tableObjectId = 900;
    copy.key = 0;
    ASSERT_EQ(sqlbSetupObjDesc(&copy, globals_), 0);
    ASSERT_EQ(sqlbCreateObject(&copy, 0, globals_), 0);
    ASSERT_EQ(sqliCopyIndexes(agent(0), t, &copy), 0);

    SQLI_IXCB original = indexOver(&t->indexDesc, 1), copied = indexOver(&copy, 1);
    // The copy keeps page numbers: the root found through its own meta-index is the same page.
    EXPECT_EQ(copied.rootPage, original.rootPage);
    const auto a = entries(original), b = entries(copied);
    // Without this, two empty scans would compare equal.
    EXPECT_EQ(a.size(), 3000u);
    EXPECT_EQ(a, b);
    uint64_t n = 0;
    EXPECT_EQ(kvtIndexCheck(&copied, nullptr, nullptr, &n), 0);
    EXPECT_EQ(n, 3000u);
    EXPECT_EQ(sqldUnfixTCB(agent(0), t), 0);
}

TEST_F(KvtIndexObject, TheCatalogGivesAnIndexsFreeSpace) {
    SQLD_TCB* t = tableWithRows(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sqldUnfixTCB(agent(0), t), 0);
    sqlrg_pd pd{};
    pd.poolId = pool_;
    pd.tableId = table_;
    int32_t pctFree = 0, level2 = 0, minPct = 0;
    ASSERT_EQ(sqlrl_find_index_pd(agent(0), &pd, 1, &pctFree, &level2, &minPct), 0);
    EXPECT_EQ(pctFree, 30);
    EXPECT_EQ(minPct, 10);
    // The DDL names no level 2 percentage, and the catalog answers -1 for it.
    EXPECT_EQ(level2, -1);
    EXPECT_EQ(sqlrl_find_index_pd(agent(0), &pd, 7, &pctFree, &level2, &minPct), SQLI_INDEX_NOT_FOUND);
    // An unknown table has its own return code, distinct from that of an unknown index on a known
    // table.
    pd.tableId = 999;
    EXPECT_EQ(sqlrl_find_index_pd(agent(0), &pd, 1, &pctFree, &level2, &minPct), SQLD_TCB_NOT_FOUND);
}

}  // namespace
