// sqluLoadTableEnd: the end of a table-level load's load phase, on the
// agent inside the load's unit of work. It makes nothing permanent: it
// queues the pending entries the engine runs when the unit commits (and
// again in recovery), in a fixed order, or, in its lifeboat form, saves in
// the control file what a later delete phase needs and queues nothing.
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sqluvhf.h"
#include "kvtexport.h"
#include "loadend.h"
#include "sqli.h"
#include "sqlt.h"
#include "sqlu.h"

namespace sqluvtl {

namespace {

// Carries a load's end through one fixed sequence, in which the first failing step stops the rest,
// apart from a last flush that may be let pass. endSteps drives it, and an EndContext holds what
// the steps share: the control file's start time, switch record and meta-root word, the rebuilt
// shadow descriptor, and the kinds queued so far. The control file has to be read first, because
// the source list, the history, the shadow and the page 0 entry draw on it. Most pending entries
// are a zeroed block with the load's object list at the front. The lifeboat form leaves the
// sequence before the lock upgrade and the first entry.
constexpr uint32_t kFunction = 543;
constexpr int kBitDeletePhase = 20;
constexpr int32_t kSqlInternal = -3012;
constexpr uint32_t kUpgradeAttr = 0x1000, kUpgradeForce = 0x1400;
constexpr size_t kTimestamp = 15;

SQLP_LOCK_REQUEST tableLock(uint16_t pool, uint16_t table, uint32_t mode, uint32_t duration, uint32_t attributes) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = pool;
    r.objectId = table;
    r.kind = SQLP_KIND_TABLE;
    r.mode = mode;
    r.duration = duration;
    r.attributes = attributes;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// The switch record's shadow: its table space and object id, words A and
// B, its LSN (low word at 20, high half at 24), as the index build wrote it.
SQLP_LSN switchLsn(const uint8_t* r) {
    // The result is in big-endian byte order: with 02 at 24, 01 at 25 and a low word of 0x0A0B0C0D
    // it reads 01 02 0A 0B 0C 0D.
    const uint32_t low = get32(r + 20);
    SQLP_LSN l{};
    l.bytes[0] = r[25];
    l.bytes[1] = r[24];
    for (int i = 0; i < 4; ++i) l.bytes[2 + i] = uint8_t(low >> (24 - 8 * i));
    return l;
}

}  // namespace

// For codes that still need translation into an sqlcode. The translated code is returned if it is
// negative, otherwise the raw one, so a nonzero rc never comes back as success.
int EndContext::mapped(int32_t rc, const char* message, uint32_t probe) {
    sqluMapReasonCode(agent, ca, kPendingProbeName, rc);
    return fail(f, ca->sqlcode < 0 ? ca->sqlcode : rc, message, probe);
}
// The sqlca is filled only if it holds no error yet, so an earlier cause is kept. Unlike mapped(),
// this passes the caller's own code on to fail().
int EndContext::fromCode(int32_t rc, const char* message, uint32_t probe) {
    if (ca->sqlcode >= 0) setFromCode(ca, rc, kPendingProbeName);
    return fail(f, rc, message, probe);
}
// The kind is noted only after the write succeeded, so `queued` lists accepted entries in their
// order.
int EndContext::queue(uint32_t kind, const uint8_t* entry, uint32_t length, uint32_t probe) {
    if (int rc = sqlpwpen(agent, entry, kind, length))
        return mapped(rc, "Failed to write to pending list.", probe);
    queued.push_back(kind);
    return 0;
}
bool EndContext::terminate() const { return action == 'T'; }

// Step 4 (and the resumed end's read): the working folder, the control
// file's start time, switch record and meta-root word.
int EndContext::readControlFile(int openType, uint32_t pathProbe) {
    // `path` is kept in the context: saveLifeboat opens the same control file through it, and the
    // error texts name it.
    if (sqluReadLocFile(path, pool, tableId, agent)) {
        setSqlcode(ca, kSqlInternal, kPendingProbeName);
        return fail(f, kSqlInternal, "Failed to set temporary file path.", pathProbe);
    }
    char minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, pool, tableId, agent);
    sqlulCtrlFileMgr mgr;
    (void)mgr.init(nullptr, nullptr, path, terminate(), minName);
    int rc = mgr.create(openType, pool, tableId, action, 0, 0, nullptr, nullptr, nullptr);
    if (rc) {
        // Without the file a built shadow index would never be switched in:
        // the end fails, the driver rolls back and the load stays pending.
        (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), path, ca, nullptr);
        (void)mgr.term();
        return fail(f, ca->sqlcode < 0 ? ca->sqlcode : int32_t(SQLU_SQLCODE_TEMP_FILE), "Failed to open Ctrl File.",
                    140);
    }
    const uint8_t* image = mgr.image();
    // The fields are copied out while the control file is open, because the image belongs to the
    // manager, which is closed and ended below.
    std::memcpy(&initialPages, image + ctlfield::initialDatPages.offset, sizeof initialPages);
    std::memcpy(startTime, image + ctlfield::startTime.offset, 14);
    startTime[14] = 0;
    // With an index copy pool the switch record is not read. shadowExists is then not set here,
    // and the index is handled by queueIndexCopy instead of queueSwitch.
    if (!indexCopyPool)
        if (const uint8_t* r = sqlulCtlGetShadowInfo(image, 1)) {
            std::memcpy(switchRecord, r, SQLU_ENTRY_SIZE);
            shadowExists = true;
        }
    // A TERMINATE does not take over the load's meta-root word.
    if (!terminate())
        if (const uint8_t* r = sqlulCtlGetShadowInfo(image, 2)) metaRoot = get32(r + 12);
    rc = mgr.close();
    // term() runs even when close() failed, so the manager is ended either way; the code from
    // close() is the one reported first.
    const int ended = mgr.term();
    if (rc || ended) {
        (void)sqlulSetTempFileSqlca(rc ? rc : ended, mgr.firstError(), path, ca, nullptr);
        return fail(f, rc ? rc : ended, "Failed to close Ctrl File.", 145);
    }
    return 0;
}

