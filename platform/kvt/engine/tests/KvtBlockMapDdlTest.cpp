// Tables organized by dimensions through the DDL executor: the descriptor
// names the dimensions and the block-map object, made with the table and
// dropped with it; a dimension of several columns or an unknown column is
// refused and nothing is made.
#include <filesystem>

#include "CatalogTestSupport.h"
#include "sqldbmap.h"

namespace {

using cattest::agent;

class KvtBlockMapDdl : public cattest::CatalogTest {
protected:
    bool hasBlockMap(uint16_t table) const {
        char name[16];
        std::snprintf(name, sizeof name, "O%05u.BLK", unsigned(table));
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
    EXPECT_EQ(tcb->dimensionColumns[0], 1);
    EXPECT_EQ(tcb->dimensionColumns[1], 3);
    EXPECT_EQ(tcb->blockMapDesc.kind, SQLB_OBJ_BLOCK_MAP);
    SQLDB_WORK work{};
    ASSERT_EQ(sqldbInitWork(agent(0), tcb, &work), 0);
    uint32_t block = 99;
    ASSERT_EQ(sqldbAppendBlock(&work, SQLDB_IN_USE, &block), 0);
    EXPECT_EQ(block, 0u);
    ASSERT_EQ(sqldFlushTable(tcb), 0);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);

    restart();
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    ASSERT_EQ(sqldbInitWork(agent(0), tcb, &work), 0);
    uint8_t bits = 0;
    ASSERT_EQ(sqldbBlockBits(&work, 0, &bits), 0);
    EXPECT_EQ(bits, SQLDB_IN_USE);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    ok("DROP TABLE APP.SALES");
    EXPECT_FALSE(hasBlockMap(table));

    // A table without dimensions has no block map.
    ok("CREATE TABLE APP.PLAIN (A INTEGER)");
    ASSERT_TRUE(find("APP", "PLAIN", &pool, &table));
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    EXPECT_EQ(tcb->dimensionCount, 0);
    EXPECT_EQ(tcb->blockMapDesc.objectId, 0);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
}

TEST_F(KvtBlockMapDdl, ADimensionOfSeveralColumnsOrNoneIsRefused) {
    const cattest::Outcome several = run("CREATE TABLE APP.M (A INTEGER, B INTEGER) ORGANIZE BY DIMENSIONS ((A, B))");
    EXPECT_EQ(several.code, -270);
    const cattest::Outcome unknown = run("CREATE TABLE APP.M (A INTEGER, B INTEGER) ORGANIZE BY DIMENSIONS (C)");
    EXPECT_EQ(unknown.code, -205);
    ASSERT_FALSE(unknown.tokens.empty());
    EXPECT_EQ(unknown.tokens[0], "C");
    uint16_t pool = 0, table = 0;
    EXPECT_FALSE(find("APP", "M", &pool, &table));
}

}  // namespace
