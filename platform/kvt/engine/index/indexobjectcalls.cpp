// Calls on a table's index object as a whole: its pseudo-insert LSN (where
// a load's incremental keys begin), the end of an incremental indexing a
// load was terminated in, the copy into the index-copy table space, and the
// catalog's description of one index.
#include <mutex>
#include <shared_mutex>

#include "btree.h"
#include "catalog.h"
#include "dmdatabase.h"
#include "kvtexport.h"
#include "sqlr.h"

using namespace kvt::index;

namespace {

SQLB_GLOBALS* globalsOf(sqle_agent_privatecb* agent) {
    const SQLD_DATABASE* db = kvt::dm::databaseOf(agent);
    return db ? db->globals : nullptr;
}

// Page 0's object LSN set to `lsn`.
int writeObjectLsn(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC& object, const SQLP_LSN& lsn) {
    Access access;
    if (int rc = accessOf(globals, &object, access)) return rc;
    std::unique_lock<std::shared_mutex> latch(latchOf(access));
    {
        IndexPage p(access, SQLI_MAP_PAGE, true, IndexPage::Check::None);
        if (p.rc()) return p.rc();
        if (!map::isNewFormat(p.bytes())) return badPage(access, SQLI_MAP_PAGE, "no object header to hold the LSN");
        putLsn(p.bytes() + kBody + map::kLsnLow, lsn);
        if (int rc = p.changed()) return rc;
    }
    return sqlbFlushObject(&access.object, 0, globals);
}

}  // namespace

extern "C" KVT_EXPORT int sqliWritePILSN(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* object,
                                         SQLB_OBJECT_DESC* shadow, uint32_t, int, const SQLP_LSN* lsn) {
    SQLB_GLOBALS* globals = globalsOf(agent);
    if (!globals || !object || !lsn) return SQLS_REQUEST_NOT_VALID;
    if (int rc = writeObjectLsn(globals, *object, *lsn)) return rc;
    return shadow ? writeObjectLsn(globals, *shadow, *lsn) : 0;
}

extern "C" KVT_EXPORT int kvtIndexReadPILSN(struct sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* object,
                                            SQLP_LSN* lsn) {
    Access access;
    if (!lsn) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(globalsOf(agent), object, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    IndexPage p(access, SQLI_MAP_PAGE, false, IndexPage::Check::None);
    if (p.rc()) return p.rc();
    if (!map::isNewFormat(p.bytes())) return badPage(access, SQLI_MAP_PAGE, "no object header to hold the LSN");
    *lsn = getLsn(p.bytes() + kBody + map::kLsnLow);
    return 0;
}

// A terminated load leaves keys of rows that are gone in the indexes it
// added to one by one: nothing tells them from the others, so the indexes
// are marked to be rebuilt (the invalid flag), and the pseudo-insert LSN
// goes back to zero.
extern "C" KVT_EXPORT int sqliTerminateIncIndexing(struct sqle_agent_privatecb* agent, SQLD_TCB* table,
                                                   const SQLP_LSN*) {
    SQLB_GLOBALS* globals = globalsOf(agent);
    if (!globals || !table) return SQLS_REQUEST_NOT_VALID;
    if (table->indexDesc.objectId == 0) return 0;  // a table without indexes
    if (int rc = kvtIndexSetInvalid(globals, &table->indexDesc, 1)) return rc;
    return writeObjectLsn(globals, table->indexDesc, SQLP_LSN{});
}

// Every page the table's index object has used, free-page map and
// meta-index included, into `target` (an object of the index-copy table
// space, of the same page size): its indexes are then the source's, with
// their roots where they were.
extern "C" KVT_EXPORT int sqliCopyIndexes(struct sqle_agent_privatecb* agent, SQLD_TCB* table,
                                          SQLB_OBJECT_DESC* target) {
    SQLB_GLOBALS* globals = globalsOf(agent);
    Access from, to;
    if (!table || !target) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(globals, &table->indexDesc, from)) return rc;
    if (int rc = accessOf(globals, target, to)) return rc;
    if (from.pageSize != to.pageSize) return SQLS_REQUEST_NOT_VALID;
    std::shared_lock<std::shared_mutex> source(latchOf(from));
    std::unique_lock<std::shared_mutex> copy(latchOf(to));
    uint32_t pages = 0;
    if (int rc = highWater(from, &pages)) return rc;
    for (uint32_t n = 0; n < pages; ++n) {
        IndexPage in(from, n, false, IndexPage::Check::None);
        if (in.rc()) return in.rc();
        IndexPage out(to, n, true, IndexPage::Check::None);
        if (out.rc()) return out.rc();
        std::memcpy(out.bytes() + kBody, in.bytes() + kBody, from.pageSize - kBody);
        if (int rc = out.changed()) return rc;
    }
    return sqlbFlushObject(&to.object, 0, globals);
}

// The catalog's free space and minimum percent used of index `indexId` of
// the descriptor's table; its interior pages' free space (-1: as its
// leaves'), which the catalog does not keep apart.
extern "C" KVT_EXPORT int sqlrl_find_index_pd(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor,
                                              uint16_t indexId, int32_t* pctFree, int32_t* level2PctFree,
                                              int32_t* minPctUsed) {
    using kvt::catalog::CatalogTableId;
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !descriptor) return SQLS_REQUEST_NOT_VALID;
    const std::shared_ptr<const kvt::catalog::Snapshot> s = c->snapshot();
    const kvt::catalog::TableInfo* info = s->table(descriptor->poolId, descriptor->tableId);
    if (!info) return SQLD_TCB_NOT_FOUND;
    const kvt::catalog::PageTable& t = kvt::catalog::pageTable(CatalogTableId::CATALOG_INDEXES);
    for (const kvt::catalog::StoredRow& r : s->rows(CatalogTableId::CATALOG_INDEXES)) {
        if (kvt::catalog::text(kvt::catalog::at(t, r.values, "TABSCHEMA")) != info->schema ||
            kvt::catalog::text(kvt::catalog::at(t, r.values, "TABNAME")) != info->name ||
            kvt::catalog::integer(kvt::catalog::at(t, r.values, "INDEXID")) != indexId)
            continue;
        if (pctFree) *pctFree = int32_t(kvt::catalog::integer(kvt::catalog::at(t, r.values, "PCTFREE")));
        if (minPctUsed) *minPctUsed = int32_t(kvt::catalog::integer(kvt::catalog::at(t, r.values, "MINPCTUSED")));
        if (level2PctFree) *level2PctFree = -1;
        return 0;
    }
    // A block index of the table's (never in the catalog): the defaults.
    for (const SQLD_IDEF& d : kvt::catalog::blockIndexDefsOf(*info))
        if (d.indexId == indexId) {
            if (pctFree) *pctFree = -1;
            if (minPctUsed) *minPctUsed = 0;
            if (level2PctFree) *level2PctFree = -1;
            return 0;
        }
    return SQLI_INDEX_NOT_FOUND;
}
