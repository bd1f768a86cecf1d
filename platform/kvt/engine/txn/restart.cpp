// Restart recovery: the log scanned from its head, then (a) units without a
// commit record undone (their journal's images back, their records through
// the undo hooks, an abort record), (b) committed units' allocation-page
// images written over older pages and their records redone through the
// redo hooks in log order, (c) committed units' pending entries
// that have no done mark run (mode 1), (d) bulk-insert ranges left open
// reported, (e) the log marked consistent. Each step can run again after a
// crash inside it: images and done marks make it so.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "datapage.h"
#include "ddllog.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "pooldef.h"
#include "sqldbmap.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

thread_local uint32_t t_recoveryMode = 0;

struct UnitTrace {
    std::vector<UnitRecord> records;
    bool committed = false, aborted = false, pendingDone = false, bulkOpen = false, changedPages = false;
    bool loadUnit = false;  // a load's: its own records and its copy replay it
    std::vector<std::pair<uint16_t, uint16_t>> bulkObjects;  // of its open range: pool, object
    uint64_t commitLsn = 0;
    std::vector<PendingEntry> pending;
    std::set<uint32_t> done;
};

struct LogTrace {
    SQLD_RECOV_INFO recovery{};  // what the replay did per pool, passed to every hook
    std::map<uint32_t, UnitTrace> units;
    std::vector<std::pair<uint32_t, size_t>> order;  // (unit, record index) in log order
    std::string why;
};

bool readCommit(const std::vector<uint8_t>& body, std::vector<PendingEntry>* pending) {
    if (body.size() < 4) return false;
    const uint32_t count = kvt::dm::get32(body.data());
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (body.size() - at < 8) return false;
        PendingEntry p;
        p.kind = kvt::dm::get32(body.data() + at);
        const uint32_t length = kvt::dm::get32(body.data() + at + 4);
        at += 8;
        if (body.size() - at < length) return false;
        p.bytes.assign(body.begin() + long(at), body.begin() + long(at + length));
        at += length;
        pending->push_back(std::move(p));
    }
    return at == body.size();
}

bool trace(LogTrace& t, const kvt::log::Record& r) {
    UnitTrace& u = t.units[r.header.unit];
    const uint64_t lsn = kvt::log::lsnOfPosition(r.position);
    switch (r.header.kind) {
    case SQLP_LR_COMMIT:
        u.committed = true;
        u.commitLsn = lsn;
        u.changedPages = r.header.flags & SQLP_LR_FLAG_PAGES;
        u.loadUnit = r.header.flags & SQLP_LR_FLAG_LOAD;
        if (!readCommit(r.body, &u.pending)) t.why = "a commit record at LSN " + std::to_string(lsn) + " is malformed";
        break;
    case SQLP_LR_ABORT: u.aborted = true; break;
    case SQLP_LR_BACKUP:
    case SQLP_LR_ARCHIVE:
        // A unit of one record: the record is its commit.
        u.committed = true;
        u.commitLsn = lsn;
        u.records.push_back({r.header.kind, lsn, r.body});
        t.order.emplace_back(r.header.unit, u.records.size() - 1);
        break;
    case SQLP_LR_PENDING_ENTRY_DONE:
        if (r.body.size() == 4) u.done.insert(kvt::dm::get32(r.body.data()));
        break;
    case SQLP_LR_PENDING_DONE: u.pendingDone = true; break;
    case SQLP_LR_SAVEPOINT_ROLLBACK:
        if (r.body.size() == 6) {
            SQLP_LSN from;
            std::copy(r.body.begin(), r.body.end(), from.bytes);
            const uint64_t f = kvt::log::lsnValue(from);
            while (!u.records.empty() && u.records.back().lsn >= f) u.records.pop_back();
        }
        break;
    case SQLP_LR_BFI_START:
        u.bulkOpen = true;
        u.bulkObjects.clear();
        // {u32 count, {u16 pool, u16 object} each}
        for (uint32_t i = 0; r.body.size() >= 4 && i < kvt::dm::get32(r.body.data()) && 8 + 4 * i <= r.body.size(); ++i)
            u.bulkObjects.emplace_back(kvt::dm::get16(r.body.data() + 4 + 4 * i), kvt::dm::get16(r.body.data() + 6 + 4 * i));
        break;
    case SQLP_LR_BFI_END: u.bulkOpen = false; break;
    default:
        u.records.push_back({r.header.kind, lsn, r.body});
        t.order.emplace_back(r.header.unit, u.records.size() - 1);
        break;
    }
    return t.why.empty();
}

