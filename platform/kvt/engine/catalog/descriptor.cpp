// A table's descriptor built from its catalog information.
#include <algorithm>
#include <cstring>

#include "catalog.h"
#include "rowtypes.h"
#include "table.h"
#include "tableobjects.h"

namespace kvt::catalog {

namespace {

// The length word means different things by type. DECIMAL packs its scale into the high byte and
// its precision into the low one, so DECIMAL(9,2) gives 2 * 256 + 9 = 521. This test comes first
// so that no later rule can replace the packed form.
int16_t lengthWord(const ColumnInfo& c) {
    if (c.type == SQLV_TYPE_DECIMAL) return int16_t((c.scale << 8) | (c.length & 0xFF));
    if (const uint8_t width = dm::typeInfo(c.type).width) return width;  // a fixed type: its bytes
    if (dm::typeInfo(c.type).longOrLob)  // the row holds its descriptor
        return dm::typeInfo(c.type).lob ? SQLD_LOB_DESCRIPTOR_SIZE : SQLD_LONG_DESCRIPTOR_SIZE;
    // Graphic lengths are declared in double-byte characters but stored in bytes, so
    // VARGRAPHIC(10) gives 20.
    return int16_t(c.type == SQLV_TYPE_GRAPHIC || c.type == SQLV_TYPE_VARGRAPHIC ? 2 * c.length : c.length);
}

void object(SQLB_OBJECT_DESC& d, uint16_t pool, uint16_t table, uint8_t kind, const TableSpaceInfo& space) {
    d.poolId = d.tablePoolId = pool;
    d.objectId = d.tableObjectId = table;
    d.kind = kind;
    d.poolType = space.managedBy == 'D' ? SQLB_POOL_DMS : SQLB_POOL_SMS;
    d.pageSize = space.pageSize;
    d.extentSize = space.extentSize;
}

}  // namespace

// Adds the greatest length of each varying column to the fixed part: a fixed part of 20 with one
// VARCHAR(100) gives 120. The lengths must already be length words from lengthWord, since a
// graphic column is not doubled again here.
uint32_t longestRecord(const std::vector<SQLD_COLUMN>& columns, uint16_t fixedLength) {
    uint32_t length = fixedLength;
    for (const SQLD_COLUMN& c : columns)
        if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC || dm::typeInfo(c.type).longOrLob)
            length += uint32_t(c.length);  // bytes, a graphic column's included; a descriptor's
    return length;
}

// The descriptor borrows instead of copying: its columns point into `columns`, its schema and name
// into `info`. Both must outlive `tcb` and stay unchanged while it is in use; growing `columns`
// would leave tcb.columns dangling.
int describeTable(const TableInfo& info, const TableSpaceInfo& space, SQLD_TCB& tcb,
                  std::vector<SQLD_COLUMN>& columns) {
    columns.clear();
    for (const ColumnInfo& c : info.columns) {
        uint16_t flags = c.nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL;
        if (c.compress) flags |= SQLD_COLUMN_COMPRESS_DEFAULT;
        columns.push_back({c.type, lengthWord(c), flags, 0});
    }
    // The layout has to run before longestRecord below, which starts from the fixedLength set
    // here.
    if (int rc = sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength)) return rc;
    tcb.flags = info.pageState | (info.valueCompression ? SQLD_TCB_VALUE_COMPRESSION : 0);
    tcb.poolId = int16_t(info.poolId);
    tcb.tableId = int16_t(info.tableId);
    tcb.columnCount = uint16_t(columns.size());
    tcb.columns = columns.data();
    tcb.maxRecordLength = std::min(longestRecord(columns, tcb.fixedLength),
                                   dm::largestRow(space.pageSize) - SQLD_ROW_HEADER_SIZE);
    std::memcpy(tcb.defaultArea, sqldSystemDefaults(), SQLD_SYSTEM_DEFAULT_SIZE);
    // This points into `tcb` itself, so a bytewise copy of the descriptor would still refer to the
    // defaults of the one it was copied from.
    tcb.systemDefaults = tcb.defaultArea;
    tcb.schema = info.schema.data();
    tcb.schemaLength = uint16_t(info.schema.size());
    tcb.name = info.name.data();
    tcb.nameLength = uint16_t(info.name.size());
    tcb.pageSize = space.pageSize;
    tcb.extentSize = space.extentSize;
    tcb.percentFree = info.percentFree;
    object(tcb.dataObject, info.poolId, info.tableId, SQLB_OBJ_DATA, space);
    kvt::lob::describeTableObjects(info, tcb);
    return 0;
}

// Locks the table's own row in CATALOG_TABLES, found by info.rowId. An X lock is held until the
// unit ends; any other mode is asked for with instant duration, so it waits for a conflicting
// holder but keeps nothing afterwards.
SQLP_LOCK_REQUEST catalogRowLock(const TableInfo& info, uint32_t mode) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = kCatalogPool;
    r.objectId = uint16_t(pageTable(CatalogTableId::CATALOG_TABLES).tableId);
    r.rowId = info.rowId;
    r.kind = SQLP_KIND_ROW;
    r.mode = mode;
    r.duration = mode == SQLP_MODE_X ? SQLP_DURATION_UNIT : SQLP_DURATION_INSTANT;
    r.timeout = SQLP_WAIT_LOCKTIMEOUT;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

}  // namespace kvt::catalog
