// Tables: page 0 made and read, the state of an open table, the page fixes
// every call goes through.
#include "table.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "datapage.h"
#include "dmdatabase.h"
#include "dmlog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "latchhold.h"
#include "tablepages.h"

namespace kvt::dm {

PageFix::PageFix(SQLD_TCB& table, uint32_t page, bool exclusive)
    : table_(table), size_(table.state ? table.state->pageSize : 0) {
    request_.mode = exclusive ? SQLB_FIX_EXCLUSIVE : SQLB_FIX_SHARED;
    request_.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK;
    request_.objectPage = page;
    request_.poolPage = SQLB_NO_PAGE;
    request_.poolId = table.dataObject.poolId;
    request_.objectId = table.dataObject.objectId;
    request_.kind = SQLB_OBJ_DATA;
    request_.object = table.dataObject;
    request_.globals = table.state ? table.state->globals : nullptr;
    rc_ = table.state ? sqlbfix(&request_) : SQLB_REQUEST_NOT_VALID;
    fixed_ = rc_ == 0;
    const ChangeHooks& hooks = fixed_ && exclusive ? table.state->db->changes : ChangeHooks{};
    if (hooks.image && (rc_ = hooks.image(hooks.context, &request_, size_))) release();
}

namespace {

// The outermost scope standing on this thread: the agent and the table.
thread_local const sqle_agent_privatecb* t_scopeAgent = nullptr;
thread_local const SQLD_TCB* t_scopeTable = nullptr;

}  // namespace

ChangeScope::ChangeScope(sqle_agent_privatecb* agent, SQLD_TCB& table) {
    if (!table.state || (table.flags & SQLD_TCB_TEMPORARY)) return;
    // Inside a row call's own scope (the index manager's calls for the
    // row's keys) the unit already knows of the change; its end must not
    // end the outer scope either.
    if (agent == t_scopeAgent && &table == t_scopeTable) return;
    const ChangeHooks& hooks = table.state->db->changes;
    if (!hooks.enter) return;
    rc_ = hooks.enter(hooks.context, agent, &table);
    if (rc_ != 0) return;
    hooks_ = &hooks;
    if (!t_scopeTable) {
        t_scopeAgent = agent;
        t_scopeTable = &table;
        outermost_ = true;
    }
}

ChangeScope::~ChangeScope() {
    if (outermost_) {
        t_scopeAgent = nullptr;
        t_scopeTable = nullptr;
    }
    if (hooks_ && hooks_->leave) hooks_->leave(hooks_->context);
}

int PageFix::changed() {
    SQLP_LSN lsn;
    if (int rc = table_.state->db->lsn.next(&lsn)) return rc;
    std::memcpy(bytes() + 10, lsn.bytes, sizeof lsn.bytes);
    request_.modified = 1;
    return 0;
}

void PageFix::release() {
    if (!fixed_) return;
    fixed_ = false;
    sqlbufix(&request_, request_.modified ? SQLB_UNFIX_DIRTY : SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
}

int usable(const SQLD_TCB* table) {
    if (!table || !table->state) return SQLB_REQUEST_NOT_VALID;
    return table->state->errors.load(std::memory_order_relaxed) ? SQLD_OBJECT_IN_ERROR : 0;
}

int badPage(SQLD_TCB& table, uint32_t page, const std::string& why) {
    logError(kReadPage, 10,
             "Table " + std::to_string(table.poolId) + "." + std::to_string(table.tableId) + ", data page " +
                 std::to_string(page) + ": " + why);
    sqldMarkObjInErr(nullptr, &table, SQLB_OBJ_DATA, 2048, kComponent, kReadPage, page);
    return SQLD_BAD_DATA_PAGE;
}

uint32_t largestRow(uint32_t pageSize) {
    return pageSize - kArea - 2 - SQLD_RECORD_HEADER_SIZE - 4;
}

namespace {

// What a table's descriptor must hold for its rows to fit its pages.
int checkDescriptor(const SQLD_TCB& t, uint32_t pageSize) {
    if (t.columnCount == 0 || t.columnCount > SQLD_MAX_COLUMNS || !t.columns) return SQLD_INTERNAL_ERROR;
    if (t.maxRecordLength + SQLD_ROW_HEADER_SIZE > largestRow(pageSize)) {
        logError(kTable, 10,
                 "Table " + std::to_string(t.poolId) + "." + std::to_string(t.tableId) +
                     ": its maximum record length " + std::to_string(t.maxRecordLength) +
                     " does not fit a page of " + std::to_string(pageSize) + " bytes");
        return SQLD_RECORD_TOO_LONG;
    }
    return 0;
}

// The state of the table, over its data object's descriptor.
int attach(SQLD_DATABASE* db, SQLD_TCB* t) {
    if (!db || !db->globals || !t) return SQLB_REQUEST_NOT_VALID;
    if (t->state) return 0;
    t->dataObject.poolId = uint16_t(t->poolId);
    t->dataObject.objectId = uint16_t(t->tableId);
    t->dataObject.tablePoolId = uint16_t(t->poolId);
    t->dataObject.tableObjectId = uint16_t(t->tableId);
    t->dataObject.kind = SQLB_OBJ_DATA;
    if (int rc = sqlbSetupObjDesc(&t->dataObject, db->globals)) return rc;
    if (int rc = checkDescriptor(*t, t->dataObject.pageSize)) return rc;
    auto state = std::make_unique<SQLD_TABLE_STATE>();
    state->db = db;
    state->globals = db->globals;
    state->pageSize = t->dataObject.pageSize;
    t->state = state.release();
    return 0;
}

void detach(SQLD_TCB* t) {
    delete t->state;
    t->state = nullptr;
}

uint16_t formatOf(const SQLD_TCB& t) {
    return t.flags & SQLD_TCB_VALUE_COMPRESSION ? SQLD_FORMAT_VALUE_COMPRESSION : SQLD_FORMAT_STANDARD;
}

int writePage0(SQLD_TCB* t) {
    PageFix page0(*t, 0, true);
    if (page0.rc()) return page0.rc();
    TableInfo info;
    info.format = formatOf(*t);
    const TableIdentity identity{uint16_t(t->poolId), uint16_t(t->tableId), t->columnCount, info.format,
                                 t->maxRecordLength};
    formatPage0(page0.bytes(), page0.size(), info, identity);
    return page0.changed();
}

int readPage0(SQLD_TCB* t) {
    PageFix page0(*t, 0, false);
    if (page0.rc()) return page0.rc();
    std::string why;
    if (!checkPage0(page0.bytes(), page0.size(), &why)) return badPage(*t, 0, why);
    const TableIdentity id = readIdentity(page0.bytes());
    if (id.pool != uint16_t(t->poolId) || id.table != uint16_t(t->tableId))
        return badPage(*t, 0, "page 0 names table " + std::to_string(id.pool) + "." + std::to_string(id.table));
    const TableInfo info = readTableInfo(page0.bytes());
    if (info.pages == 0 || info.pages > uint32_t(SQLB_MAX_POOL_PAGE) + 1)
        return badPage(*t, 0, "page 0's page count is " + std::to_string(info.pages));
    t->state->pages = info.pages;
    t->state->firstFree = info.firstFree >= 1 && uint32_t(info.firstFree) < info.pages ? info.firstFree
                                                                                        : SQLD_NO_FREE_PAGE;
    return 0;
}

}  // namespace

int reloadTable(SQLD_TCB& table) {
    if (!table.state) return SQLB_REQUEST_NOT_VALID;
    storage::LatchHold hold(table.state->latch, true);
    return readPage0(&table);
}

}  // namespace kvt::dm

using namespace kvt::dm;

extern "C" KVT_EXPORT int sqldTableInit(SQLD_DATABASE* db, SQLD_TCB* table) {
    if (int rc = attach(db, table)) return rc;
    int rc = sqlbCreateObject(&table->dataObject, 1, db->globals);
    if (rc == SQLO_FILE_EXISTED) {
        // An object of that id is there already: a table is never made over one.
        detach(table);
        return rc;
    }
    if (rc == 0) rc = writePage0(table);
    if (rc == 0) rc = sqlbFlushObject(&table->dataObject, SQLB_FLUSH_WRITE, db->globals);
    if (rc) detach(table);
    return rc;
}

extern "C" KVT_EXPORT int sqldTableOpen(SQLD_DATABASE* db, SQLD_TCB* table) {
    if (table && table->state) return 0;
    if (int rc = attach(db, table)) return rc;
    const int rc = readPage0(table);
    if (rc) {
        detach(table);
        return rc;
    }
    uint32_t inError = 0;
    {
        std::lock_guard<std::mutex> g(db->errorsMutex);
        auto it = db->objectsInError.find(uint32_t(uint16_t(table->poolId)) << 16 | uint16_t(table->tableId));
        if (it != db->objectsInError.end()) inError = it->second;
    }
    for (uint32_t kind = 0; kind <= SQLB_OBJ_KIND_MASK; ++kind)
        if (inError & (1u << kind)) sqldMarkObjInErr(nullptr, table, kind, 2048, 0x10, 25, 50);
    return 0;
}

extern "C" KVT_EXPORT int sqldTableClose(SQLD_TCB* table) {
    if (!table) return SQLB_REQUEST_NOT_VALID;
    detach(table);
    return 0;
}

extern "C" KVT_EXPORT int sqldFlushTable(SQLD_TCB* table) {
    if (!table || !table->state) return SQLB_REQUEST_NOT_VALID;
    // The objects of its long fields, LOBs and block map with the data.
    for (const SQLB_OBJECT_DESC* other : {&table->longDesc, &table->lobDesc, &table->lobAllocDesc, &table->blockMapDesc})
        if (other->objectId && other->poolType)
            if (int rc = sqlbFlushObject(other, SQLB_FLUSH_WRITE, table->state->globals)) return rc;
    if (int rc = sqlbFlushObject(&table->dataObject, SQLB_FLUSH_WRITE, table->state->globals)) return rc;
    // Its indexes are durable with its rows.
    return table->indexObject && table->indexCount
               ? sqlbFlushObject(table->indexObject, SQLB_FLUSH_WRITE, table->state->globals)
               : 0;
}

extern "C" KVT_EXPORT int sqldTableReload(SQLD_TCB* table) {
    if (!table) return SQLB_REQUEST_NOT_VALID;
    return reloadTable(*table);
}

extern "C" KVT_EXPORT int sqldTablePageCount(SQLD_TCB* table, uint32_t* pages) {
    if (!table || !table->state || !pages) return SQLB_REQUEST_NOT_VALID;
    *pages = table->state->pages.load();
    return 0;
}
