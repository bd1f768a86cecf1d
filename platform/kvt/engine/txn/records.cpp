// The records, savepoints, pending entries and bulk-insert ranges of the
// agents' units of work.
#include <algorithm>
#include <cstring>

#include "datapage.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "table.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// Writes the agents' log records and keeps in each agent's unit what it takes to undo them: the
// records, the pending entries and the savepoints. A savepoint is a set of marks, chiefly how long
// the unit's lists were when it was asked for; rolling back undoes the records behind the marks
// newest first, cuts the lists, puts the page images back and logs that it did so. Restart undoes
// losers through the same undoRecord and reads the bodies built here, so their layouts must match
// its reader. Calls that end or roll back something refuse when the agent has no unit.
bool oursOnly(uint32_t kind) { return kind >= SQLP_LR_COMMIT; }

// The loaded objects of the unit's entry: u32 count, {u16 pool, u16 object} each.
std::vector<uint8_t> loadedObjects(const SQLP_TENTRY& e) {
    // The clamped count is also the one written, so count and length agree: 2 objects give 12
    // bytes, with pools at 4 and 8 and objects at 6 and 10; a count of 9 is written as 6, in 28
    // bytes.
    const uint32_t n = std::min<uint32_t>(e.loadedCount, 6);
    std::vector<uint8_t> body(4 + 4 * n);
    kvt::dm::put32(body.data(), n);
    for (uint32_t i = 0; i < n; ++i) {
        kvt::dm::put16(body.data() + 4 + 4 * i, e.loadedObjects[i].poolId);
        kvt::dm::put16(body.data() + 6 + 4 * i, e.loadedObjects[i].objectId);
    }
    return body;
}

// The undo of a quiesce record of a unit that did not commit: the record's
// table leaves the quiescers of the listed pools (the first listed is the
// table's own), so that a quiesce cut short by a crash or a failed commit
// holds no pool. A reset (modes 9 and 10) is not undone: no pool is then
// held by a quiesce its history does not show.
int undoQuiesce(sqle_agent_privatecb* agent, const std::vector<uint8_t>& body) {
    // Three u32 and four u16 pool slots: 12 + 4 * 2 = 20 bytes. With the count capped at 4, the
    // reads below stay inside them.
    if (body.size() < 20) return 0;
    const uint32_t table = kvt::dm::get32(body.data()), mode = kvt::dm::get32(body.data() + 4);
    const uint32_t count = std::min<uint32_t>(kvt::dm::get32(body.data() + 8), 4);
    if (mode > 2 || count == 0) return 0;
    SQLB_GLOBALS* globals = nullptr;
    char folder[8];
    int recovery = 0;
    // Without an open database there are no pool states to change, which counts as success.
    if (kvtAgentDatabase(agent, folder, sizeof folder, &globals, &recovery) != 0 || !globals) return 0;
    const uint16_t owner = uint16_t(kvt::dm::get16(body.data() + 12));
    // Four pools at most and the end marker.
    SQLB_STATE_ENTRY entries[5] = {};
    for (uint32_t i = 0; i < count; ++i) {
        entries[i].poolId = kvt::dm::get16(body.data() + 12 + 2 * i);
        entries[i].operation = SQLB_STATE_QUIESCE_RESET;
        // The owner's pool goes into the high half: pool 5 gives 0x00050000.
        entries[i].quiescerPool = uint32_t(owner) << 16;
        entries[i].quiescerTable = table;
    }
    entries[count].poolId = SQLB_STATE_END_OF_LIST;
    // A pool dropped since cannot be held: nothing to undo there.
    if (int rc = sqlbTestSetDatapoolState(globals, entries, count); rc && rc != SQLB_POOL_NOT_FOUND) return rc;
    return 0;
}

}  // namespace

// A kind with nothing to undo, or whose hook is not set, answers 0. Callers go through a unit's
// records newest first, since a later record may build on an earlier one.
int undoRecord(sqle_agent_privatecb* agent, uint16_t kind, const std::vector<uint8_t>& body, uint64_t lsn,
               SQLD_RECOV_INFO* recovery) {
    const KVT_TXN_HOOKS& h = hooks();
    const SQLP_LSN at = kvt::log::toLsn(lsn);
    if (kind == SQLP_LR_LOAD_START && h.undoLoadStart)
        return h.undoLoadStart(agent, body.data(), uint32_t(body.size()), &at, recovery);
    if (kind == SQLP_LR_LOAD_LOC && h.undoLoadLoc) return h.undoLoadLoc(agent, body.data());
    if (kind == SQLP_LR_DDL) return undoDdl(agent, body);
    if (kind == SQLP_LR_QUIESCE) return undoQuiesce(agent, body);
    return 0;
}

