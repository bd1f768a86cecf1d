// The cursor lists of tables: the cursors a delete through another cursor
// repositions. The list latch guards each list; a listed cursor's flag
// words change under its own latch, taken while the list latch is held.
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqld.h"

namespace {

uint32_t pageOfRid(uint32_t rid) { return rid >> 8; }

// The cursor's change after a delete of the row `rid` (of its pool and
// object), and of the block that starts at `blockFirstRid`.
void reposition(SQLD_CCB& c, uint32_t rid, uint16_t poolId, uint16_t objectId, uint32_t blockFirstRid,
                uint32_t extentSize) {
    if (c.poolId != poolId || c.objectId != objectId) return;
    if ((c.positionFlags & SQLD_CCB_POS_ON_ROW) && c.rid == rid) c.positionFlags &= ~uint32_t(SQLD_CCB_POS_ON_ROW);
    if (blockFirstRid != uint32_t(SQLD_NO_RID) && extentSize) {
        const uint32_t first = pageOfRid(blockFirstRid);
        const uint32_t page = pageOfRid(c.rid);
        if (page >= first && page - first < extentSize) c.clusterFlags |= SQLD_CCB_MDC_BLOCK_EMPTIED;
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqldCursorInit(SQLD_TCB* table, SQLD_CCB* cursor) {
    if (!table || !cursor) return SQLB_REQUEST_NOT_VALID;
    std::memset(static_cast<void*>(cursor), 0, sizeof *cursor);
    cursor->table = table;
    cursor->poolId = uint16_t(table->poolId);
    cursor->objectId = uint16_t(table->tableId);
    cursor->rid = uint32_t(SQLD_NO_RID);
    return 0;
}

extern "C" KVT_EXPORT int sqldCursorAttach(SQLD_CCB* cursor) {
    if (!cursor || !cursor->table || cursor->listed) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& t = *cursor->table;
    sqloxltcEx(&t.cursorListLatch);
    cursor->prev = nullptr;
    cursor->next = t.cursors;
    if (t.cursors) t.cursors->prev = cursor;
    t.cursors = cursor;
    cursor->listed = 1;
    sqloxultEx(&t.cursorListLatch);
    return 0;
}

extern "C" KVT_EXPORT int sqldCursorDetach(SQLD_CCB* cursor) {
    if (!cursor || !cursor->table || !cursor->listed) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& t = *cursor->table;
    sqloxltcEx(&t.cursorListLatch);
    if (cursor->prev) cursor->prev->next = cursor->next;
    else t.cursors = cursor->next;
    if (cursor->next) cursor->next->prev = cursor->prev;
    cursor->next = cursor->prev = nullptr;
    cursor->listed = 0;
    sqloxultEx(&t.cursorListLatch);
    return 0;
}

extern "C" KVT_EXPORT int sqldRepositionCursors(SQLD_CCB* cursor, uint32_t blockFirstRid) {
    if (!cursor || !cursor->table) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& t = *cursor->table;
    const uint32_t rid = cursor->rid;
    const uint16_t pool = cursor->poolId, object = cursor->objectId;
    if (cursor->listed) {
        sqloxltcEx(&t.cursorListLatch);
        for (SQLD_CCB* c = t.cursors; c; c = c->next) {
            sqloxltcEx(&c->latch);
            reposition(*c, rid, pool, object, blockFirstRid, t.extentSize);
            sqloxultEx(&c->latch);
        }
        sqloxultEx(&t.cursorListLatch);
        return 0;
    }
    const bool latched = cursor->privateFlags & SQLD_CCB_PRIV_LATCHED;
    if (latched) sqloxltcEx(&cursor->latch);
    reposition(*cursor, rid, pool, object, blockFirstRid, t.extentSize);
    cursor->privateFlags &= ~uint32_t(SQLD_CCB_PRIV_REPOSITION);
    if (latched) sqloxultEx(&cursor->latch);
    return 0;
}
