// The commit and rollback drivers, and the images put back by a rollback,
// a savepoint's rollback and restart.
#include <algorithm>
#include <cstring>
#include <future>

#include "datapage.h"
#include "ddllog.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqli.h"
#include "table.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// A page whose copy on disk cannot be read (torn by a crash) is written past the cache.
int writeDirect(SQLB_OBJECT_DESC& object, SQLB_GLOBALS* globals, const JournalEntry& e) {
    SQLB_PAGE* page = nullptr;
    if (int rc = kvtStorageAllocPages(1, uint32_t(e.page.size()), &page)) return rc;
    std::memcpy(page, e.page.data(), e.page.size());
    SQLB_DIRECT_IO_CB io{};
    io.object = &object;
    io.addressing = SQLB_ADDR_OBJECT;
    io.count = 1;
    io.objectUnit = e.objectPage;
    io.unit = SQLB_UNIT_PAGES;
    io.buffer = page;
    io.globals = globals;
    io.ioFlags = SQLB_IO_WRITE_THROUGH;
    const int rc = sqlbDirectWrite(&io);
    kvtStorageFreePages(page);
    return rc;
}

uint64_t pageLsn(const uint8_t* page) {
    SQLP_LSN lsn;
    std::memcpy(lsn.bytes, page + 10, sizeof lsn.bytes);
    return kvt::log::lsnValue(lsn);
}

int putBack(SQLB_OBJECT_DESC& object, SQLB_GLOBALS* globals, const JournalEntry& e, bool unlessNewer) {
    if (e.page.size() != object.pageSize) return SQLP_JOURNAL_DAMAGED;
    SQLB_FIX_REQUEST r{};
    r.mode = SQLB_FIX_EXCLUSIVE;
    r.option = SQLB_FIX_READ | SQLB_FIX_NEW_OK;
    r.objectPage = e.objectPage;
    r.poolPage = SQLB_NO_PAGE;
    r.poolId = object.poolId;
    r.objectId = object.objectId;
    r.kind = object.kind;
    r.object = object;
    r.globals = globals;
    const int rc = sqlbfix(&r);
    if (rc == SQLB_BAD_CHECKSUM || rc == SQLB_BAD_PAGE) return writeDirect(object, globals, e);
    if (rc) return rc;
    // A change stamps the log's next LSN, so changes with no record between
    // them share one; the image was logged after the unit's last change, so
    // only a page changed after it carries a later LSN.
    if (unlessNewer && pageLsn(reinterpret_cast<const uint8_t*>(r.page)) > pageLsn(e.page.data()))
        return sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
    std::memcpy(r.page, e.page.data(), e.page.size());
    r.modified = 1;
    return sqlbufix(&r, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE);
}

void markBad(LogDatabase& ldb, const std::string& why) {
    logError(kRollback, 10, why + ": the database is marked bad until a restart succeeds");
    sqleMarkDBad(ldb.db);
}

// The pools the unit changed: its objects' and those it marked dirty.
std::vector<uint16_t> changedPools(const Unit& unit) {
    std::vector<uint16_t> pools(unit.entry.dirtyPools, unit.entry.dirtyPools + unit.entry.dirtyPoolCount);
    for (const auto& [key, changed] : unit.objects) pools.push_back(uint16_t(key >> 16));
    return pools;
}

std::vector<uint8_t> commitBody(const std::vector<PendingEntry>& pending) {
    std::vector<uint8_t> body(4);
    kvt::dm::put32(body.data(), uint32_t(pending.size()));
    for (const PendingEntry& p : pending) {
        const size_t at = body.size();
        body.resize(at + 8 + p.bytes.size());
        kvt::dm::put32(body.data() + at, p.kind);
        kvt::dm::put32(body.data() + at + 4, uint32_t(p.bytes.size()));
        std::memcpy(body.data() + at + 8, p.bytes.data(), p.bytes.size());
    }
    return body;
}

}  // namespace

void reloadTables(Unit& unit) {
    for (auto& [key, changed] : unit.objects)
        if (!madeByUnit(unit.made, uint16_t(key >> 16), uint16_t(key)) && changed.table && changed.table->state)
            kvt::dm::reloadTable(*changed.table);
}