int undoUnit(LogDatabase& ldb, uint32_t id, UnitTrace& u, SQLD_RECOV_INFO* recovery) {
    for (size_t i = u.records.size(); i > 0; --i)
        if (int rc = undoRecord(restartAgent(), u.records[i - 1].kind, u.records[i - 1].body, u.records[i - 1].lsn,
                                recovery)) {
            logError(kRestart, 30, "Restart could not undo a record of kind " + std::to_string(u.records[i - 1].kind) +
                                       " of unit " + std::to_string(id) + ": " + std::to_string(rc));
            return rc;
        }
    uint64_t at = 0;
    if (int rc = writeLooseRecord(ldb, id, SQLP_LR_ABORT, nullptr, 0, &at)) return rc;
    u.aborted = true;
    return flushThrough(ldb, at);
}

// (a) Units that did not commit: their pages back, their records undone.
// A journal whose head names a unit that ended is one kept for its agent's
// next unit: that unit's end is in the log read from `head`, or it began
// before `head` (the head never passes a unit that has not ended). Only a
// loser's journal is read past its head.
int undoLosers(LogDatabase& ldb, LogTrace& t, uint64_t head) {
    const std::string folder = Journal::folderOf(ldb.db->folder);
    std::error_code ec;
    std::vector<std::string> journals;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = f.path().filename().string();
        if (name.size() == 21 && name[0] == 'U' && name.substr(17) == ".JNL") journals.push_back(f.path().string());
    }
    std::sort(journals.begin(), journals.end());
    for (const std::string& path : journals) {
        JournalHead unit;
        if (int rc = Journal::readHead(path, &unit)) {
            if (rc == SQLO_NOT_FOUND) continue;  // a kept journal removed meanwhile
            return rc;
        }
        if (unit.unit) ldb.log->seeUnit(unit.unit);
        auto it = t.units.find(uint32_t(unit.unit));
        const bool ended = !unit.unit || unit.beganAt < head ||
                           (it != t.units.end() && (it->second.committed || it->second.aborted));
        if (!ended) {
            std::vector<JournalEntry> entries;
            if (int rc = Journal::read(path, &unit, &entries)) return rc;
            UnitTrace& u = t.units[uint32_t(unit.unit)];
            std::reverse(entries.begin(), entries.end());
            if (int rc = restoreImages(ldb, withoutMade(std::move(entries), madeBy(u.records, 0)))) return rc;
            if (int rc = undoUnit(ldb, uint32_t(unit.unit), u, &t.recovery)) return rc;
        }
        if (int rc = Journal::remove(path)) return rc;
    }
    for (auto& [id, u] : t.units)
        if (id && !u.committed && !u.aborted && !u.records.empty())
            if (int rc = undoUnit(ldb, id, u, &t.recovery)) return rc;
    return 0;
}

using RedoHook = int (*)(sqle_agent_privatecb*, const void*, uint32_t, const SQLP_LSN*, void*);

