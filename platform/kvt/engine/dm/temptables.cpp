// Temporary tables: a data object of the database's temporary pool for an
// agent, under the lowest object id the pool has free; dropped with the
// agent, or at the next open of the database.
#include <vector>

#include "dmdatabase.h"
#include "dmlog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "table.h"

using namespace kvt::dm;

namespace {

constexpr uint32_t kFirstObject = 2;
constexpr uint32_t kLastObject = 0xFFFD;

int freeObjectId(SQLD_DATABASE& db, uint16_t* id) {
    std::vector<uint8_t> map(SQLB_OBJECT_MAP_SIZE);
    if (int rc = sqlbGetObjectMap(db.globals, uint16_t(db.tempPool), map.data())) return rc;
    for (uint32_t i = kFirstObject; i <= kLastObject; ++i)
        if (!(map[i / 8] >> (7 - i % 8) & 1)) {
            *id = uint16_t(i);
            return 0;
        }
    return SQLB_TABLESPACE_FULL;
}

}  // namespace

extern "C" KVT_EXPORT int sqldTableCreateTemp(struct sqle_agent_privatecb* agent, SQLD_TCB* table) {
    SQLD_DATABASE* db = databaseOf(agent);
    if (!db || !db->globals || db->tempPool < 0 || !table || table->state) return SQLB_REQUEST_NOT_VALID;
    {
        // One id at a time: the object is made before the next is looked for.
        std::lock_guard<std::mutex> g(db->tempMutex);
        uint16_t id = 0;
        if (int rc = freeObjectId(*db, &id)) return rc;
        table->poolId = int16_t(db->tempPool);
        table->tableId = int16_t(id);
        table->flags |= SQLD_TCB_TEMPORARY;
        if (int rc = sqldTableInit(db, table)) return rc;
    }
    addTemporary(agent, table);
    return 0;
}

extern "C" KVT_EXPORT int sqldTableDrop(struct sqle_agent_privatecb* agent, SQLD_TCB* table) {
    if (!table || !table->state) return SQLB_REQUEST_NOT_VALID;
    const int rc = sqlbDMSDeleteObject(&table->dataObject, table->state->globals);
    if (rc) logError(kTemporary, 10, "The data object of table " + std::to_string(table->poolId) + "." +
                                         std::to_string(table->tableId) + " could not be deleted.");
    sqldTableClose(table);
    removeTemporary(agent, table);
    return rc;
}