// Step 7: the shadow's descriptor from the switch record.
int EndContext::rebuildShadow() {
    SQLD_TCB* t = lb->tcb;
    const uint16_t shadowPool = get16(switchRecord), shadowObject = get16(switchRecord + 2);
    const SQLP_LSN lsn = switchLsn(switchRecord);
    // A shadow in the index's own pool is passed as "no pool": with the index in pool 5, a record
    // naming 5 gives SQLB_NO_POOL_ID and one naming 7 gives 7.
    const uint16_t other = shadowPool == t->indexDesc.poolId ? uint16_t(SQLB_NO_POOL_ID) : shadowPool;
    if (int rc = sqluInitShadowObjectDescriptor(&shadow, &t->indexDesc, other, shadowObject, get32(switchRecord + 12),
                                                get32(switchRecord + 16), globals, &lsn))
        return fromCode(rc, "Unable to reconstruct shadow obj descriptor", 103);
    // The shadow mark comes off the descriptor before the flush, and the later steps use the same
    // unmarked descriptor.
    shadow.flags &= ~uint32_t(SQLB_DESC_SHADOW);
    // This happens before any entry is queued, so no switch to the shadow is ever queued after its
    // flush has failed.
    if (int rc = sqlbFlushObject(&shadow, SQLB_FLUSH_WRITE, globals))
        return mapped(rc, "Failed to flush shadow object.", 105);
    return 0;
}