// Undoes what the unit did since its savepoint: records newest first, then pages.
int rollBackToSavepoint(Unit& unit, Savepoint& requested) {
    // A copy, because `requested` gets new marks at the end.
    const Savepoint sp = requested;
    // Taken before the records are cut, as it is worked out from those behind the savepoint. It
    // later keeps images of objects that are going away from being written back.
    const std::map<uint32_t, uint16_t> made = madeBy(unit.records, sp.records);
    // With 5 records and a mark of 3, this undoes index 4, then 3.
    for (size_t i = unit.records.size(); i > sp.records; --i) {
        const UnitRecord& r = unit.records[i - 1];
        if (int rc = undoRecord(unit.agent, r.kind, r.body, r.lsn)) {
            logError(kUnits, 10, "An undo hook failed for a record of kind " + std::to_string(r.kind) +
                                     " while rolling back a savepoint: " + std::to_string(rc));
            return rc;
        }
    }
    // The lists are cut only once every undo has succeeded.
    unit.records.resize(sp.records);
    // The minimum keeps resize from growing a list that is already shorter than the mark.
    unit.pending.resize(std::min(unit.pending.size(), sp.pending));
    std::vector<JournalEntry> entries;
    if (int rc = unit.journal.entries(&entries)) return rc;
    // The journal's first images and the later ones in memory, newest first.
    std::vector<JournalEntry> newer;
    // The mark is the number of entries at the savepoint and sequences count from 0: with a mark
    // of 3, entries 0 to 2 are older and 3 is the first to go back.
    for (auto& e : entries)
        if (e.sequence >= sp.journalEntries) newer.push_back(std::move(e));
    // Copied, not moved: the unit's other savepoint may still need these images.
    for (const JournalEntry& e : unit.savepointImages)
        if (e.sequence >= sp.journalEntries) newer.push_back(e);
    // The order decides which image stands. If a page has images 4 and 7, 7 is written first and 4
    // last, and 4 is the page as it was at the savepoint.
    std::sort(newer.begin(), newer.end(), [](const JournalEntry& a, const JournalEntry& b) { return a.sequence > b.sequence; });
    if (int rc = restoreImages(*unit.ldb, withoutMade(std::move(newer), made))) return rc;
    reloadTables(unit);
    // What the undone records made is gone, with its pages.
    for (const auto& [key, generation] : made) unit.made.erase(key);
    // The key is pool << 16 | object: 0x00050007 is object 7 of pool 5.
    std::erase_if(unit.objects, [&](const auto& o) { return madeByUnit(made, uint16_t(o.first >> 16), uint16_t(o.first)); });
    uint8_t body[6];
    // The record's body is the savepoint's LSN. Restart drops this unit's records from that LSN on
    // when it meets the record, so they are neither undone a second time nor redone.
    const SQLP_LSN from = kvt::log::toLsn(sp.lsn);
    std::memcpy(body, from.bytes, sizeof body);
    if (int rc = writeRecord(unit, SQLP_LR_SAVEPOINT_ROLLBACK, 0, 0, body, sizeof body, nullptr)) return rc;
    // The savepoint stays requested: later first changes are imaged anew.
    ++unit.generation;
    // Images up to here have done their work, so a second rollback starts behind them. The marks
    // for records and pending entries still hold, as those lists were just cut to them.
    requested.journalEntries = unit.journalEntries;
    // Read after the rollback record is written, so the mark lies behind it.
    requested.lsn = kvt::log::lsnOfPosition(unit.ldb->log->nextPosition());
    return 0;
}

}  // namespace kvt::txn

using namespace kvt::txn;

extern "C" KVT_EXPORT int sqlpWriteLR(struct sqle_agent_privatecb* agent, uint32_t A, uint32_t F, uint32_t kind,
                                      uint32_t, uint32_t bodyLength, const SQLP_LR_PART* part, uint32_t,
                                      SQLP_LSN* lsn) {
    // Kinds from SQLP_LR_COMMIT up are not for callers of this function: restart reads a unit's
    // end from such a record. The length limit leaves room for the header.
    if (!kvt::log::knownKind(kind) || oursOnly(kind) || bodyLength > kvt::log::kRecordMax - kvt::log::kRecordHeader)
        return SQLP_LOG_RECORD_NOT_VALID;
    // Only the first part is used, and it must hold the whole body; an empty body needs no part.
    if (bodyLength && (!part || !part->data || part->length < bodyLength)) return SQLP_LOG_RECORD_NOT_VALID;
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    const auto* body = bodyLength ? static_cast<const uint8_t*>(part->data) : nullptr;
    // Only the low byte of F is kept: 0x1234 gives 0x34. A nonzero A adds the undo flag.
    const uint16_t flags = uint16_t((F & 0xFF) | (A ? SQLP_LR_FLAG_UNDO : 0));
    const uint16_t partType = kind == SQLP_LR_QUIESCE ? 2 : 0;
    uint64_t at = 0;
    if (int rc = writeRecord(*unit, uint16_t(kind), flags, partType, body, bodyLength, &at)) return rc;
    // Remembered only after the write succeeded, with its LSN, so that an undo never meets a
    // record the log does not have.
    unit->records.push_back({uint16_t(kind), at, std::vector<uint8_t>(body, body + bodyLength)});
    if (lsn) *lsn = kvt::log::toLsn(at);
    return 0;
}

