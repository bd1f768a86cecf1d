/*
 * Gives the LOB code its access to storage by two paths: ObjectPage fixes single pages in the
 * buffer pool, while writeUnits and readUnits move runs of units by direct I/O. A page is fixed by
 * the constructor, edited, stamped through changed() and then released, and rc() has to be checked
 * before its body is used. Beside these stand the creation of objects, the notes passed to the
 * unit of work, and the mapping of object bytes to file spans on which hole punching rests.
 */
#include "objectpages.h"

#include <cstring>

#include "database.h"
#include "txnlog.h"

namespace kvt::lob {

// A failure is kept in rc_ rather than thrown. When the before image cannot be journaled, the page
// is given up at once, so no caller can change a page whose old content was not saved.
ObjectPage::ObjectPage(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint32_t page, bool exclusive)
    : table_(table) {
    request_.mode = exclusive ? SQLB_FIX_EXCLUSIVE : SQLB_FIX_SHARED;
    request_.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK;
    request_.objectPage = page;
    request_.poolPage = SQLB_NO_PAGE;
    request_.poolId = object.poolId;
    request_.objectId = object.objectId;
    request_.kind = uint8_t(object.kind & SQLB_OBJ_KIND_MASK);
    request_.object = object;
    request_.globals = table.state ? table.state->globals : nullptr;
    rc_ = table.state ? sqlbfix(&request_) : SQLB_REQUEST_NOT_VALID;
    fixed_ = rc_ == 0;
    if (!fixed_ || !exclusive) return;
    // Inside a unit of work the page's before image goes to its journal
    // before the change (the hooks do nothing outside a row call's scope).
    const kvt::dm::ChangeHooks& hooks = table.state->db->changes;
    if (hooks.image && (rc_ = hooks.image(hooks.context, &request_, object.pageSize))) release();
}

// Call after editing the body and while the page is still fixed: it stamps the next LSN at byte 10
// and sets the flag that makes release() unfix the page as dirty. Without it the edit is unfixed
// as clean.
int ObjectPage::changed() {
    SQLP_LSN lsn;
    if (int rc = table_.state->db->lsn.next(&lsn)) return rc;
    std::memcpy(bytes() + 10, lsn.bytes, sizeof lsn.bytes);
    request_.modified = 1;
    return 0;
}

void ObjectPage::release() {
    if (!fixed_) return;
    // Cleared first, so a second release does nothing and the page is unfixed once.
    fixed_ = false;
    sqlbufix(&request_, request_.modified ? SQLB_UNFIX_DIRTY : SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
}

int ensureObject(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint8_t kind, bool& made) {
    made = false;
    if (!table.state) return SQLB_REQUEST_NOT_VALID;
    if (object.objectId == 0) {
        // A table the catalog did not give the object: the table's own id, in its pool.
        object.poolId = object.tablePoolId = uint16_t(table.poolId);
        object.objectId = object.tableObjectId = uint16_t(table.tableId);
    }
    object.kind = kind;
    int rc = sqlbCreateObject(&object, 0, table.state->globals);
    // An object that already exists is a success with `made` left false; both cases go on to set
    // up the descriptor.
    if (rc == 0) made = true;
    else if (rc != SQLO_FILE_EXISTED) return rc;
    return sqlbSetupObjDesc(&object, table.state->globals);
}

// Names the object as a whole; allocateBlocks uses it for the data object, and noteChangedPages
// for the allocation pages it changed.
void noteChanged(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object) {
    kvt::txn::noteForcedObject(agent, object);
}

void noteChangedPages(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, const std::vector<uint32_t>& pages) {
    kvt::txn::noteDeferredPages(agent, object, pages);
}

// The block bitmaps take 0 as no unit: markRun then clears used bits at once instead of parking
// them in the freed map.
uint64_t currentUnit(sqle_agent_privatecb* agent) { return kvt::txn::unitIdOf(agent); }

namespace {

// The request points at `object` and `buffer`, so both must outlive the I/O. `first` counts in
// units and is narrowed to 32 bits, so it must fit.
SQLB_DIRECT_IO_CB unitsRequest(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint32_t unit, uint64_t first,
                               uint32_t count, void* buffer) {
    SQLB_DIRECT_IO_CB io{};
    io.object = &object;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = count;
    io.objectUnit = uint32_t(first);
    io.unit = unit;
    io.buffer = buffer;
    io.globals = table.state ? table.state->globals : nullptr;
    return io;
}

}  // namespace

int writeUnits(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint32_t unit, uint64_t first, uint32_t count,
               const void* data, uint32_t ioFlags) {
    SQLB_DIRECT_IO_CB io = unitsRequest(table, object, unit, first, count, const_cast<void*>(data));
    io.ioFlags = ioFlags;
    return sqlbDirectWrite(&io);
}

int readUnits(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint32_t unit, uint64_t first, uint32_t count, void* into) {
    SQLB_DIRECT_IO_CB io = unitsRequest(table, object, unit, first, count, into);
    const int rc = sqlbDirectRead(&io);
    if (rc != SQLO_END_OF_FILE) return rc;
    // Units past the end of the file read as zeros and count as success. With 8 units of 1024
    // bytes asked and 5 done, bytes 5120 to 8191 are cleared.
    const uint64_t bytes = unit == SQLB_UNIT_SECTORS ? 512 : 1024;
    std::memset(static_cast<uint8_t*>(into) + io.done * bytes, 0, (count - io.done) * bytes);
    return 0;
}

int objectSpans(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint64_t offset, uint64_t length,
                std::vector<FileSpan>& spans) {
    spans.clear();
    // Also keeps the last-page sum below from wrapping at offset 0.
    if (length == 0) return 0;
    SQLB_GLOBALS* db = kvt::storage::globalsOf(table.state ? table.state->globals : nullptr);
    if (!db) return SQLB_REQUEST_NOT_VALID;
    auto pool = kvt::storage::poolOf(db, object.poolId);
    if (!pool) return SQLB_POOL_NOT_FOUND;
    const uint32_t pageSize = pool->pageSize;
    const uint64_t firstPage = offset / pageSize, lastPage = (offset + length - 1) / pageSize;
    std::vector<kvt::storage::Run> runs;
    if (int rc = pool->store->mapPages(kvt::storage::keyOf(object), uint32_t(firstPage),
                                       uint32_t(lastPage - firstPage + 1), false, runs))
        return rc;
    // Runs are whole pages, taken to follow each other in object order, and each is cut to the
    // bytes asked for. With 4096-byte pages, offset 5000 and length 6000 map pages 1 and 2; a
    // single run from 4096 to 12288 yields one span of 6000 bytes, starting 904 bytes into the
    // run.
    uint64_t runStart = firstPage * pageSize;  // the object byte where the run starts
    for (const kvt::storage::Run& run : runs) {
        const uint64_t runEnd = runStart + uint64_t(run.pages) * pageSize;
        const uint64_t from = std::max(runStart, offset), to = std::min(runEnd, offset + length);
        if (from < to) spans.push_back({run.file, run.offset + (from - runStart), from, to - from});
        runStart = runEnd;
    }
    return 0;
}

// A hint without a result: when the globals or the pool are not found, nothing happens and the
// caller is not told.
void startWriteBack(SQLD_TCB& table, const SQLB_OBJECT_DESC& object) {
    SQLB_GLOBALS* db = kvt::storage::globalsOf(table.state ? table.state->globals : nullptr);
    if (!db) return;
    if (auto pool = kvt::storage::poolOf(db, object.poolId)) pool->store->startWriteBack(kvt::storage::keyOf(object));
}

// Stops at the first error, with earlier spans already punched. `punched` is not passed on, so a
// return of 0 does not tell whether holes were really made.
int punchObject(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint64_t offset, uint64_t length) {
    std::vector<FileSpan> spans;
    if (int rc = objectSpans(table, object, offset, length, spans)) return rc;
    for (const FileSpan& s : spans) {
        bool punched = false;
        if (int rc = s.file->punchHole(s.fileOffset, s.length, punched)) return rc;
    }
    return 0;
}

}  // namespace kvt::lob