// The redo hook of a record's kind (null: the kind asks for none).
RedoHook redoHookOf(const KVT_TXN_HOOKS& h, uint16_t kind) {
    switch (kind) {
    case SQLP_LR_LOAD_START: return h.redoLoadStart;
    case SQLP_LR_LOAD_START_COMPENSATION: return h.redoLoadStartCompensation;
    case SQLP_LR_QUIESCE: return h.redoQuiesce;
    case SQLP_LR_BACKUP: return h.redoBackup;
    case SQLP_LR_ARCHIVE: return h.redoArchive;
    default: return nullptr;
    }
}

// (b) The records of committed units that ask for redo, in log order.
void redoCommitted(LogTrace& t, uint64_t* first = nullptr, uint64_t* last = nullptr) {
    const KVT_TXN_HOOKS& h = hooks();
    for (const auto& [id, index] : t.order) {
        const UnitTrace& u = t.units[id];
        if (!u.committed || index >= u.records.size()) continue;
        const UnitRecord& r = u.records[index];
        const SQLP_LSN lsn = kvt::log::toLsn(r.lsn);
        int rc = 0;
        if (const auto redo = redoHookOf(h, r.kind))
            rc = redo(restartAgent(), r.body.data(), uint32_t(r.body.size()), &lsn, &t.recovery);
        if (first && !*first) *first = r.lsn;
        if (last) *last = r.lsn;
        // A replay that fails leaves its pools to the hook's marks; the others go on.
        if (rc) logError(kRestart, 40, "The redo of a record of kind " + std::to_string(r.kind) + " at LSN " +
                                           std::to_string(r.lsn) + " answered " + std::to_string(rc));
    }
}

// (b) The committed units' records of block maps, kept for the replay
// after the catalog opens (their tables cannot be fixed before).
void keepForCatalog(LogDatabase& ldb, LogTrace& t) {
    ldb.afterCatalog.clear();
    for (const auto& [id, index] : t.order) {
        const UnitTrace& u = t.units[id];
        if (!u.committed || index >= u.records.size()) continue;
        const UnitRecord& r = u.records[index];
        if (r.kind == SQLP_LR_MDC_BLOCK_MAP || r.kind == SQLP_LR_MDC_EXTENT_ALLOC ||
            r.kind == SQLP_LR_MDC_EXTENT_RELEASE)
            ldb.afterCatalog.push_back(r);
    }
}

// (b) The allocation pages committed units left to the deferred writer:
// each image written over an older page, oldest first. An image of an
// object that a later DDL record made or dropped (it or its table space) is
// passed over: the object it was taken of is gone.
int redoPageImages(LogDatabase& ldb, LogTrace& t) {
    std::map<uint32_t, uint64_t> lastDdl;  // pool << 16 | object (0: the table space): its last DDL record
    for (const auto& [id, u] : t.units)
        for (const UnitRecord& r : u.records) {
            DdlRecord d;
            if (r.kind != SQLP_LR_DDL || !readDdlRecord(r.body, &d)) continue;
            if (d.action == DdlAction::DropsDone || d.action == DdlAction::MadeBufferPool ||
                d.action == DdlAction::DropBufferPool)
                continue;
            uint64_t& at = lastDdl[objectKey(d.pool, d.object)];
            at = std::max(at, r.lsn);
        }
    std::vector<JournalEntry> images;
    for (const auto& [id, index] : t.order) {
        const UnitTrace& u = t.units[id];
        if (!u.committed || index >= u.records.size() || u.records[index].kind != SQLP_LR_PAGE_IMAGE) continue;
        const UnitRecord& r = u.records[index];
        JournalEntry e;
        if (!decodePageImage(r.body.data(), r.body.size(), &e)) {
            logError(kRestart, 110, "Restart stops: a page image at LSN " + std::to_string(r.lsn) + " is malformed");
            return SQLP_LOG_DAMAGED;
        }
        const auto dropped = [&](uint16_t object) {
            auto it = lastDdl.find(objectKey(e.poolId, object));
            return it != lastDdl.end() && it->second > r.lsn;
        };
        if (!dropped(e.objectId) && !dropped(0)) images.push_back(std::move(e));
    }
    return images.empty() ? 0 : restoreImages(ldb, images, true);
}

