// The column map of a cursor ordered for a partitioned load: the keys take
// the first map positions in key order, the five per-position arrays move
// together, and the key descriptors follow their columns (a generated key
// column's reference too).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LdReqDesc.h"
#include "sqluCGenColSection.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqluTableInfo.h"
#include "sqlulxmpp.h"
#include "xldrequest.h"

namespace {

// Builds a request with five columns for each case, runs the ordering on it and compares every
// array and key descriptor with the expected result. The arrays are filled with a base of their
// own plus the original position, so a value found afterwards tells which array and which column
// it came from. A generated key is set up as a second reference behind one that must stay
// untouched.
constexpr int32_t kColumns = 5;

int32_t wordAt(const uint8_t* key, size_t at) {
    int32_t v;
    memcpy(&v, key + at, 4);
    return v;
}
void setWord(uint8_t* key, size_t at, int32_t v) { memcpy(key + at, &v, 4); }

// The array holds base, base + 1 and so on: with base 200, finding 203 at position 0 means that
// column 3 moved to the front.
int32_t* poolArray(SQLO_MEM_POOL pool, int32_t base) {
    void* b = nullptr;
    EXPECT_EQ(sqlogmblk(pool, kColumns * 4, 0, &b), 0);
    auto* a = static_cast<int32_t*>(b);
    for (int32_t i = 0; i < kColumns; ++i) a[i] = base + i;
    return a;
}

struct Case {
    const char* name;
    std::vector<int32_t> keyPositions;  // map position of each key, in key order
    int32_t generatedPosition;          // a generated key column's reference (-2: none)
    std::vector<int32_t> order;         // the original position now at each map position
    // Expected for both the position and the source word of each key; a key outside the map keeps
    // its -1.
    std::vector<int32_t> keysAfter;
    // Looked at only when the case has a generated key.
    int32_t generatedAfter;
};

TEST(CursorMppKeyOrder, KeysTakeTheFirstPositionsInKeyOrder) {
    // In "columns 4 and 1" the first key swaps positions 0 and 3, which moves the second key's
    // column to 3. Its descriptor must follow, so that the next swap is of 1 and 3 and the order
    // ends as 3, 0, 2, 1, 4.
    const std::vector<Case> cases = {
        {"fourth column", {3}, -2, {3, 1, 2, 0, 4}, {0}, 0},
        {"columns 4 and 2", {3, 1}, -2, {3, 1, 2, 0, 4}, {0, 1}, 0},
        {"columns 4 and 1", {3, 0}, -2, {3, 0, 2, 1, 4}, {0, 1}, 0},
        {"already first", {0, 1}, -2, {0, 1, 2, 3, 4}, {0, 1}, 0},
        {"a key outside the map", {-1, 4}, -2, {4, 1, 2, 3, 0}, {-1, 0}, 0},
        {"a generated key column", {3}, 2, {3, 2, 1, 0, 4}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cattest::Pool p;
        LdReqDesc* d = xldtest::tableRequest(p, "T");
        ASSERT_EQ(d->createCross(), 0);
        sqluTableInfo* info = d->tableInfo;
        sqluCrossSection* cross = d->cross;
        const int32_t keys = int32_t(c.keyPositions.size());
        ASSERT_EQ(info->allocPartKeys(keys), 0);
        info->numPartKeyColumns = uint16_t(keys);
        info->numPartColumnsTotal = keys;
        for (int32_t k = 0; k < keys; ++k) {
            setWord(info->partKey(k), SQLU_PARTCOL_POSITION, c.keyPositions[size_t(k)]);
            setWord(info->partKey(k), SQLU_PARTCOL_SOURCE, c.keyPositions[size_t(k)]);
        }
        if (c.generatedPosition != -2) {
            ASSERT_EQ(info->newPartGenColSection(), 0);
            ASSERT_EQ(info->partGenColDefs->setCounts(0, 2), 0);
            auto* refs = reinterpret_cast<uint8_t*>(info->partGenColDefs->defs.refs);
            // The first reference is not a key column (its word at 48 is 1).
            setWord(refs, 48, 1);
            setWord(refs, SQLU_PARTCOL_SOURCE, 4);
            // This reference counts as a key only while its word at 48 is below 1; that word is
            // left as setCounts made it.
            setWord(refs + SQLU_PART_KEY_RECORD, SQLU_PARTCOL_SOURCE, c.generatedPosition);
            // The ordering looks at generated references only when this total is above the number
            // of plain keys.
            info->numPartColumnsTotal = keys + 1;
        }
        ASSERT_EQ(info->allocLoadColumns(kColumns), 0);
        // The load list joins the swaps only if it has at least as many entries as the map has
        // columns.
        info->numLoadColumns = kColumns;
        for (int32_t i = 0; i < kColumns; ++i) info->loadColumns[i] = 400 + i;
        cross->columnCount = kColumns;
        cross->fixedLengths = poolArray(p.pool, 0);
        cross->copyFlags = poolArray(p.pool, 100);
        cross->sourcePositions = poolArray(p.pool, 200);
        cross->columnIndexes = poolArray(p.pool, 300);
        sqlca ca{};
        // The agent may be null because the function does not use it.
        ASSERT_EQ(sqluxrfc(nullptr, d, &ca), 0);
        for (int32_t i = 0; i < kColumns; ++i) {
            const int32_t from = c.order[size_t(i)];
            EXPECT_EQ(cross->fixedLengths[i], from) << i;
            EXPECT_EQ(cross->copyFlags[i], 100 + from) << i;
            EXPECT_EQ(cross->sourcePositions[i], 200 + from) << i;
            EXPECT_EQ(cross->columnIndexes[i], 300 + from) << i;
            EXPECT_EQ(info->loadColumns[i], 400 + from) << i;
        }
        for (int32_t k = 0; k < keys; ++k) {
            EXPECT_EQ(wordAt(info->partKey(k), SQLU_PARTCOL_SOURCE), c.keysAfter[size_t(k)]) << k;
            EXPECT_EQ(wordAt(info->partKey(k), SQLU_PARTCOL_POSITION), c.keysAfter[size_t(k)]) << k;
        }
        if (c.generatedPosition != -2) {
            const auto* refs = reinterpret_cast<const uint8_t*>(info->partGenColDefs->defs.refs);
            EXPECT_EQ(wordAt(refs, SQLU_PARTCOL_SOURCE), 4);  // not a key: left alone
            // The ordering works on a copy that joins plain and generated keys, so these two
            // checks show that the new position was written back to the reference itself.
            EXPECT_EQ(wordAt(refs + SQLU_PART_KEY_RECORD, SQLU_PARTCOL_SOURCE), c.generatedAfter);
            EXPECT_EQ(wordAt(refs + SQLU_PART_KEY_RECORD, SQLU_PARTCOL_POSITION), c.generatedAfter);
        }
        p.drop(d);
    }
}

}  // namespace