// Step 9: an online load's table lock, upgraded from the mode it holds.
int EndContext::upgradeOnlineLock(bool readHeld) {
    uint32_t held = SQLP_MODE_U;
    if (readHeld) {
        // An instant request acquires nothing lasting. It is made for its answer, the mode the
        // agent already holds, which comes back in heldMode.
        SQLP_LOCK_REQUEST q = tableLock(pool, tableId, SQLP_MODE_SIX, SQLP_DURATION_INSTANT, 0);
        if (int rc = sqlplrq(agent, &q); rc < 0) return mapped(rc, "Table lock not found.", 75);
        held = q.heldMode;
        // An online load is expected to hold IX, U or X at this point. Another mode means the lock
        // state is not what the upgrade builds on, so the end stops with an internal error.
        if (held != SQLP_MODE_IX && held != SQLP_MODE_X && held != SQLP_MODE_U) {
            const char* token = "Unable to find table lock.";
            const uint16_t length = uint16_t(std::strlen(token));
            sqlegsca(SQLU_SQLCODE_INTERNAL, 1, &length, &token, ca);
            sqluCopyProbe(ca->sqlerrp, kPendingProbeName);
            // No message is passed because the sqlca already carries the token; exit() reports
            // only failures that have a message.
            return fail(f, SQLU_SQLCODE_INTERNAL, nullptr, 0);
        }
    }
    // The lock becomes exclusive and stays held before table state is altered and entries are
    // queued. The force option adds bit 0x400 to the request's attributes.
    SQLP_LOCK_REQUEST up = tableLock(pool, tableId, SQLP_MODE_X, SQLP_DURATION_HELD,
                                     o.force ? kUpgradeForce : kUpgradeAttr);
    // Only negative codes are failures here. The probe, 80 or 30, tells whether the held mode was
    // looked up first.
    if (int rc = sqlpUpgradeLock(agent, &up); rc < 0) return mapped(rc, "Table lock upgrade failed", readHeld ? 80 : 30);
    return 0;
}

// The copy holds the pages of each object the table has: the roll-forward's
// restore of the copy (action 18) takes the slots selected (SQLU_SLOT_SELECT).
static void selectCopiedObjects(uint8_t* slots) {
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        SQLB_OBJECT_DESC object{};
        sqluSlotObject(slots, n, &object);
        const uint32_t flags = sqluSlotFlags(slots, n);
        // An object id of 0 marks an empty slot. Slots marked to be skipped are left unselected
        // too, and the other flag bits of a selected slot are kept.
        if (object.objectId == 0 || (flags & SQLU_SLOT_SKIP)) continue;
        put32(slots + n * SQLU_LOAD_SLOT_SIZE + offsetof(SQLB_OBJECT_DESC, flags), flags | SQLU_SLOT_SELECT);
    }
}

