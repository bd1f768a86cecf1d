/*
 * Derives a table's long-field, LOB and dimension column lists from its catalog columns, hangs
 * them on the table's descriptor, and makes or deletes the objects that go with them.
 * describeColumnLists has to run before describeTableObjects, which stores raw pointers into the
 * lists, and createTableObjects works from the counts the descriptor then holds. dropTableObjects
 * needs neither, only the pool and table numbers.
 */
#include "tableobjects.h"

#include <algorithm>

#include "dmlog.h"
#include "sqldbmap.h"
#include "sqldlob.h"

namespace kvt::lob {

namespace {

bool isLong(uint16_t type) { return type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_LONG_VARGRAPHIC; }
bool isLob(uint16_t type) { return type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB || type == SQLV_TYPE_DBCLOB; }

}  // namespace

void describeColumnLists(catalog::TableInfo& info) {
    info.lobColumnList.clear();
    info.longColumnList.clear();
    // Indexed by column number, so columns that are no LOB keep an empty entry.
    info.lobColumns.assign(info.columns.size(), SQLD_LOB_COLUMN{});
    for (size_t i = 0; i < info.columns.size(); ++i) {
        const catalog::ColumnInfo& c = info.columns[i];
        if (isLong(c.type)) info.longColumnList.push_back(uint16_t(i));
        if (!isLob(c.type)) continue;
        info.lobColumnList.push_back(uint16_t(i));
        // A DBCLOB's length counts double-byte characters; 2G means the most
        // a value holds, 2 GB - 1 bytes.
        const int64_t bytes = c.type == SQLV_TYPE_DBCLOB ? 2 * c.length : c.length;
        // The smaller value is picked in 64 bits before narrowing: a DBCLOB of length 1000 gets
        // 2000, and a longer one stops at SQLD_LOB_MAX_LENGTH.
        info.lobColumns[i].maxLength = uint32_t(std::min<int64_t>(bytes, int64_t(SQLD_LOB_MAX_LENGTH)));
        info.lobColumns[i].options = (c.logged ? SQLD_LOB_LOGGED : 0u) | (c.compact ? SQLD_LOB_COMPACT : 0u);
    }
    if (info.lobColumnList.empty()) info.lobColumns.clear();
    std::vector<std::pair<int16_t, uint16_t>> dimensions;  // place, column
    for (size_t i = 0; i < info.columns.size(); ++i)
        if (info.columns[i].dimension > 0) dimensions.emplace_back(info.columns[i].dimension, uint16_t(i));
    // Pairs sort by place first: column 3 at place 2 and column 5 at place 1 give the list 5, 3.
    std::sort(dimensions.begin(), dimensions.end());
    info.dimensionColumns.clear();
    for (const auto& [place, column] : dimensions) info.dimensionColumns.push_back(column);
}

// The information must outlive the descriptor, and its lists must not change meanwhile, because
// only pointers to their data are kept. The object pointers lead into the descriptor itself, so a
// copy of it would still point at the first one.
void describeTableObjects(const catalog::TableInfo& info, SQLD_TCB& tcb) {
    tcb.lobColumnCount = uint16_t(info.lobColumnList.size());
    tcb.longColumnCount = uint16_t(info.longColumnList.size());
    tcb.lobColumnList = info.lobColumnList.empty() ? nullptr : info.lobColumnList.data();
    tcb.longColumnList = info.longColumnList.empty() ? nullptr : info.longColumnList.data();
    tcb.lobColumns = info.lobColumns.empty() ? nullptr : info.lobColumns.data();
    auto named = [&](SQLB_OBJECT_DESC& d, uint8_t kind) {
        // The data object's descriptor has to be filled in by now: everything but the kind is
        // taken from it.
        d = tcb.dataObject;
        d.kind = kind;
    };
    if (tcb.longColumnCount) {
        named(tcb.longDesc, SQLB_OBJ_LONG);
        tcb.longObject = &tcb.longDesc;
    }
    if (tcb.lobColumnCount) {
        named(tcb.lobDesc, SQLB_OBJ_LOB);
        named(tcb.lobAllocDesc, SQLB_OBJ_LOB_ALLOC);
        tcb.lobAllocObject = &tcb.lobAllocDesc;
    }
    tcb.dimensionCount = uint16_t(info.dimensionColumns.size());
    tcb.dimensionColumns = info.dimensionColumns.empty() ? nullptr : info.dimensionColumns.data();
    if (tcb.dimensionCount) {
        tcb.flags |= SQLD_TCB_MDC;
        named(tcb.blockMapDesc, SQLB_OBJ_BLOCK_MAP);
    }
}

int createTableObjects(sqle_agent_privatecb* agent, SQLD_TCB& tcb) {
    if (tcb.longColumnCount) {
        SQLD_LF_WORKAREA area{};
        const int rc = sqldlInitWorkArea(agent, &tcb, 0, &area);
        // The work area is ended before the result is looked at, so a failed start gives it up
        // too.
        sqldlTermWorkArea(&area);
        if (rc) return rc;
    }
    if (tcb.lobColumnCount) {
        SQLDX_LOB_WORKAREA area{};
        const int rc = sqldxInitWorkArea(agent, &tcb, 0, &area);
        sqldxTermWorkArea(&area);
        if (rc) return rc;
    }
    if (tcb.dimensionCount) {
        SQLDB_WORK work{};
        if (int rc = sqldbInitWork(agent, &tcb, &work)) return rc;
    }
    return sqldFlushTable(&tcb);
}

void dropTableObjects(SQLB_GLOBALS* globals, uint16_t pool, uint16_t table) {
    for (uint8_t kind : {uint8_t(SQLB_OBJ_LONG), uint8_t(SQLB_OBJ_LOB), uint8_t(SQLB_OBJ_LOB_ALLOC),
                         uint8_t(SQLB_OBJ_BLOCK_MAP)}) {
        SQLB_OBJECT_DESC d{};
        d.poolId = d.tablePoolId = pool;
        d.objectId = d.tableObjectId = table;
        d.kind = kind;
        uint32_t pages = 0;
        if (sqlbGetObjSize(globals, &d, 4096, &pages) != 0) continue;  // the table has none of that kind
        // A failed delete is logged and the loop goes on to the other kinds.
        if (int rc = sqlbDMSDeleteObject(&d, globals))
            kvt::dm::logError(kvt::dm::kTable, 40, "The object of kind " + std::to_string(kind) + " of table " +
                                                       std::to_string(pool) + "." + std::to_string(table) +
                                                       " could not be deleted: " + std::to_string(rc));
    }
}

}  // namespace kvt::lob
