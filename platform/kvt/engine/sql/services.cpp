// The relational services the load's Parts share (sqlr.h, sqld.h): a
// column's default, and the dumps of a cursor and of a context.
#include <cstdio>

#include "kvtexport.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqlt.h"

// Both pointers are checked before the table descriptor is read. The value itself comes from
// sqldGetMissingZValue, which gets the column's descriptor together with its number.
extern "C" KVT_EXPORT int sqlrGetDefault(struct sqle_agent_privatecb*, const SQLD_TCB* table, uint32_t column,
                                        sqlz_value* value) {
    if (!table || !value) return SQLO_CALL_FAILED;
    // Columns count from 0: with 5 of them, 4 is the last accepted and 5 ends here, before
    // columns[] is indexed.
    if (column >= table->columnCount) return SQLD_INTERNAL_ERROR;
    return sqldGetMissingZValue(table, nullptr, &table->columns[column], value, column);
}

// A null cursor still gets its log entry, and the answer is 0 either way. snprintf keeps the line
// within the 256 bytes, the closing NUL included; a longer line loses its end.
extern "C" KVT_EXPORT int sqldDumpCCB(const SQLD_CCB* cursor, uint32_t level) {
    char text[256];
    if (!cursor) {
        std::snprintf(text, sizeof text, "Cursor control block at (nil) (level %u).", level);
    } else {
        // The casts are needed because %u and %X read an unsigned int from the variable arguments,
        // whatever the width of the field.
        std::snprintf(text, sizeof text,
                      "Cursor control block at %p (level %u): pool %u, object %u, row %08X, private flags %08X, "
                      "position flags %08X, clustering flags %08X, IUD flags %08X, delete modes %u %u %u, listed %u.",
                      static_cast<const void*>(cursor), level, unsigned(cursor->poolId), unsigned(cursor->objectId),
                      unsigned(cursor->rid), unsigned(cursor->privateFlags), unsigned(cursor->positionFlags),
                      unsigned(cursor->clusterFlags), unsigned(cursor->iudFlags), unsigned(cursor->deleteModes[0]),
                      unsigned(cursor->deleteModes[1]), unsigned(cursor->deleteModes[2]), unsigned(cursor->listed));
    }
    sqlt_logerr_str(0x04, 23, 1, text, nullptr, 0, 3);
    return 0;
}

extern "C" KVT_EXPORT int sqldDumpContext(const void* context, uint32_t length) {
    // Without a context the given length is dropped, so the dump is not asked for bytes behind a
    // null pointer.
    if (!context) length = 0;
    sqlt_logerr_dump(0x04, 23, 2, "Context of the failed call", context, length, 3);
    return 0;
}