// Step 13: the copy entry (1136-byte head, then the location list's entries).
int EndContext::buildCopyEntry(const uint8_t* list, const SQLP_LSN* start) {
    const sqlu_media_list* copyList = static_cast<const sqlu_media_list*>(lb->copyList);
    // Starting from the bare head makes the arithmetic work without a copy list: size minus head
    // is then 0. A list measured at head plus 80 bytes gives an entry of SQLU_COPY_ENTRIES_AT plus
    // 80.
    uint32_t size = SQLU_MEDIA_LIST_HEAD;
    // A missing copy list is traced but does not fail the load; the entry is still built, with its
    // media type and count left at zero.
    if (!copyList) {
        traceLine(kFunction, 40, "copy_flag==ON but copy_location==NULL");
    } else if (int rc = sqluvMediaListSize(copyList, &size)) {
        return fromCode(rc, "Failed to determine memory allocation for media list.", 40);
    }
    try {
        copyEntry.assign(SQLU_COPY_ENTRIES_AT + (size - SQLU_MEDIA_LIST_HEAD), 0);
    } catch (const std::bad_alloc&) {
        // The exception is turned into an sqlcode here, since the steps report through return
        // codes.
        setSqlcode(ca, SQLU_SQLCODE_NO_MEMORY, kPendingProbeName);
        return fail(f, SQLU_SQLCODE_NO_MEMORY, "Failed to get memory block.", 45);
    }
    uint8_t* e = copyEntry.data();
    // endSteps passes no start LSN, so the field stays zero for its entries.
    if (start) putLsn(e + SQLU_COPY_START_LSN_AT, *start);
    // The block was zeroed and the copy stops one byte short of the next field, so both names end
    // in a null even when they are cut.
    std::strncpy(reinterpret_cast<char*>(e + SQLU_COPY_SCHEMA_AT), schema, SQLU_COPY_TABLE_AT - SQLU_COPY_SCHEMA_AT - 1);
    std::strncpy(reinterpret_cast<char*>(e + SQLU_COPY_TABLE_AT), table, SQLU_COPY_LIST_AT - SQLU_COPY_TABLE_AT - 1);
    std::memcpy(e + SQLU_COPY_LIST_AT, list, SQLU_LIST_SIZE);
    // The selection is made in the entry's own copy of the list. The caller's list must stay as it
    // is, because the following entries are built from it.
    selectCopiedObjects(e + SQLU_COPY_LIST_AT);
    if (lb->mediaHeader) std::memcpy(e + SQLU_COPY_HEADER_AT, lb->mediaHeader, SQLU_MEDIA_HEADER_SIZE);
    if (copyList) {
        put32(e + SQLU_COPY_MEDIA_TYPE_AT, uint32_t(uint8_t(copyList->media_type)));
        // A negative session count is recorded as 0.
        put32(e + SQLU_COPY_COUNT_AT, uint32_t(copyList->sessions > 0 ? copyList->sessions : 0));
        // The media entries are appended as one run of bytes, whose length comes from the size
        // worked out above for the same list.
        if (copyList->target.other) std::memcpy(e + SQLU_COPY_ENTRIES_AT, copyList->target.other, size - SQLU_MEDIA_LIST_HEAD);
    }
    put32(e + SQLU_COPY_POINTER_AT, 0);  // a log record keeps no address
    return 0;
}

// Step 14: the history entries written now (status 'N'), committed by action 26.
int EndContext::buildHistory(const uint8_t* list, const char* loadTime) {
    const sqlu_media_list* source = static_cast<const sqlu_media_list*>(lb->sourceList);
    const sqlu_media_list* copyList = static_cast<const sqlu_media_list*>(lb->copyList);
    uint32_t size = 0;
    // This size depends on both media lists and the copy flag, and the same lists must go to
    // sqluvhfLoad below, which fills the buffer.
    if (int rc = sqluvhfEidRecordSize(source, copyList, copy, &size)) return fail(f, rc, nullptr, 0);
    history.assign(size, 0);
    char now[kTimestamp] = {};
    sqluv_gen_timestamp(now, nullptr, nullptr);
    // The object list goes in first, and sqluvhfLoad is then handed the same buffer.
    std::memcpy(history.data(), list, SQLU_LIST_SIZE);
    // The history call gets an sqlca of its own and its result is not looked at, so trouble there
    // does not end the load; the entry is queued all the same.
    sqlca historyCa{};
    (void)sqluvhfLoad(schema, table, copyList, lb->logHeadFile, lb->logTailFile, action, source, copy, lb->poolIds,
                      lb->poolCount, loadTime, now, agent, globals, history.data(), &historyCa, nullptr);
    return queue(SQLU_PENDING_HISTORY, history.data(), size, 65);
}

// Step 22: the temporary-file record and the final object list.
int EndContext::queueFiles(const uint8_t* list, uint32_t pathProbe, uint32_t filesProbe, uint32_t finalProbe) {
    char base[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, pool, tableId, agent);
    if (int rc = sqluReadLocFile(base, pool, tableId, agent)) return fromCode(rc, "Failed to get temporary files path.", pathProbe);
    std::vector<uint8_t> files(SQLU_ENTRY_SIZE, 0);
    std::memcpy(files.data(), list, SQLU_LIST_SIZE);
    // Base path and minimum name each have a field of SQLU_FILES_NAME_SIZE bytes; a longer name is
    // cut and still ends in a null.
    std::strncpy(reinterpret_cast<char*>(files.data() + SQLU_FILES_BASE_AT), base, SQLU_FILES_NAME_SIZE - 1);
    std::strncpy(reinterpret_cast<char*>(files.data() + SQLU_FILES_MIN_AT), minName, SQLU_FILES_NAME_SIZE - 1);
    if (int rc = queue(SQLU_PENDING_TEMP_FILES, files.data(), SQLU_ENTRY_SIZE, filesProbe)) return rc;
    // The second record repeats the object list without the file names, and is queued only once
    // the temporary-file record has been accepted.
    std::vector<uint8_t> final(SQLU_ENTRY_SIZE, 0);
    std::memcpy(final.data(), list, SQLU_LIST_SIZE);
    return queue(SQLU_PENDING_RECOVERY_POINTS, final.data(), SQLU_ENTRY_SIZE, finalProbe);
}

