// The DDL executor's part in the units of work. Catalog rows are pages
// like any other and go through the before-image journal; what the journal
// cannot take back is the making and dropping of objects and table spaces,
// so each is a DDL record of the unit:
//   made:          written and flushed before the object exists; a unit that
//                  does not commit drops the object again (rollback, restart);
//   drop at commit: the object goes once the unit has committed, and a
//                  restart after the commit record drops it when the unit's
//                  "drops done" record is missing.
// Body: {u8 action, u8 0, u16 pool, u16 object} (object 0 for a table space).
#pragma once

#include <cstdint>
#include <vector>

#include "sqld.h"

namespace kvt::txn {

enum class DdlAction : uint8_t {
    MadePool = 1,
    MadeObject = 2,
    DropPool = 3,
    DropObject = 4,
    DropsDone = 5,
    MadeBufferPool = 6,  // pool: the buffer pool's id
    DropBufferPool = 7,
};

struct DdlRecord {
    DdlAction action{};
    uint16_t pool = 0, object = 0;
};
bool readDdlRecord(const std::vector<uint8_t>& body, DdlRecord* out);

// Whether the agent's database has its log open: DDL then runs in units.
bool logging(const void* agent);
// Whether the agent's unit is a load's (it wrote a load start record): its
// commit, and the catalog's own units made for it, carry SQLP_LR_FLAG_LOAD.
bool unitLoadsATable(const void* agent);
// Writes a DDL record of the agent's unit; a made object's is flushed, so
// it reaches the disk before the object does.
int logDdl(sqle_agent_privatecb* agent, DdlAction action, uint16_t pool, uint16_t object = 0);

// Drops a made table's objects (every kind of the object id in the pool)
// or, object 0, table space again, or one a committed unit dropped; nothing
// when it is gone already. The same of a buffer pool.
int dropDdlObject(SQLD_DATABASE* db, uint16_t pool, uint16_t object);
int dropDdlBufferPool(SQLD_DATABASE* db, uint16_t id);

// The catalog's calls: an object of a DDL record to drop (it closes what it
// holds open of it first; the database has no open catalog: null, and the
// page store drops it alone), and a unit that ends, before its journal goes
// (committed 1: the catalog publishes the unit's snapshot and drops what the
// unit dropped; 0: it forgets what the unit made).
struct CatalogHooks {
    int (*dropObject)(sqle_agent_privatecb* agent, uint16_t pool, uint16_t object) = nullptr;
    int (*unitEnds)(sqle_agent_privatecb* agent, int committed) = nullptr;
};
void setCatalogHooks(const CatalogHooks& hooks);
const CatalogHooks& catalogHooks();

}  // namespace kvt::txn