int restoreImages(LogDatabase& ldb, const std::vector<JournalEntry>& newestFirst, bool unlessNewer) {
    // By object and kind: a table's data and index pages go back to their own objects.
    std::map<uint64_t, SQLB_OBJECT_DESC> objects;
    if (!newestFirst.empty()) kvtIndexPagesRestored();  // entries an index scan kept may be gone
    for (const JournalEntry& e : newestFirst) {
        const uint64_t key = uint64_t(objectKey(e.poolId, e.objectId)) << 8 | e.kind;
        auto it = objects.find(key);
        if (it == objects.end()) {
            SQLB_OBJECT_DESC d{};
            d.poolId = d.tablePoolId = e.poolId;
            d.objectId = d.tableObjectId = e.objectId;
            d.kind = e.kind;
            if (int rc = sqlbSetupObjDesc(&d, ldb.db->globals)) {
                if (unlessNewer) continue;  // a redo of an object that is gone
                logError(kRestart, 10, "The object " + std::to_string(e.poolId) + "." + std::to_string(e.objectId) +
                                           " of a journal cannot be opened: " + std::to_string(rc));
                return rc;
            }
            it = objects.emplace(key, d).first;
        }
        if (int rc = putBack(it->second, ldb.db->globals, e, unlessNewer)) return rc;
    }
    for (auto& [key, d] : objects)
        if (int rc = sqlbFlushObject(&d, SQLB_FLUSH_WRITE, ldb.db->globals)) return rc;
    return 0;
}

// Runs one pending entry through the pending hook, then records it done.
int runPending(LogDatabase& ldb, sqle_agent_privatecb* agent, uint32_t unit, uint32_t index, PendingEntry& p,
               uint64_t commitLsn, SQLD_RECOV_INFO* recovery) {
    const KVT_TXN_HOOKS& h = hooks();
    if (h.pending) {
        // The list element: the kind, the entry's length at 4.
        uint8_t element[8] = {};
        kvt::dm::put32(element, p.kind);
        kvt::dm::put16(element + 4, uint32_t(p.bytes.size()));
        uint32_t out = 0;
        const SQLP_LSN lsn = kvt::log::toLsn(commitLsn);
        if (int rc = h.pending(agent, p.kind, p.bytes.data(), &lsn, element, &out, recovery))
            logError(kCommit, 20, "The pending entry " + std::to_string(index) + " of kind " + std::to_string(p.kind) +
                                      " answered " + std::to_string(rc));
    }
    uint8_t body[4];
    kvt::dm::put32(body, index);
    uint64_t at = 0;
    if (int rc = writeLooseRecord(ldb, unit, SQLP_LR_PENDING_ENTRY_DONE, body, sizeof body, &at)) return rc;
    return flushThrough(ldb, at);
}

// Forces the unit's objects before its commit record: the cached ones
// (their journal synced before any page goes out) and the tables' other
// objects it changed. LOB data is written past the cache into space that
// the journaled allocation pages give it, so nothing orders it after the
// journal: a thread beside forces it while the rest goes out.
int forceObjects(LogDatabase& ldb, Unit& unit) {
    auto isData = [](const SQLB_OBJECT_DESC& object) { return (object.kind & SQLB_OBJ_KIND_MASK) == SQLB_OBJ_LOB; };
    auto force = [&ldb](const SQLB_OBJECT_DESC& object) {
        return sqlbFlushObject(&object, SQLB_FLUSH_WRITE, ldb.db->globals);
    };
    const size_t data = size_t(std::count_if(unit.forced.begin(), unit.forced.end(), isData));
    // The cached objects have pages to write only where the unit imaged
    // some (its allocation pages aside, which the log carries): without,
    // their flush finds nothing and a thread beside would only cost its start.
    const bool cachedPages = std::any_of(unit.imaged.begin(), unit.imaged.end(), [](const auto& image) {
        return uint8_t(image.first >> 24) != SQLB_OBJ_LOB_ALLOC;
    });
    const bool side = data > 0 && (data < unit.forced.size() || (!unit.objects.empty() && cachedPages));
    std::future<int> beside;
    if (side)
        beside = std::async(std::launch::async, [&] {
            for (const SQLB_OBJECT_DESC& object : unit.forced)
                if (isData(object))
                    if (int rc = force(object)) return rc;
            return 0;
        });
    int rc = 0;
    for (auto& [key, changed] : unit.objects)
        if (rc == 0) rc = force(changed.object);
    for (const SQLB_OBJECT_DESC& object : unit.forced)
        if (rc == 0 && !(side && isData(object))) rc = force(object);
    const int besideRc = side ? beside.get() : 0;  // joined on every path: it uses the unit
    return rc ? rc : besideRc;
}

// The callbacks settle the unit of the calling thread's agent (they ask
// the thread for it): a unit of another agent that an agent's thread ends,
// such as the catalog's own, is none of theirs.
bool callbackApplies(const sqle_agent_privatecb* agent) {
    const sqle_agent_privatecb* threads = kvtAgentOfThread();
    return !threads || threads == agent;
}

}  // namespace kvt::txn

using namespace kvt::txn;