// Step 21's other half: the catalog keeps load pending; it is cleared in
// the load's unit, so that the commit that runs the entries clears it
// (and a rollback leaves it).
int EndContext::clearLoadPending() {
    SQLD_TCB* t = lb->tcb;
    // If the state is already clear there is nothing to alter, and the step counts as done.
    if (!(t->flags & SQLD_TCB_LOAD_PENDING)) return 0;
    if (int rc = kvtTableAlterInUnit(agent, pool, tableId, SQLD_ALTER_LOAD_STATE, 0, 0, nullptr))
        return mapped(rc, "Unable to change table state", 110);
    return 0;
}

int EndContext::queueObjectEntries(const uint8_t* list, uint32_t probe) {
    std::vector<uint8_t> entry(SQLU_ENTRY_SIZE, 0);
    std::memcpy(entry.data(), list, SQLU_LIST_SIZE);
    return queue(SQLU_PENDING_LIFE_LSN, entry.data(), SQLU_ENTRY_SIZE, probe);
}

int EndContext::resetPseudoInsertLsn() {
    SQLD_TCB* t = lb->tcb;
    // There is nothing to reset for a table with the load mark, without an index object, or whose
    // index object is not set up.
    if ((t->flags & SQLD_TCB_LOAD_MARK) || !hasIndexObject(t) || !t->indexObject) return 0;
    const SQLP_LSN zero{};
    // When a shadow was rebuilt its descriptor goes along with the index object; otherwise a null
    // stands in for it.
    if (int rc = sqliWritePILSN(agent, t->indexObject, shadowExists ? &shadow : nullptr, 1, indexCopyPool != 0, &zero))
        return mapped(rc, "Failed to reset PILSN.", 105);
    return 0;
}

int EndContext::queueSwitch(uint32_t prepareProbe, uint32_t queueProbe) {
    SQLD_TCB* t = lb->tcb;
    // Preparation comes before the queueing, so that a failed one leaves no switch entry behind.
    // The record queued afterwards is the control file's, unchanged.
    if (int rc = sqluPrepareObjectSwitching(agent, &t->indexDesc, &shadow, globals)) {
        ca->sqlcode = rc;
        return fail(f, rc, "Failed to prepare for object switching.", prepareProbe);
    }
    return queue(SQLU_PENDING_SWITCH_INDEX, switchRecord, SQLU_ENTRY_SIZE, queueProbe);
}

int EndContext::queueIndexCopy(uint32_t probe) {
    std::vector<uint8_t> entry(SQLU_ENTRY_SIZE, 0);
    // Only the first 12 bytes of the index descriptor go into the entry; the rest stays zero.
    std::memcpy(entry.data(), &lb->tcb->indexDesc, 12);
    return queue(SQLU_PENDING_INDEX_COPY, entry.data(), SQLU_ENTRY_SIZE, probe);
}

void EndContext::exit(uint32_t function, bool cleanup) {
    // Runs after success and failure alike. The clean-up mark is left alone for the lifeboat form,
    // which has only saved what a later delete phase needs.
    if (f.failed && f.message) reportLoadError(f, function, lb);
    copyEntry.clear();
    history.clear();
    if (cleanup) lb->doCleanup = 1;
}

}  // namespace sqluvtl

