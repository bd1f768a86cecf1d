// A catalog information object filled by hand with every kind of member:
// two names, a descriptor of two columns, the columns, an index, the load
// columns, a partitioning key column, a map, the table-space contents, an
// authorisation buffer, the node lists and one generated column.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "catalogtestutil.h"
#include "sqluCGenColSection.h"
#include "sqluTableInfo.h"

namespace cattest {

// Stores the length and the bytes without a terminator, so readers have to go by the length. The
// text must fit into the name's data.
inline void setName(sqlr_name* n, const char* text) {
    n->length = uint16_t(strlen(text));
    memcpy(n->data, text, n->length);
}

// Setting a flag to false leaves that part out altogether. mapBytes is the length the map
// announces, not the size of its block, and 0 means no map.
struct FillOptions {
    bool indexes = true;
    bool partitioning = true;
    bool generated = true;
    int32_t mapBytes = SQLU_PARTITION_MAP_BYTES;
};

// Expects a new object. A failed ASSERT returns only from this function, so the caller then
// carries on with an object filled in part.
inline void fillTableInfo(sqluTableInfo* t, const FillOptions& o = {}) {
    ASSERT_EQ(t->allocTableName(5), 0);
    memcpy(t->realTableName, "SALES", 5);
    ASSERT_EQ(t->allocSchema(3), 0);
    memcpy(t->realSchema, "APP", 3);
    // Room for the fixed part and two column entries of 8 bytes each. The length, the size word
    // and the column count have to agree, or the receiver refuses the stream.
    const int32_t descLength = SQLRG_PD_COLUMNS + 2 * 8;
    ASSERT_EQ(t->allocTableDesc(descLength), 0);
    t->tableDescLen = descLength;
    t->tableDesc->size = descLength;
    t->tableDesc->columnCount = 2;
    t->tableDesc->poolId = 3;
    ASSERT_EQ(t->allocColumns(2), 0);
    t->numColumns = 2;
    setName(t->columnNames[0], "ID");
    setName(t->columnNames[1], "AMOUNT");
    t->columnFlags[0] = SQLR_COLUMN_IDENTITY | SQLR_COLUMN_ALWAYS;
    t->columnTypes[1] = 2;
    t->columnLengths[1] = 9;
    t->columnFixedLengths[1] = 5;
    t->columnAttrA[1] = 1;
    t->columnAttrC[0] = 4;
    if (o.indexes) {
        ASSERT_EQ(t->allocIndexes(1), 0);
        t->numIndexes = 1;
        t->indexDefs[0].keyCount = 1;
        t->indexAttr[0] = 1;
    }
    ASSERT_EQ(t->allocLoadColumns(2), 0);
    t->numLoadColumns = 2;
    t->loadColumns[0] = 1;
    // The load columns run against the table's order, 1 before 0, so a list rebuilt by counting up
    // would be noticed.
    t->loadColumns[1] = 0;
    if (o.partitioning) {
        ASSERT_EQ(t->allocPartKeys(1), 0);
        t->numPartKeyColumns = 1;
        const int32_t column = 1;
        memcpy(t->partKey(0) + SQLU_PARTCOL_COLUMN, &column, 4);
    }
    if (o.mapBytes > 0) {
        // The block has full size even if fewer bytes are announced, so indexing up to the full
        // map stays within it.
        ASSERT_EQ(t->allocPartitionMap(SQLU_PARTITION_MAP_BYTES), 0);
        t->partitionMapBytes = o.mapBytes;
        t->partitionMap[0] = 7;
    }
    t->poolId = 3;
    t->objectId = 21;
    t->tableKind = 'T';
    t->tableKind2 = 'U';
    t->constraintStatus = SQLR_CONSTRAINT_GENERATED;
    t->useTableSpaceId = 4;
    t->tableSpaceIds[0] = 3;
    t->tableSpaceIds[1] = SQLU_TABLE_SPACE_END;
    t->numTableSpaces = 1;
    t->tableSpaceParms.dataLength = 5;
    memcpy(t->tableSpaceParms.dataName, "DATA1", 5);
    // Set before allocTokenList, which is told only the entry's index; two ids are needed for
    // ids[1] below.
    t->tableSpaceContents[0].count = 2;
    ASSERT_EQ(t->allocTokenList(0), 0);
    t->tableSpaceContents[0].ids[1] = {3, 21};
    memcpy(t->specialRegister1, "USER1", 5);
    memcpy(t->specialRegister2Text, "PATH", 4);
    t->identityRef = 12;
    t->identitySeq[0] = 9;
    t->catalogNode = 0;
    t->catalogSqlca.sqlcode = 100;
    t->failedNodeMask[3] = 0x10;
    t->authidInfo.authidLength = 4;
    memcpy(t->authidInfo.authid, "USER", 4);
    void* buffer = nullptr;
    // Taken from the object's own pool, because the tests drop only the object and expect this
    // buffer to go with it.
    ASSERT_EQ(sqlogmblk(t->pool(), 6, 0, &buffer), 0);
    memcpy(buffer, "ABCDEF", 6);
    t->authidInfo.buffer = static_cast<char*>(buffer);
    t->authidInfo.bufferLength = 6;
    t->sysTablesLockName.rowId = 77;
    ASSERT_EQ(t->newTableNodes(), 0);
    ASSERT_EQ(t->newLoadNodes(), 0);
    t->tableNodes->append(0);
    t->loadNodes->append(0);
    if (o.generated) {
        ASSERT_EQ(t->newGenColSection(), 0);
        t->numGenColumns = 1;
        sqluCGenColSection* g = t->genColDefs;
        // The counts make room for one column and one reference, and only then can column 0 be
        // given its one pair and 6 bytes of text: the five characters of "Q * 2" and the
        // terminator.
        ASSERT_EQ(g->setCounts(1, 1), 0);
        ASSERT_EQ(g->setColumn(0, 1, 6), 0);
        memcpy(g->defs.columns[0].expression, "Q * 2", 6);
        // One pair takes up two entries.
        g->defs.columns[0].pairs[0] = 1;
        g->defs.columns[0].pairs[1] = 0;
        g->defs.columns[0].columnIndex = 1;
        strcpy(g->defs.refs[0].name, "Q");
        g->sectionId[0] = 42;
    }
}

}  // namespace cattest
