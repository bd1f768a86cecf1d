// Tables organized by dimensions through the DDL executor: the descriptor
// names the dimensions and the block-map object, made with the table and
// dropped with it, and its block indexes listed after the catalog's; a
// dimension of several columns or an unknown column is refused and
// nothing is made.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogTestSupport.h"
#include "sqldbmap.h"
#include "sqli.h"

namespace {

using cattest::agent;

// Each test runs DDL on a real database folder, then compares three views of the result: the file
// on disk, the table's descriptor, and the answers of the block-map and index calls. The table's
// numbers come from find(), and they lead to the descriptor that sqldFixTCB hands out. Every
// descriptor fixed is unfixed before the restart or the DROP that follows it. One test also
// inserts rows and removes a block-index entry by hand, so that the index check has something to
// report.
class KvtBlockMapDdl : public cattest::CatalogTest {
protected:
    bool hasBlockMap(uint16_t table) const {
        // The number is padded to five digits, so table 7 gives O00007.BLK; the largest 16-bit
        // number still fits the buffer.
        char name[16];
        std::snprintf(name, sizeof name, "O%05u.BLK", unsigned(table));
        // The search covers all subfolders and compares file names alone, so the caller need not
        // know the pool's folder.
        for (const auto& f : std::filesystem::recursive_directory_iterator(folder_))
            if (f.path().filename() == name) return true;
        return false;
    }
};

TEST_F(KvtBlockMapDdl, ATableOrganizedByDimensionsGetsItsBlockMap) {
    ok("CREATE TABLE APP.SALES (DAY DATE, REGION CHAR(4), AMOUNT INTEGER, YEAR SMALLINT) "
       "ORGANIZE BY DIMENSIONS (REGION, YEAR)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("APP", "SALES", &pool, &table));
    EXPECT_TRUE(hasBlockMap(table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    EXPECT_TRUE(tcb->flags & SQLD_TCB_MDC);
    ASSERT_EQ(tcb->dimensionCount, 2);
    // Columns count from 0 in the order of CREATE TABLE: REGION is 1 and YEAR is 3. The entries
    // follow the ORGANIZE BY list.
    EXPECT_EQ(tcb->dimensionColumns[0], 1);
    EXPECT_EQ(tcb->dimensionColumns[1], 3);
    EXPECT_EQ(tcb->blockMapDesc.kind, SQLB_OBJ_BLOCK_MAP);
    SQLDB_WORK work{};
    ASSERT_EQ(sqldbInitWork(agent(0), tcb, &work), 0);
    // Starts at a number the append cannot give here, so the 0 below must have been written by the
    // call.
    uint32_t block = 99;
    ASSERT_EQ(sqldbAppendBlock(&work, SQLDB_IN_USE, &block), 0);
    EXPECT_EQ(block, 0u);
    ASSERT_EQ(sqldFlushTable(tcb), 0);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);

    restart();
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    // The work area was set up from the descriptor unfixed before the restart, so it is set up
    // again from the new one.
    ASSERT_EQ(sqldbInitWork(agent(0), tcb, &work), 0);
    uint8_t bits = 0;
    ASSERT_EQ(sqldbBlockBits(&work, 0, &bits), 0);
    EXPECT_EQ(bits, SQLDB_IN_USE);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    ok("DROP TABLE APP.SALES");
    // The number was read before the drop, so the file's name can still be formed now that the
    // table is gone.
    EXPECT_FALSE(hasBlockMap(table));

    // A table without dimensions has no block map.
    ok("CREATE TABLE APP.PLAIN (A INTEGER)");
    ASSERT_TRUE(find("APP", "PLAIN", &pool, &table));
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    EXPECT_EQ(tcb->dimensionCount, 0);
    EXPECT_EQ(tcb->blockMapDesc.objectId, 0);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
}

TEST_F(KvtBlockMapDdl, TheBlockIndexesAreTheCellsAndOnePerDimensionAndTheirCheckSeesAMissingEntry) {
    ok("CREATE TABLE APP.ONE (A INTEGER, R CHAR(2)) ORGANIZE BY DIMENSIONS (R)");
    ok("CREATE TABLE APP.TWO (A INTEGER, R CHAR(2), Y INTEGER) ORGANIZE BY DIMENSIONS (Y, R)");
    ok("CREATE INDEX APP.TWO_A ON APP.TWO (A)");
    struct Expected {
        uint16_t id;
        uint32_t flags;
        std::vector<uint16_t> columns;
    };
    // Columns count from 0, so in TWO the dimensions (Y, R) are columns 2 and 1, and the cell's
    // key keeps that order rather than the table's. APP.TWO_A was created after the table and
    // still comes first.
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        // One dimension: the cell's index is the dimension's.
        {"ONE", {{SQLD_BLOCK_INDEX_ID, SQLD_IDEF_BLOCK | SQLD_IDEF_CELL, {1}}}},
        // The catalog's index first, then the cell's in the dimensions' order, then one each.
        {"TWO",
         {{1, 0, {0}},
          {SQLD_BLOCK_INDEX_ID, SQLD_IDEF_BLOCK | SQLD_IDEF_CELL, {2, 1}},
          {SQLD_BLOCK_INDEX_ID + 1, SQLD_IDEF_BLOCK, {2}},
          {SQLD_BLOCK_INDEX_ID + 2, SQLD_IDEF_BLOCK, {1}}}},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        uint16_t pool = 0, table = 0;
        ASSERT_TRUE(find("APP", name, &pool, &table));
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
        // Must stop the test on a mismatch, because the loop below indexes indexDefs by the
        // expected size.
        ASSERT_EQ(tcb->indexCount, expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(tcb->indexDefs[i].indexId, expected[i].id);
            EXPECT_EQ(tcb->indexDefs[i].flags, expected[i].flags);
            ASSERT_EQ(tcb->indexDefs[i].keyCount, expected[i].columns.size());
            for (size_t k = 0; k < expected[i].columns.size(); ++k)
                EXPECT_EQ(tcb->indexDefs[i].keys[k].column, expected[i].columns[k]);
        }
        EXPECT_EQ(kvtIndexCheckTable(agent(0), tcb, 0, nullptr, nullptr), 0);
        ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    }

    // Rows of two cells: each block index has one entry per block and key.
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("APP", "TWO", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    uint32_t firstRid = 0;
    for (int32_t i = 0; i < 40; ++i) {
        // Even rows are 2020 with "yy" and odd rows 2021 with "xx", which makes two cells of 20
        // rows. The smaller year goes with the larger region, so the first entry of the cell's
        // index shows that the year is compared first.
        int32_t a = i, y = 2020 + i % 2;
        const char* r = i % 2 ? "xx" : "yy";
        SQLD_VALUE va{}, vr{}, vy{};
        va.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &a};
        vr.value = {SQLV_TYPE_CHAR, 2, 0, 0, const_cast<char*>(r)};
        vy.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &y};
        vr.column = 1;
        vy.column = 2;
        SQLD_VALUE* values[] = {&va, &vr, &vy};
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(agent(0), tcb, values, 3, &rid), 0);
        // Row 0 belongs to the cell 2020/"yy"; its row id later tells which block the index entry
        // must name.
        if (i == 0) firstRid = rid;
    }
    std::vector<std::string> faults;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the vector
    // reaches it through the context argument.
    auto report = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    EXPECT_EQ(kvtIndexCheckTable(agent(0), tcb, 0, report, &faults), 0);
    // The entry of the first row's cell taken out of the cell's index: the check names its block.
    SQLI_IXCB block{};
    // A copy, so that setting the kind leaves the descriptor's own object alone. The control block
    // points at it, so it must live as long as the block is used.
    SQLB_OBJECT_DESC object = *tcb->indexObject;
    object.kind = SQLB_OBJ_INDEX;
    block.object = &object;
    block.globals = globals_;
    block.indexId = uint16_t(SQLD_BLOCK_INDEX_ID);
    block.flags = SQLI_IXCB_BLOCK;
    block.partCount = block.keyColumnCount = 2;
    // The parts follow the key order, Y before R, and not the column order; swapped, they would
    // describe another key than the one stored.
    block.parts[0] = {2, 0, SQLV_TYPE_INTEGER, 4, SQLS_FIELD_NULLABLE, 0, 0, {}};
    block.parts[1] = {1, 0, SQLV_TYPE_CHAR, 2, SQLS_FIELD_NULLABLE, 0, 0, {}};
    ASSERT_EQ(kvtIndexInitCB(&block), 0);
    // The root page is found first because the load after it gets nothing but the control block.
    ASSERT_EQ(kvtIndexFindRoot(block.globals, &object, block.indexId, &block.rootPage), 0);
    ASSERT_EQ(sqliLoadIDXCBFromRootPage(&block), 0);
    // The index's first entry: the first row's cell (the smaller year) in its block.
    KVT_INDEX_SCAN* scan = nullptr;
    ASSERT_EQ(kvtIndexScanOpen(agent(0), &block, nullptr, 1, nullptr, 1, &scan), 0);
    sqlz_value key[2];
    // The low eight bits of a block's row id are zero, so 1 cannot be mistaken for an answer.
    uint32_t blockRid = 1;
    ASSERT_EQ(kvtIndexScanNext(scan, key, &blockRid), 0);
    ASSERT_FALSE(key[0].flags & SQLZ_VALUE_NULL);
    ASSERT_FALSE(key[1].flags & SQLZ_VALUE_NULL);
    int32_t year = 0;
    // Both values are copied out before the scan is closed, since the test gave no buffers of its
    // own and the data pointers come from the scan.
    std::memcpy(&year, key[0].data, 4);
    const std::string region(static_cast<const char*>(key[1].data), 2);
    kvtIndexScanClose(scan);
    EXPECT_EQ(year, 2020);
    EXPECT_EQ(region, "yy");
    // A row id holds the page above its low eight bits. The page is rounded down to its block's
    // first page and shifted back: with 32 pages to a block, page 70 becomes 64 and the row id 64
    // * 256 = 16384.
    EXPECT_EQ(blockRid, (firstRid >> 8) / tcb->extentSize * tcb->extentSize << 8);
    sqlz_value again[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &year}, {SQLV_TYPE_CHAR, 2, 0, 0, const_cast<char*>(region.data())}};
    // Adding it again changes nothing; taking it out leaves its rows without an entry.
    EXPECT_EQ(sqliaddk(agent(0), &block, again, blockRid, 0), 0);
    EXPECT_EQ(kvtIndexCheckTable(agent(0), tcb, 0, nullptr, nullptr), 0);
    ASSERT_EQ(sqlidelk(agent(0), &block, again, blockRid, 0), 0);
    faults.clear();
    // Twenty rows have lost their entry, yet there is one fault, because they share one block and
    // one key.
    EXPECT_EQ(kvtIndexCheckTable(agent(0), tcb, uint16_t(SQLD_BLOCK_INDEX_ID), report, &faults), 1);
    ASSERT_EQ(faults.size(), 1u);
    // The message gives the block's number and not its first page: page 70 with 32 pages to a
    // block is block 2.
    EXPECT_NE(faults[0].find("block index 65280: block " + std::to_string((firstRid >> 8) / tcb->extentSize) +
                             " has rows of a key with no entry"),
              std::string::npos)
        << faults[0];
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
}

TEST_F(KvtBlockMapDdl, ADimensionOfSeveralColumnsOrNoneIsRefused) {
    // The inner parentheses make A and B a single dimension of two columns; (A, B) alone would be
    // two dimensions, as in APP.TWO above.
    const cattest::Outcome several = run("CREATE TABLE APP.M (A INTEGER, B INTEGER) ORGANIZE BY DIMENSIONS ((A, B))");
    EXPECT_EQ(several.code, -270);
    const cattest::Outcome unknown = run("CREATE TABLE APP.M (A INTEGER, B INTEGER) ORGANIZE BY DIMENSIONS (C)");
    EXPECT_EQ(unknown.code, -205);
    ASSERT_FALSE(unknown.tokens.empty());
    EXPECT_EQ(unknown.tokens[0], "C");
    uint16_t pool = 0, table = 0;
    // Both statements used the same table name, so one lookup shows that neither left a table
    // behind.
    EXPECT_FALSE(find("APP", "M", &pool, &table));
}

}  // namespace