// (b) Committed units' DDL drops that did not all run (after their commit record).
int redoDrops(LogDatabase& ldb, LogTrace& t) {
    for (auto& [id, u] : t.units)
        if (u.committed)
            if (int rc = redoDdlDrops(ldb.db, u.records)) {
                logError(kRestart, 60, "Restart could not drop what unit " + std::to_string(id) +
                                           " dropped: " + std::to_string(rc));
                return rc;
            }
    return 0;
}

// (c) Pending entries of committed units that did not run to their end.
int finishPending(LogDatabase& ldb, LogTrace& t) {
    for (auto& [id, u] : t.units) {
        if (!u.committed || u.pendingDone || u.pending.empty()) continue;
        for (uint32_t i = 0; i < u.pending.size(); ++i)
            if (!u.done.count(i))
                if (int rc = runPending(ldb, restartAgent(), id, i, u.pending[i], u.commitLsn, &t.recovery)) return rc;
        uint64_t at = 0;
        if (int rc = writeLooseRecord(ldb, id, SQLP_LR_PENDING_DONE, nullptr, 0, &at)) return rc;
    }
    return 0;
}

// (d) Bulk-insert ranges without their end: the load's direct writes to
// their objects are neither journaled nor logged, so the objects are left
// in error (every table opened from now on in this process) until the
// load's restart or termination rebuilds them.
void markOpenRanges(LogDatabase& ldb, const LogTrace& t) {
    for (const auto& [id, u] : t.units) {
        if (!u.bulkOpen || u.committed) continue;
        logError(kRestart, 50, "Unit " + std::to_string(id) + " left a bulk-insert range open over " +
                                   std::to_string(u.bulkObjects.size()) + " objects: they are marked in error");
        std::lock_guard<std::mutex> g(ldb.db->errorsMutex);
        for (const auto& [pool, object] : u.bulkObjects)
            ldb.db->objectsInError[objectKey(pool, object)] |= 1u << SQLB_OBJ_DATA;
    }
}

}  // namespace

sqle_agent_privatecb* restartAgent() {
    static char token;
    return reinterpret_cast<sqle_agent_privatecb*>(&token);
}

uint32_t threadRecoveryMode() { return t_recoveryMode; }

namespace {

int restartSteps(LogDatabase& ldb) {
    kvt::log::Log& log = *ldb.log;
    const kvt::log::Control c = log.control();
    LogTrace t;
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        c.headPosition, c.nextPosition, [&](uint64_t n, uint8_t* page) { return log.readPage(n, page); },
        [&](const kvt::log::Record& r) {
            log.seeUnit(r.header.unit);
            return trace(t, r);
        });
    if (scan.damaged || !t.why.empty()) {
        logError(kRestart, 10, "Restart stops: " + (t.why.empty() ? scan.why : t.why));
        return SQLP_LOG_DAMAGED;
    }
    if (int rc = log.wipe(scan.end / kvt::log::kPageData, scan.staleTo)) return rc;
    log.start(scan.end);
    if (int rc = undoLosers(ldb, t, c.headPosition)) return rc;
    KVT_KILLPOINT("restart.step");
    if (int rc = redoPageImages(ldb, t)) return rc;
    redoCommitted(t);
    keepForCatalog(ldb, t);
    if (int rc = redoDrops(ldb, t)) return rc;
    KVT_KILLPOINT("restart.step");
    if (int rc = finishPending(ldb, t)) return rc;
    KVT_KILLPOINT("restart.step");
    markOpenRanges(ldb, t);
    if (int rc = log.flushBefore(~uint64_t(0))) return rc;
    return log.writeControl((log.flags() | SQLP_LFH_CONSISTENT) & ~uint32_t(SQLP_LFH_BAD));
}

}  // namespace