extern "C" KVT_EXPORT int sqlrr_commit(struct sqle_agent_privatecb* agent, uint32_t* ucFlags) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (ldb->bad) return SQLP_DATABASE_BAD;
    Unit* unit = unitOf(agent, true);
    // The callback comes before anything is forced: its failure leaves nothing half done.
    if (const auto callback = hooks().commitCallback; callback && callbackApplies(agent))
        if (int rc = callback()) logError(kCommit, 10, "The commit callback answered " + std::to_string(rc));
    if (unit->id) {
        // The allocation pages' images go into the log ahead of the commit
        // record; the pages themselves are written later.
        std::vector<SQLB_OBJECT_DESC> deferred;
        uint64_t hold = 0;
        if (int rc = logPageImages(*unit, deferred, hold)) return rc;
        const auto failed = [&](int rc) {
            if (hold) ldb->log->unitEnded(hold);
            return rc;
        };
        if (int rc = forceObjects(*ldb, *unit)) return failed(rc);
        KVT_KILLPOINT("uow.forced");
        const std::vector<uint8_t> body = commitBody(unit->pending);
        uint64_t commitLsn = 0;
        const uint16_t flags = uint16_t((unit->objects.empty() ? 0 : SQLP_LR_FLAG_PAGES) |
                                        (unit->load ? SQLP_LR_FLAG_LOAD : 0));
        if (int rc = writeRecord(*unit, SQLP_LR_COMMIT, flags, 0, body.data(), uint32_t(body.size()), &commitLsn))
            return failed(rc);
        if (int rc = flushThrough(*ldb, commitLsn)) return failed(rc);
        KVT_KILLPOINT("uow.commit");
        if (hold) deferWrites(*ldb, std::move(deferred), hold);
        ldb->log->notePools(changedPools(*unit));
        // Committed: what follows cannot undo the unit, and restart finishes it.
        for (uint32_t i = 0; i < unit->pending.size(); ++i) {
            if (i) KVT_KILLPOINT("uow.pending");
            if (int rc = runPending(*ldb, agent, uint32_t(unit->id), i, unit->pending[i], commitLsn)) return rc;
        }
        if (!unit->pending.empty()) {
            uint64_t at = 0;
            if (int rc = writeLooseRecord(*ldb, uint32_t(unit->id), SQLP_LR_PENDING_DONE, nullptr, 0, &at)) return rc;
            KVT_KILLPOINT("uow.pendingdone");
        }
        // The catalog publishes the unit's DDL and drops what it dropped
        // while the unit still holds its log: restart finishes the drops.
        if (const auto ends = catalogHooks().unitEnds)
            if (int rc = ends(agent, 1)) return rc;
        if (int rc = finishUnit(*unit)) return rc;
    } else if (const auto ends = catalogHooks().unitEnds) {
        if (int rc = ends(agent, 1)) return rc;
    }
    kvtLockEndUnitOfWork(agent);
    callEndCallback(agent, 1);
    if (ucFlags) *ucFlags |= SQLP_UC_COMMIT_DONE;
    return 0;
}

extern "C" KVT_EXPORT int sqlrr_rollback(struct sqle_agent_privatecb* agent, uint32_t* ucFlags) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (ldb->bad) return SQLP_DATABASE_BAD;
    Unit* unit = unitOf(agent, true);
    if (unit->id) {
        for (size_t i = unit->records.size(); i > 0; --i) {
            const UnitRecord& r = unit->records[i - 1];
            if (int rc = undoRecord(agent, r.kind, r.body, r.lsn)) {
                markBad(*ldb, "The undo of a record of kind " + std::to_string(r.kind) + " failed (" +
                                  std::to_string(rc) + ")");
                return SQLP_DATABASE_BAD;
            }
        }
        // The pages go back to what the journal holds: writing them needs
        // no sync of it, so a journal whose sync failed can still be undone.
        unit->journal.sync();
        releaseOwnership(*unit);
        std::vector<JournalEntry> entries;
        int rc = unit->journal.entries(&entries);
        if (rc == 0) {
            std::reverse(entries.begin(), entries.end());
            rc = restoreImages(*ldb, withoutMade(std::move(entries), madeBy(unit->records, 0)));
        }
        if (rc) {
            markBad(*ldb, "The pages of a unit could not be put back (" + std::to_string(rc) + ")");
            return SQLP_DATABASE_BAD;
        }
        reloadTables(*unit);
        KVT_KILLPOINT("uow.rollback");
        unit->pending.clear();
        uint64_t at = 0;
        if ((rc = writeRecord(*unit, SQLP_LR_ABORT, 0, 0, nullptr, 0, &at)) || (rc = flushThrough(*ldb, at)))
            return rc;
        if (const auto ends = catalogHooks().unitEnds) ends(agent, 0);
        if ((rc = finishUnit(*unit))) return rc;
    } else if (const auto ends = catalogHooks().unitEnds) {
        ends(agent, 0);
    }
    if (const auto callback = hooks().rollbackCallback; callback && callbackApplies(agent))
        if (int rc = callback()) logError(kRollback, 20, "The rollback callback answered " + std::to_string(rc));
    kvtLockEndUnitOfWork(agent);
    callEndCallback(agent, 0);
    if (ucFlags) *ucFlags |= SQLP_UC_ROLLBACK_DONE;
    return 0;
}