namespace {

using namespace sqluvtl;

// Step 5: a source list gets the load's time stamp as its one entry when
// it has none; a query's list ('Q') is replaced by a list of that entry.
int fixSourceList(EndContext& c, sqlu_media_list** sourceList) {
    sqlu_media_list* list = sourceList ? *sourceList : nullptr;
    // A list that already names its sources is left alone, unless it is a query's.
    if (!list || (list->sessions > 0 && list->media_type != 'Q')) return 0;
    if (list->media_type != 'Q') {
        void* block = nullptr;
        if (sqlogmblk(nullptr, sizeof(sqlu_media_entry), 0, &block) || !block)
            return setSqlcode(c.ca, SQLU_SQLCODE_NO_MEMORY, kPendingProbeName),
                   fail(c.f, SQLU_SQLCODE_NO_MEMORY, "Failed to allocate new media list.", 240);
        auto* entry = static_cast<sqlu_media_entry*>(block);
        *entry = sqlu_media_entry{};
        // The entry was just zeroed, so the 14 characters are followed by a null. The block then
        // hangs on the list and is not released here.
        std::memcpy(entry->media_entry, c.startTime, 14);
        list->target.media = entry;
        list->sessions = 1;
        return 0;
    }
    // The size check works on a copy on the stack, so the caller's list is untouched if it fails.
    sqlu_media_list probe = *list;
    sqlu_statement_entry sized{14, c.startTime};
    probe.sessions = 1;
    probe.target.statement = &sized;
    uint32_t size = 0;
    if (int rc = sqluvMediaListSize(&probe, &size)) return c.fromCode(rc, "Failed to determine media list size.", 230);
    void* block = nullptr;
    // Head, statement entry and text share one block, so a single release frees all three. The
    // text needs 15 bytes, 14 characters and the null, and has 16.
    const size_t bytes = sizeof(sqlu_media_list) + sizeof(sqlu_statement_entry) + 16;
    if (sqlogmblk(nullptr, bytes, 0, &block) || !block) {
        setSqlcode(c.ca, SQLU_SQLCODE_NO_MEMORY, kPendingProbeName);
        return fail(c.f, SQLU_SQLCODE_NO_MEMORY, "Failed to allocate new media list.", 240);
    }
    auto* fresh = static_cast<sqlu_media_list*>(block);
    auto* statement = reinterpret_cast<sqlu_statement_entry*>(fresh + 1);
    char* text = reinterpret_cast<char*>(statement + 1);
    std::memcpy(text, c.startTime, 15);
    *fresh = *list;
    // The old head was copied over first, so the media type and its other fields survive; the
    // count and the target are then replaced.
    fresh->sessions = 1;
    statement->length = 14;
    statement->pEntry = text;
    fresh->target.statement = statement;
    (void)sqlofmblkEx(list);
    *sourceList = fresh;
    // Both the caller's pointer and the control block's must move to the new list, because the old
    // one has just been released and the history step reads lb->sourceList.
    c.lb->sourceList = fresh;
    return 0;
}

// Step 8: the lifeboat form.
int saveLifeboat(EndContext& c) {
    if (c.agent->database) c.lb->databaseLsn = c.agent->database->sharedLsn;
    char minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, c.pool, c.tableId, c.agent);
    sqlulCtrlFileMgr mgr;
    (void)mgr.init(nullptr, nullptr, c.path, 0, minName);
    // The sqlca is filled before the manager is closed, since its first error goes into the text.
    // What close and term return is dropped, so the original cause is the one reported.
    auto failed = [&](int rc, const char* message, uint32_t probe) {
        (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), c.path, c.ca, nullptr);
        (void)mgr.close();
        (void)mgr.term();
        return fail(c.f, rc, message, probe);
    };
    if (int rc = mgr.create(2, c.pool, c.tableId, c.action, 0, 0, nullptr, nullptr, nullptr))
        return failed(rc, "Failed to open Ctrl File.", 27);
    if (int rc = mgr.saveLifeBoat(uint8_t(c.action), static_cast<const uint8_t*>(c.lb->mediaHeader),
                                  static_cast<const sqlu_media_list*>(c.lb->sourceList),
                                  static_cast<const sqlu_media_list*>(c.lb->copyList)))
        return failed(rc, "Failed to write LifeBoat info to Ctrl File.", 29);
    // The delete-phase bit is set only after the lifeboat data has been written, so a control file
    // with the bit set also has the data.
    if (int rc = mgr.setFlag(kBitDeletePhase, 1, 1))
        return failed(rc, "Failed to change Ctrl File status - delete in prgrs.", 30);
    if (int rc = mgr.close()) return failed(rc, "Failed to close Ctrl File.", 31);
    if (int rc = mgr.term()) return failed(rc, "Failed to cleanup Ctrl File Mgr.", 70);
    return 0;
}