int restart(LogDatabase& ldb) {
    // The hooks' records (an undo's compensation) go to this database's log.
    if (int rc = sqldInitAgent(restartAgent(), ldb.db)) return rc;
    discardIdleJournals(ldb);
    t_recoveryMode = SQLP_REC_MODE_RESTART;
    ldb.recoveryMode = SQLP_REC_MODE_RESTART;
    const int rc = restartSteps(ldb);
    if (rc == 0) ldb.bad = false;
    else logError(kRestart, 20, "Restart failed: " + std::to_string(rc));
    ldb.recoveryMode = SQLP_REC_MODE_NORMAL;
    t_recoveryMode = 0;
    forgetUnit(restartAgent());
    sqldTermAgent(restartAgent());
    return rc;
}

int replayAfterCatalog(LogDatabase& ldb) {
    if (ldb.afterCatalog.empty()) return 0;
    std::vector<UnitRecord> records;
    records.swap(ldb.afterCatalog);
    if (int rc = sqldInitAgent(restartAgent(), ldb.db)) return rc;
    t_recoveryMode = SQLP_REC_MODE_RESTART;
    for (const UnitRecord& r : records) {
        const SQLP_LSN lsn = kvt::log::toLsn(r.lsn);
        if (int rc = kvtBlockMapRedo(restartAgent(), r.body.data(), uint32_t(r.body.size()), &lsn, nullptr))
            logError(kRestart, 45, "The redo of a block map's record of kind " + std::to_string(r.kind) + " at LSN " +
                                       std::to_string(r.lsn) + " answered " + std::to_string(rc));
    }
    t_recoveryMode = 0;
    forgetUnit(restartAgent());
    sqldTermAgent(restartAgent());
    return 0;
}