extern "C" KVT_EXPORT int sqlpWriteLRSingularTran(struct sqle_agent_privatecb* agent, uint32_t flags, uint32_t,
                                                  uint32_t kind, uint32_t partCount, uint32_t,
                                                  const SQLP_LR_PART* parts, SQLP_LSN* lsn) {
    // Restart takes a record of these two kinds as its unit's commit, so no commit record follows
    // and no other kind may come this way.
    if (kind != SQLP_LR_BACKUP && kind != SQLP_LR_ARCHIVE) return SQLP_LOG_RECORD_NOT_VALID;
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (int32_t failure = takeSingularFailure()) return failure;
    std::vector<uint8_t> body;
    for (uint32_t i = 0; i < partCount; ++i) {
        // The parts are joined into one body; a part without data is accepted only when its length
        // is 0.
        if (!parts || (parts[i].length && !parts[i].data)) return SQLP_LOG_RECORD_NOT_VALID;
        const auto* p = static_cast<const uint8_t*>(parts[i].data);
        body.insert(body.end(), p, p + parts[i].length);
    }
    (void)flags;
    uint64_t at = 0;
    const uint32_t unit = uint32_t(ldb->log->newUnitId());
    if (int rc = writeLooseRecord(*ldb, unit, uint16_t(kind), body.data(), uint32_t(body.size()), &at)) return rc;
    // The record is its unit's commit, so it must be on disk before the call reports success.
    if (int rc = flushThrough(*ldb, at)) return rc;
    // An archive under the truncate flag: the active log file ends with it.
    if (kind == SQLP_LR_ARCHIVE && ldb->truncate)
        if (int rc = ldb->log->endFile()) return rc;
    if (lsn) *lsn = kvt::log::toLsn(at);
    return 0;
}

extern "C" KVT_EXPORT int sqlpflog(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    const uint64_t value = lsn ? kvt::log::lsnValue(*lsn) : 0;
    // No LSN, or the highest value six bytes can hold, asks for the whole log.
    if (!lsn || value == 0xFFFFFFFFFFFFull) return ldb->log->flushBefore(~uint64_t(0));
    return flushThrough(*ldb, value);
}

extern "C" KVT_EXPORT int sqlpSetLrecFlags(struct sqle_agent_privatecb* agent, uint16_t flags) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    // The flags add up and stay set on the unit until sqlpResetLrecFlags clears them.
    unit->recordFlags |= flags;
    return 0;
}

extern "C" KVT_EXPORT int sqlpResetLrecFlags(struct sqle_agent_privatecb* agent, uint16_t flags) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    // Clears just the bits given: 0x5 without 0x4 leaves 0x1.
    unit->recordFlags &= uint16_t(~flags);
    return 0;
}

namespace {

// The unit's savepoint of a kind: the utilities' (2) or a statement's (3).
std::optional<Savepoint>* savepointOf(Unit& unit, uint32_t kind) {
    if (kind == SQLP_SAVEPOINT_UTILITY) return &unit.savepoint;
    if (kind == SQLP_SAVEPOINT_STATEMENT) return &unit.statementSavepoint;
    return nullptr;
}

// Forgets the images in memory that no standing savepoint can go back to.
void dropUnneededImages(Unit& unit) {
    // Stays at the maximum when no savepoint stands, and the images then all go. With savepoints
    // at 4 and 9, those from 4 on are kept; once the first has ended, those from 9 on.
    uint32_t from = UINT32_MAX;
    for (const auto* sp : {&unit.savepoint, &unit.statementSavepoint})
        if (*sp) from = std::min(from, (*sp)->journalEntries);
    constexpr size_t kSpareImages = 16;
    std::erase_if(unit.savepointImages, [&](JournalEntry& e) {
        if (e.sequence >= from) return false;
        // A few page buffers are set aside for reuse; the rest are freed with their entries.
        if (unit.spareImages.size() < kSpareImages) unit.spareImages.push_back(std::move(e.page));
        return true;
    });
}

}  // namespace