int endSteps(EndContext& c, sqlu_media_list** sourceList, int32_t skip, uint8_t* headerBuffer, int32_t lifeboatFlag) {
    sqlu_loadapi_load_cb* lb = c.lb;
    const bool recoverable = sqluvtl::recoverable(c.agent);
    // The header is built in the caller's buffer and the control block keeps a pointer to it, so
    // that buffer must outlive the use of lb->mediaHeader.
    if (!lb->mediaHeader && c.copy && !skip && headerBuffer) {
        if (int rc = sqluvInitMediaHeader(c.agent, headerBuffer)) return c.fromCode(rc, "Failed to init backup media header.", 5);
        lb->mediaHeader = headerBuffer;
    }
    // The table must be fixed and still load pending. As clearLoadPending takes that state away,
    // this also stops an end for a table that is no longer being loaded.
    if (!lb->tcbFixed || !lb->tcb || !(lb->tcb->flags & SQLD_TCB_LOAD_PENDING)) {
        setSqlcode(c.ca, kSqlInternal, kPendingProbeName);
        return fail(c.f, kSqlInternal, "Incorrect table state at end of load", 20);
    }
    if (int rc = c.readControlFile(3, 25)) return rc;
    if (int rc = fixSourceList(c, sourceList)) return rc;
    if (c.shadowExists)
        if (int rc = c.rebuildShadow()) return rc;
    // The shadow is already rebuilt and flushed at this point, but no lock has been upgraded and
    // nothing is queued.
    if (lifeboatFlag) return saveLifeboat(c);
    if (c.o.online)
        if (int rc = c.upgradeOnlineLock(true)) return rc;
    if (!c.terminate())
        if (int rc = sqlp_get_log_filepath_for_lsn(c.agent, 1, lb->logTailFile))
            return c.mapped(rc, "Failed to get log filepath for lsn.", 35);
    if (lb->tcb->flags & SQLD_TCB_MDC)
        if (int rc = sqluMDCLoadEndRepair(c.agent, lb->tcb, c.action, c.terminate(), c.initialPages))
            return c.mapped(rc, "Unable to clear load bits.", 36);
    uint8_t list[SQLU_LIST_SIZE];
    buildObjectList(lb, list);
    // The copy entry is built here but queued further down, so that a failure to build it comes
    // before the first entry is queued.
    const bool copyEntry = c.copy && !skip && !c.terminate();
    if (copyEntry)
        if (int rc = c.buildCopyEntry(list, nullptr)) return rc;
    if (!c.terminate() && c.action != 'A' && !skip)
        if (int rc = c.buildHistory(list, c.startTime)) return rc;
    // Action 'A' skips this whole block: of the entries, it queues only the two from queueFiles.
    if (c.action != 'A') {
        if (int rc = c.queueObjectEntries(list, 70)) return rc;
        // A plain load in a recoverable database, without copy or shadow, queues history, life
        // LSN, clear in progress, no copy, page 0, temporary files and recovery points. A
        // TERMINATE queues life LSN, page 0, temporary files and recovery points.
        if (!c.terminate() && recoverable && !c.copy && !c.o.nonRecoverable) {
            std::vector<uint8_t> entry(SQLU_ENTRY_SIZE, 0);
            std::memcpy(entry.data(), list, SQLU_LIST_SIZE);
            if (int rc = c.queue(SQLU_PENDING_CLEAR_IN_PROGRESS, entry.data(), SQLU_ENTRY_SIZE, 75)) return rc;
        }
        if (!c.terminate() && !skip) {
            if (c.copy) {
                if (int rc = c.queue(SQLU_PENDING_COPY, c.copyEntry.data(), uint32_t(c.copyEntry.size()), 80)) return rc;
            } else if (!c.o.nonRecoverable) {
                std::vector<uint8_t> entry(SQLU_ENTRY_SIZE, 0);
                std::memcpy(entry.data(), list, SQLU_LIST_SIZE);
                if (int rc = c.queue(SQLU_PENDING_NO_COPY, entry.data(), SQLU_ENTRY_SIZE, 85)) return rc;
            }
        }
        // This also runs for a TERMINATE, whereas the index switch and the index copy below do
        // not.
        if (int rc = c.resetPseudoInsertLsn()) return rc;
        if (!c.terminate() && !skip && c.shadowExists)
            if (int rc = c.queueSwitch(90, 100)) return rc;
        if (!c.terminate() && !skip && c.indexCopyPool)
            if (int rc = c.queueIndexCopy(105)) return rc;
        // A TERMINATE reads the control file too: its page 0 entry gives the
        // table back the pages it had before the load, so the rows of the
        // consistency points made durable go with it.
        const bool readCounts = c.terminate() || (c.o.resultCounter != 0 && !skip);
        if (int rc = sqluWritePage0Update(c.agent, c.action, &lb->tcb->dataObject, readCounts, c.metaRoot, lb))
            return c.mapped(rc, "Failed to write page 0 update to pending list.", 110);
        // sqluWritePage0Update writes its entry without going through queue(), so the kind is
        // added by hand to keep the record of the order complete.
        c.queued.push_back(SQLU_PENDING_PAGE0);
        if (int rc = c.clearLoadPending()) return rc;
    }
    // Queued last and for every action, so the temporary files are dealt with after the entries
    // for the table itself.
    if (int rc = c.queueFiles(list, 140, 160, 180)) return rc;
    if (c.action != 'A')
        if (int rc = sqluFlushPurgeTable(c.agent, lb->tcb, 0)) {
            // The entries are all queued by now. A failed flush is recorded, but it fails the load
            // only if it left a negative sqlcode; otherwise 0 is returned.
            c.mapped(rc, "Flush/Purge attempt failed", 250);
            return c.ca->sqlcode < 0 ? c.ca->sqlcode : 0;
        }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluLoadTableEnd(const char* schema, const char* table, const SQLU_LOAD_TABLE_OPTIONS* options,
                                           char action, int32_t copyFlag, sqlu_media_list** sourceList,
                                           sqlu_media_list* copyList, uint16_t poolId, uint16_t tableId, int32_t skip,
                                           sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                                           sqlu_loadapi_load_cb* lifeboat, int32_t lifeboatFlag, uint8_t* mediaHeader,
                                           sqlca* ca) {
    // Without these pointers there is not even an sqlca to report in, so only a code is returned.
    // A null sourceList is allowed.
    if (!schema || !table || !options || !agent || !lifeboat || !ca) return SQLO_CALL_FAILED;
    EndContext c{schema, table, *options, action, copyFlag, agent, globals, lifeboat, poolId, tableId, ca};
    c.indexCopyPool = options->indexCopyPoolId;
    // The steps read the lists from the control block, not from the arguments, so they must be
    // stored before endSteps runs.
    lifeboat->copyList = copyList;
    lifeboat->sourceList = sourceList ? *sourceList : nullptr;
    lifeboat->copyFlag = copyFlag;
    const int rc = endSteps(c, sourceList, skip, mediaHeader, lifeboatFlag);
    c.exit(kFunction, !lifeboatFlag);
    return rc;
}
