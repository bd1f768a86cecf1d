// The C calls of the engine sort (sqls.h): the sort's memory and spill
// folder from the agent's database, the key definition made key parts.
#include <memory>
#include <new>

#include "cfgfile.h"
#include "dmdatabase.h"
#include "enginesort.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sortkeys.h"

// Puts the engine sort behind C calls, with a handle that owns one EngineSort and at most one
// cursor. The calls run in order: create, insert each row, open, fetch until SQLD_NO_MORE_ROWS,
// close, drop. Each call checks its arguments and passes the work to the EngineSort, whose return
// codes go back unchanged. Fetch and close accept just the cursor that open stored in the handle.
struct SQLS_SORT {
    std::unique_ptr<kvt::sort::EngineSort> sort;
    SQLD_CCB* cursor = nullptr;
};

namespace {

// SORTHEAP of the database's db.cfg, in 4 KB pages; the default without one.
uint32_t sortHeapOf(const SQLD_DATABASE* db) {
    int32_t pages = SQLS_DEFAULT_SORT_PAGES;
    if (db) {
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        // A file that can't be read leaves the default in place, so a sort can still be created.
        if (kvt::inst::readConfig(db->folder + "/db.cfg", kvt::inst::ConfigScope::Database, block) == 0)
            block.getBinary(kvt::inst::SQLF_DBTN_SORTHEAP, &pages, sizeof pages);
    }
    // Zero or a negative setting counts as no setting; a negative one cast to unsigned would ask
    // for billions of pages.
    return pages > 0 ? uint32_t(pages) : SQLS_DEFAULT_SORT_PAGES;
}

}  // namespace

kvt::sort::EngineSort* kvt::sort::engineSortOf(SQLS_SORT* sortId) { return sortId ? sortId->sort.get() : nullptr; }

extern "C" KVT_EXPORT int sqlscrea(struct sqle_agent_privatecb* agent, uint32_t columnCount, const SQLS_FIELD* fields,
                                   const SQLS_KEY_DEF* keyDef, SQLS_SORT** sortId, void*, uint32_t, void*, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t pageSize, uint32_t sortPages,
                                   const SQLRXNLS* nls) {
    if (!sortId || !fields || !keyDef || columnCount == 0) return SQLS_REQUEST_NOT_VALID;
    if (columnCount > SQLS_MAX_SORT_COLUMNS || keyDef->partCount > SQLS_MAX_KEY_COLUMNS ||
        keyDef->keyColumnCount > SQLS_MAX_KEY_COLUMNS)
        return SQLS_TOO_MANY_KEY_COLUMNS;
    std::vector<SQLS_FIELD> fieldList(fields, fields + columnCount);
    std::vector<SQLV_KEY_PART> parts;
    if (int rc = kvt::sort::keyPartsOf(fieldList, keyDef->parts, keyDef->partCount, nls, parts)) return rc;
    const SQLD_DATABASE* db = kvt::dm::databaseOf(agent);
    // The caller's sortPages wins over the database's setting, and SQLS_MIN_SORT_PAGES is the
    // floor for both.
    const uint32_t pages = std::max<uint32_t>(sortPages ? sortPages : sortHeapOf(db), SQLS_MIN_SORT_PAGES);
    // With 256 pages and a pageSize of 0 this is 256 x 4096 = 1,048,576 bytes, from which
    // EngineSort makes chunks of 131,072.
    const size_t memory = size_t(pages) * (pageSize ? pageSize : 4096);
    auto* sort = new (std::nothrow) SQLS_SORT;
    if (!sort) return SQLO_NO_MEMORY;
    // Without a database the spill folder is empty: such a sort works while its rows fit in
    // memory, and the insert that would spill them fails.
    sort->sort = std::make_unique<kvt::sort::EngineSort>(std::move(fieldList), std::move(parts), nls, memory,
                                                         db ? db->folder + "/tmp" : std::string());
    *sortId = sort;
    return 0;
}

extern "C" KVT_EXPORT int sqlsinsr(struct sqle_agent_privatecb*, SQLS_SORT* sortId, void*, void*,
                                   SQLD_VALUE* const* values) {
    if (!sortId) return SQLS_REQUEST_NOT_VALID;
    return sortId->sort->insert(values);
}

extern "C" KVT_EXPORT int sqlsopen(struct sqle_agent_privatecb*, uint32_t, uint32_t, void*, uint32_t, SQLD_CCB** cursor,
                                   SQLS_SORT* sortId, void*, void*, void*) {
    if (!sortId || !cursor || sortId->cursor) return SQLS_REQUEST_NOT_VALID;
    // The cursor is made after the sort has opened, so a failure leaves the handle without one.
    // EngineSort opens once, so another sqlsopen is refused even after a close.
    if (int rc = sortId->sort->open()) return rc;
    sortId->cursor = new SQLD_CCB{};
    sortId->cursor->sort = sortId;
    *cursor = sortId->cursor;
    return 0;
}

extern "C" KVT_EXPORT int sqlsfetc(struct sqle_agent_privatecb*, SQLD_CCB* cursor, uint32_t, void*,
                                   SQLS_FETCH_COLUMN* area, uint32_t* count, SQLS_SORT* sortId) {
    // Cleared before the checks, so that a refused call and the end of the rows both report 0
    // rows.
    if (count) *count = 0;
    if (!sortId || !cursor || cursor != sortId->cursor || !area) return SQLS_REQUEST_NOT_VALID;
    const int rc = sortId->sort->fetchInto(area);
    if (rc == 0 && count) *count = 1;
    return rc;
}

extern "C" KVT_EXPORT int sqlsclos(struct sqle_agent_privatecb*, SQLD_CCB** cursor, SQLS_SORT* sortId) {
    if (!sortId || !cursor || !*cursor || *cursor != sortId->cursor) return SQLS_REQUEST_NOT_VALID;
    delete sortId->cursor;
    sortId->cursor = nullptr;
    *cursor = nullptr;
    return 0;
}

extern "C" KVT_EXPORT int sqlsdrop(struct sqle_agent_privatecb*, SQLS_SORT* sortId) {
    if (!sortId) return SQLS_REQUEST_NOT_VALID;
    // A drop without a close is valid: the cursor goes here, and deleting a null one does nothing.
    delete sortId->cursor;
    delete sortId;  // the runs' files go with the sort
    return 0;
}

extern "C" KVT_EXPORT int sqlra_choose_pagesize(uint32_t* pageSize, uint32_t length) {
    if (!pageSize) return SQLS_REQUEST_NOT_VALID;
    // Doubles until SQLS_ROWS_PER_PAGE rows of this length fit, stopping at 32768 even if they
    // don't. The product is taken in 64 bits so that a large length can't wrap round to a small
    // page.
    uint32_t size = 4096;
    while (size < 32768 && uint64_t(length) * SQLS_ROWS_PER_PAGE > size) size *= 2;
    *pageSize = size;
    return 0;
}

// Either output may be null. Passes stay 0 until the open, which runs the intermediate merges;
// those merges don't lower the count of runs.
extern "C" KVT_EXPORT int kvtSortStats(const SQLS_SORT* sortId, uint32_t* runs, uint32_t* passes) {
    if (!sortId) return SQLS_REQUEST_NOT_VALID;
    if (runs) *runs = sortId->sort->spilledRuns();
    if (passes) *passes = sortId->sort->mergePasses();
    return 0;
}
