// The data manager's changes under the units of work: a row call takes the
// unit's ownership of the table (outside every latch), each page fixed to
// change gets its before image in the unit's journal, and the page store
// writes a changed page only after the log is flushed to the page's LSN
// and the journal holding its image is synced (unless a sync since the
// image was added covered it).
#include <cstring>

#include "kvtnumbers.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

thread_local Unit* t_changing = nullptr;  // the unit of the row call running on this thread

int enter(void* context, sqle_agent_privatecb* agent, SQLD_TCB* table) {
    auto* ldb = static_cast<LogDatabase*>(context);
    if (ldb->bad) return SQLP_DATABASE_BAD;
    if (!agent || logOfAgent(agent) != ldb) return SQLP_LOG_NOT_OPEN;
    Unit* unit = unitOf(agent, true);
    if (int rc = beginUnit(*unit)) return rc;
    const SQLB_OBJECT_DESC& object = table->dataObject;
    const uint32_t key = objectKey(object.poolId, object.objectId);
    if (!unit->objects.count(key)) {
        // Until the unit ends, its pages of the table are its own: an image
        // put back must not take back another unit's change.
        SQLP_LOCK_REQUEST owner{};
        owner.poolId = object.poolId;
        owner.objectId = object.objectId;
        owner.kind = SQLP_KIND_OWNER;
        owner.mode = SQLP_MODE_X;
        owner.duration = SQLP_DURATION_UNIT;
        owner.timeout = SQLP_WAIT_LOCKTIMEOUT;
        owner.mark = SQLP_REQUEST_MARK;
        if (int rc = sqlplrq(agent, &owner)) return rc;
        {
            std::lock_guard<std::mutex> g(ldb->ownersMutex);
            ldb->owners[key] = unit;
        }
        unit->objects[key] = {object, table};
    }
    t_changing = unit;
    return 0;
}

void leave(void*) { t_changing = nullptr; }

int image(void* context, const SQLB_FIX_REQUEST* request, uint32_t pageSize) {
    Unit* unit = t_changing;
    if (!unit || unit->ldb != context) return 0;
    const uint64_t key = journalPageKey(request->poolId, request->objectId, request->kind, request->objectPage);
    auto it = unit->imaged.find(key);
    if (it != unit->imaged.end() && it->second == unit->generation) return 0;
    const bool first = it == unit->imaged.end();
    if (!first && !unit->savepoint && !unit->statementSavepoint) {
        // No savepoint stands to take the page back to: the journal's first image serves the unit.
        it->second = unit->generation;
        return 0;
    }
    // A page of an object the unit made since its savepoint request goes with the object.
    for (const uint16_t object : {request->objectId, uint16_t(0)}) {
        auto made = unit->made.find(objectKey(request->poolId, object));
        if (made != unit->made.end() && made->second == unit->generation) return 0;
    }
    JournalEntry e;
    e.sequence = unit->journalEntries;
    e.poolId = request->poolId;
    e.objectId = request->objectId;
    e.kind = request->kind;
    e.generation = unit->generation;
    e.objectPage = request->objectPage;
    const auto* bytes = reinterpret_cast<const uint8_t*>(request->page);
    if (!first && !unit->spareImages.empty()) {
        e.page = std::move(unit->spareImages.back());
        unit->spareImages.pop_back();
    }
    e.page.assign(bytes, bytes + pageSize);
    if (!first) {
        // A restart or a rollback of the whole unit puts back the first image;
        // this one serves only a rollback to a savepoint within this process.
        unit->savepointImages.push_back(std::move(e));
    } else if (int rc = unit->journal.add(unit->ldb, unit->ldb->db->folder, JournalHead{unit->id, unit->beganAt}, e)) {
        return rc;
    }
    unit->imaged[key] = unit->generation;
    ++unit->journalEntries;
    return 0;
}

int beforeWrite(void* context, uint16_t poolId, uint16_t objectId, uint8_t kind, uint32_t objectPage,
                const SQLB_PAGE* page, uint32_t) {
    auto* ldb = static_cast<LogDatabase*>(context);
    SQLP_LSN lsn;
    std::memcpy(lsn.bytes, reinterpret_cast<const uint8_t*>(page) + 10, sizeof lsn.bytes);
    if (int rc = ldb->log->flushBefore(kvt::log::positionOfLsn(kvt::log::lsnValue(lsn)))) return rc;
    std::lock_guard<std::mutex> g(ldb->ownersMutex);
    auto it = ldb->owners.find(objectKey(poolId, objectId));
    // The journal is synced only when the page's image is not durable yet:
    // a batch of pages imaged long ago costs no sync for the images that
    // other pages added since.
    return it == ldb->owners.end() ? 0 : it->second->journal.syncFor(journalPageKey(poolId, objectId, kind, objectPage));
}

// A page change stamps the log's next LSN: flushing the log to it makes
// every record written before the change durable.
int nextLsn(void* context, SQLP_LSN* lsn) {
    *lsn = kvt::log::toLsn(kvt::log::lsnOfPosition(static_cast<LogDatabase*>(context)->log->nextPosition()));
    return 0;
}

}  // namespace

void attachHooks(LogDatabase& ldb) {
    ldb.db->changes = kvt::dm::ChangeHooks{enter, leave, image, &ldb};
    kvtStorageSetBeforeWrite(ldb.db->globals, beforeWrite, &ldb);
    kvtStorageSetLsnSource(ldb.db->globals, nextLsn, &ldb);
}

void detachHooks(LogDatabase& ldb) {
    ldb.db->changes = kvt::dm::ChangeHooks{};
    kvtStorageSetBeforeWrite(ldb.db->globals, nullptr, nullptr);
    kvtStorageSetLsnSource(ldb.db->globals, nullptr, nullptr);
}

}  // namespace kvt::txn