namespace {

// The load copy control block of a copy entry: the head with the table
// spaces of the entry's selected objects (their names from the page
// store), then the entry as the commit record carries it.
std::vector<uint8_t> loadCopyBlock(LogDatabase& ldb, const std::vector<uint8_t>& entry, const SQLP_LSN& commit) {
    constexpr size_t kListAt = 168, kSlot = 72, kSlots = 6, kFlagsAt = 40, kSelect = 0x20, kPoolSlots = 6;
    std::vector<uint8_t> block(SQLP_LCCB_HEAD + entry.size(), 0);
    for (size_t i = 0; i < kPoolSlots; ++i) kvt::dm::put16(block.data() + SQLP_LCCB_POOLS_AT + i * SQLP_LCCB_POOL_SLOT, 0xFFFF);
    uint32_t count = 0;
    for (size_t n = 0; n < kSlots && kListAt + (n + 1) * kSlot <= entry.size(); ++n) {
        const uint8_t* slot = entry.data() + kListAt + n * kSlot;
        if (!(kvt::dm::get32(slot + kFlagsAt) & kSelect)) continue;
        const uint16_t pool = kvt::dm::get16(slot);
        bool seen = false;
        for (uint32_t k = 0; k < count; ++k)
            seen |= kvt::dm::get16(block.data() + SQLP_LCCB_POOLS_AT + k * SQLP_LCCB_POOL_SLOT) == pool;
        if (seen || count == kPoolSlots) continue;
        uint8_t* at = block.data() + SQLP_LCCB_POOLS_AT + count * SQLP_LCCB_POOL_SLOT;
        kvt::dm::put16(at, pool);
        char name[32] = {};
        if (sqlbGetPoolName(pool, name, ldb.db->globals) == 0) std::memcpy(at + 2, name, strnlen(name, 18));
        ++count;
    }
    kvt::dm::put32(block.data() + 64, count);
    std::memcpy(block.data() + SQLP_LCCB_LSN_AT, commit.bytes, sizeof commit.bytes);
    kvt::dm::put32(block.data() + SQLP_LCCB_LENGTH_AT, uint32_t(entry.size()));
    std::copy(entry.begin(), entry.end(), block.begin() + SQLP_LCCB_HEAD);
    return block;
}

int forwardSteps(LogDatabase& ldb, uint64_t* first, uint64_t* last, uint32_t* units, int32_t* outcome,
                 SQLP_FRAPP* control) {
    kvt::log::Log& log = *ldb.log;
    if (!log.retain()) {
        logError(kRestart, 70, "Roll-forward needs every log file: LOGRETAIN is off");
        return SQLP_RFW_NOT_MODELLED;
    }
    if (int rc = log.flushBefore(~uint64_t(0))) return rc;
    LogTrace t;
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        log.control().basePosition, log.durable(), [&](uint64_t n, uint8_t* page) { return log.readPage(n, page); },
        [&](const kvt::log::Record& r) { return trace(t, r); });
    if (scan.damaged || !t.why.empty()) {
        logError(kRestart, 80, "Roll-forward stops: " + (t.why.empty() ? scan.why : t.why));
        return SQLP_LOG_DAMAGED;
    }
    for (const auto& [id, u] : t.units)
        if (u.committed && u.changedPages && !u.loadUnit) {
            logError(kRestart, 90, "Roll-forward would need the redo of the pages unit " + std::to_string(id) +
                                       " changed, which the log does not keep");
            return SQLP_RFW_NOT_MODELLED;
        }
    // A run that resumes after a load copy replayed the records already.
    const int64_t resume = control ? control->loadCopyPosition : -1;
    if (resume < 0) redoCommitted(t, first, last);
    const KVT_TXN_HOOKS& h = hooks();
    for (auto& [id, u] : t.units) {
        if (!u.committed) continue;
        ++*units;
        for (uint32_t i = 0; i < u.pending.size() && h.pending; ++i) {
            const int64_t position = int64_t(uint64_t(id) << 32 | i);
            if (position <= resume) continue;
            PendingEntry& p = u.pending[i];
            uint8_t element[8] = {};
            kvt::dm::put32(element, p.kind);
            kvt::dm::put16(element + 4, uint32_t(p.bytes.size()));
            uint32_t out = 0;
            const SQLP_LSN lsn = kvt::log::toLsn(u.commitLsn);
            const int rc = h.pending(restartAgent(), p.kind, p.bytes.data(), &lsn, element, &out, &t.recovery);
            if (rc == SQLP_RFW_LOAD_COPY && control && p.kind == SQLP_PENDING_LOAD_COPY) {
                // The copy must be restored before the replay goes on.
                setLoadCopy(*control, loadCopyBlock(ldb, p.bytes, lsn));
                control->loadCopyPosition = position;
                *outcome = int32_t(t.recovery.outcome);
                return SQLP_RFW_LOAD_COPY;
            }
            if (rc)
                logError(kRestart, 100, "A pending entry of kind " + std::to_string(p.kind) +
                                            " answered " + std::to_string(rc) + " in roll-forward");
        }
    }
    if (control) control->loadCopyPosition = -1;
    *outcome = int32_t(t.recovery.outcome);
    return 0;
}

}  // namespace

int forwardRecovery(LogDatabase& ldb, uint64_t* first, uint64_t* last, uint32_t* units, int32_t* outcome,
                    SQLP_FRAPP* control) {
    if (int rc = sqldInitAgent(restartAgent(), ldb.db)) return rc;
    t_recoveryMode = SQLP_REC_MODE_ROLLFORWARD;
    ldb.recoveryMode = SQLP_REC_MODE_ROLLFORWARD;
    kvt::storage::setRollForwardReplay(true);
    const int rc = forwardSteps(ldb, first, last, units, outcome, control);
    kvt::storage::setRollForwardReplay(false);
    ldb.recoveryMode = SQLP_REC_MODE_NORMAL;
    t_recoveryMode = 0;
    forgetUnit(restartAgent());
    sqldTermAgent(restartAgent());
    return rc;
}

}  // namespace kvt::txn