extern "C" KVT_EXPORT int sqlpSpReq(struct sqle_agent_privatecb* agent, uint32_t kind) {
    if (kind != SQLP_SAVEPOINT_UTILITY && kind != SQLP_SAVEPOINT_STATEMENT) return SQLP_SAVEPOINT_NOT_VALID;
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    if (int rc = beginUnit(*unit)) return rc;
    // A page imaged before this savepoint needs a new image at its next change, and the new
    // generation is what tells the two apart.
    ++unit->generation;
    *savepointOf(*unit, kind) = Savepoint{kvt::log::lsnOfPosition(unit->ldb->log->nextPosition()),
                                          unit->records.size(), unit->pending.size(), unit->journalEntries};
    dropUnneededImages(*unit);  // a savepoint asked again starts anew
    return 0;
}

extern "C" KVT_EXPORT int sqlpSpEnd(struct sqle_agent_privatecb* agent, uint32_t kind, uint32_t) {
    Unit* unit = unitOf(agent, false);
    std::optional<Savepoint>* sp = unit ? savepointOf(*unit, kind) : nullptr;
    if (!sp || !*sp) return SQLP_SAVEPOINT_NOT_VALID;
    // Before the images are dropped, or this savepoint's mark would still hold them.
    sp->reset();
    dropUnneededImages(*unit);
    return 0;
}

extern "C" KVT_EXPORT int sqlpSpRb(struct sqle_agent_privatecb* agent, uint32_t kind) {
    Unit* unit = unitOf(agent, false);
    std::optional<Savepoint>* sp = unit ? savepointOf(*unit, kind) : nullptr;
    if (!sp || !*sp) return SQLP_SAVEPOINT_NOT_VALID;
    return rollBackToSavepoint(*unit, **sp);
}

// The entry is only queued here. Its index in the list is the number restart looks up among the
// done marks, so the order must not change.
extern "C" KVT_EXPORT int sqlpwpen(struct sqle_agent_privatecb* agent, const void* entry, uint32_t kind,
                                   uint32_t length) {
    if (length && !entry) return SQLP_LOG_RECORD_NOT_VALID;
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    if (int rc = beginUnit(*unit)) return rc;
    const auto* p = static_cast<const uint8_t*>(entry);
    // The bytes are copied, so the caller may reuse its buffer.
    unit->pending.push_back({kind, std::vector<uint8_t>(p, p + length)});
    return 0;
}

extern "C" KVT_EXPORT int sqlpInitBFI(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    const std::vector<uint8_t> body = loadedObjects(unit->entry);
    uint64_t at = 0;
    if (int rc = writeRecord(*unit, SQLP_LR_BFI_START, 0, 0, body.data(), uint32_t(body.size()), &at)) return rc;
    // Set once the start record is written. If the log holds no end record for it and the unit did
    // not commit, restart marks the objects listed in that record as in error.
    unit->inBulkInsert = true;
    if (lsn) *lsn = kvt::log::toLsn(at);
    return 0;
}

extern "C" KVT_EXPORT int sqlpEndBFI(struct sqle_agent_privatecb* agent, uint32_t partType, SQLP_LSN* lsn) {
    Unit* unit = unitOf(agent, false);
    if (!unit || !unit->inBulkInsert) return SQLP_LOG_RECORD_NOT_VALID;
    const std::vector<uint8_t> body = loadedObjects(unit->entry);
    uint64_t at = 0;
    if (int rc = writeRecord(*unit, SQLP_LR_BFI_END, 0, uint16_t(partType), body.data(), uint32_t(body.size()), &at))
        return rc;
    // A failed write leaves the range open, so the end can be asked for again.
    unit->inBulkInsert = false;
    if (lsn) *lsn = kvt::log::toLsn(at);
    return 0;
}

extern "C" KVT_EXPORT int sqlpSetPoolDirtyInTran(struct sqle_agent_privatecb* agent, void*, uint16_t poolId) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    SQLP_TENTRY& e = unit->entry;
    uint16_t* end = e.dirtyPools + e.dirtyPoolCount;
    // `end` bounds the used part of the array, so a pool already listed is not added twice.
    if (std::find(e.dirtyPools, end, poolId) == end && e.dirtyPoolCount < 64) e.dirtyPools[e.dirtyPoolCount++] = poolId;
    return 0;
}

extern "C" KVT_EXPORT int sqlpIsPoolToBeTSRollFwd(struct sqle_agent_privatecb*, uint16_t) { return 0; }

extern "C" KVT_EXPORT int sqlpSetAppAsUtility(struct sqle_agent_privatecb* agent) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    // Stays set on the unit's entry until sqlpResetAppAsUtility clears it.
    unit->entry.utility = 1;
    return 0;
}

extern "C" KVT_EXPORT int sqlpResetAppAsUtility(struct sqle_agent_privatecb* agent) {
    Unit* unit = unitOf(agent, true);
    if (!unit) return SQLP_LOG_NOT_OPEN;
    unit->entry.utility = 0;
    return 0;
}
