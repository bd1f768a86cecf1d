// The end of an image on the first restore buffer manipulator: the start
// marker checked for a table-space restore, the table spaces' backup
// identities and times recorded as the image gives them, and their states
// set in one call (0 restored, 0x100 absent from the image, 0x80 waiting
// for a roll-forward).
#include <cstring>
#include <vector>

#include "restorefiles.h"
#include "restoreinitialdata.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlp.h"
#include "sqlubufman.h"
#include "sqluint.h"

namespace {

// Errors passed to engine() use this function id and two probes, the given one and the next, so
// probes here are spaced apart.
constexpr uint32_t kFn = SQLUD_FN_BUFMAN;
// The image's log control: the start marker at +4 (12 bytes) and its one
// 6-byte log position (the head LSN, big-endian) at +16.
constexpr uint32_t kMarkerAt = 4, kPositionAt = 16;
constexpr uint32_t kTemporary = 0x50;
// Every entry in applyStates asks for both pending states to be cleared, so an old one does not
// linger beside the state newly set.
constexpr uint32_t kStateClear = SQLB_POOL_RESTORE_PENDING | SQLB_POOL_ROLLFORWARD_PENDING;

// Only the upper half of the low byte counts: 0x53 passes, 0x60 does not.
bool temporary(const SQLU_POOL_LIST_ENTRY& e) { return (e.value2 & 0xF0) == kTemporary; }

uint32_t imageTime(const SQLU_BAGT_CB* agent) {
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    return f.backupTime;
}

bool imageOnline(const SQLU_BAGT_CB* agent) {
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    return (f.imageFlags & 0x01) != 0;
}

// Copies bytes 4 to 15 as three integers in the machine's own byte order. memcpy is used because
// the header gives no promise of alignment.
void markerWords(const SQLU_BAGT_CB* agent, int32_t out[3]) {
    std::memcpy(out, agent->rst.imageLogHeader + kMarkerAt, 12);
}

// A zero result passes through untouched; any other is recorded in the manipulator's error record,
// so callers can return this value directly.
int engine(SQLU_BUFMAN_CB* bm, uint32_t probe, int rc) {
    return rc ? sqluSetErrZrc(kFn, probe, probe + 1, &bm->errorRecord, rc) : 0;
}

// Callback for sqludChainComplete. The context must be the storage pointer that restoreEnd hands
// over. The log positions are read only because the calls demand them, and the first failure
// leaves the later outputs unset.
int backupIds(void* context, uint16_t pool, uint32_t* full, uint32_t* last, uint32_t* state) {
    auto* g = static_cast<SQLB_GLOBALS*>(context);
    SQLP_LSN lsn{};
    if (int rc = sqlbGetFullBackupID(g, pool, &lsn, full)) return rc;
    if (int rc = sqlbGetLastBackupID(g, pool, &lsn, last)) return rc;
    return sqlbGetPoolState(g, pool, state);
}

// Step 3d: the state of one list entry, and its log position at backup.
int32_t stateOf(SQLU_BUFMAN_CB* bm, const SQLU_POOL_LIST_ENTRY& e, uint32_t* state) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // A table space with state1 set has no restored data to roll forward, so no log position is
    // recorded for it.
    if (e.state1) {
        *state = temporary(e) ? 0 : SQLB_POOL_RESTORE_PENDING;
        return 0;
    }
    // A table-space restore (type 4) never ends here: its entries always wait for a roll-forward.
    // In other restores that holds only for an entry that is not temporary, has state2 clear and
    // belongs to a run with found set.
    if (agent->restore.restoreType != 4 && (!r.found || temporary(e) || e.state2)) {
        *state = 0;
        return 0;
    }
    *state = SQLB_POOL_ROLLFORWARD_PENDING;
    SQLP_LSN at{};
    // The log position comes from the first source that applies: the chain entry once it has a
    // full backup id, the list entry's own values, or the image's log control. The middle source
    // has no marker words, so they stay -1.
    int32_t v[3] = {-1, -1, -1};
    const auto* chain = static_cast<const SQLUD_BRI_ENTRY*>(e.chainEntry);
    if (r.found && !e.state2 && chain && chain->fullBackupId) {
        const uint64_t low = chain->imageLsnLow, high = chain->imageLsnHigh;
        // Joins the two parts into 48 bits and stores them highest byte first: high 0x0001 and low
        // 0x23456789 give 00 01 23 45 67 89.
        for (int i = 0; i < 6; ++i) at.bytes[i] = uint8_t(((high << 32 | low) >> (8 * (5 - i))) & 0xFF);
        for (int i = 0; i < 3; ++i) v[i] = int32_t(chain->agentValues[i]);
    } else if (r.found && !e.state2) {
        // The unsigned casts stop a negative value from spreading its sign bits into the upper
        // part.
        const uint64_t low = uint32_t(e.value3), high = uint16_t(e.value4);
        for (int i = 0; i < 6; ++i) at.bytes[i] = uint8_t(((high << 32 | low) >> (8 * (5 - i))) & 0xFF);
    } else {
        sqludImageLogPosition(agent, at.bytes);
        markerWords(agent, v);
    }
    return engine(bm, 60, sqlbSetPoolsLogAtBkp(r.storage, uint16_t(e.poolId), &at, v[0], v[1], v[2]));
}

int32_t applyStates(SQLU_BUFMAN_CB* bm, bool* applied) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    std::vector<SQLB_STATE_ENTRY> items;
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        // An entry that was not restored still gets a state when state1 or state2 is set;
        // otherwise it is left alone.
        if (e.notRestored && !e.state1 && !e.state2) continue;
        uint32_t state = 0;
        if (const int32_t rc = stateOf(bm, e, &state)) return rc;
        SQLB_STATE_ENTRY item{};
        item.poolId = uint16_t(e.poolId);
        item.clearStates = kStateClear;
        item.setStates = state;
        item.operation = SQLB_STATE_FORCE;
        items.push_back(item);
    }
    // For a table-space restore the open files are closed before the states change, and a failure
    // to close them does not stop the change.
    const bool tablespace = agent->restore.restoreType == 4;
    if (tablespace && agent->engineAgent) (void)sqlbCloseAllFiles(agent->engineAgent);
    if (!items.empty())
        if (const int32_t rc = engine(bm, 70, sqlbTestSetDatapoolState(r.storage, items.data(), uint32_t(items.size()))))
            return rc;
    *applied = true;
    if (tablespace)
        if (const int32_t rc = engine(bm, 80, sqlbUnsetPoolSkipContainerFlag(r.storage))) return rc;
    // While r.creating is set no times are recorded, here or in restoreEnd.
    if (!r.creating) return sqludSetPoolBackupTimes(bm);
    return 0;
}

}  // namespace

void sqludImageLogPosition(const SQLU_BAGT_CB* agent, uint8_t out[6]) {
    // The control carries one position; were there two, the smaller by
    // their bytes would be taken.
    std::memcpy(out, agent->rst.imageLogHeader + kPositionAt, 6);
}

int32_t sqludSetBackupIds(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const bool incremental = (agent->restore.incrementalBits & 0x10) != 0;
    SQLP_LSN position{}, image{};
    // The image's position is needed only outside r.creating, where each table space supplies its
    // own recovery position instead.
    if (!r.creating) {
        sqludImageLogPosition(agent, image.bytes);
        (void)sqlpdlsn(&position, &image, 0);
    }
    const uint32_t time = imageTime(agent);
    int32_t last = 0;
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        if (e.notRestored || temporary(e)) continue;
        const uint16_t pool = uint16_t(e.poolId);
        if (r.creating) {
            SQLP_LSN now{};
            (void)sqlbGetPoolRecoveryLSN(r.storage, pool, &now);
            if (!incremental && e.state2) {
                last = sqlbSetFullBackupID(r.storage, pool, &now, time);
                // The id is also kept in the chain entry, because stateOf trusts that entry's log
                // position only when the id is not zero.
                if (auto* chain = static_cast<SQLUD_BRI_ENTRY*>(e.chainEntry)) chain->fullBackupId = time;
            }
            last = sqlbSetLastBackupID(r.storage, pool, &now, 0);
            continue;
        }
        // An incremental image moves only the last backup id. A full image sets the full id and
        // then the last one, both with the same position and time.
        last = incremental ? sqlbSetLastBackupID(r.storage, pool, &position, time)
                           : sqlbSetFullBackupID(r.storage, pool, &position, time);
        if (last == 0 && !incremental) last = sqlbSetLastBackupID(r.storage, pool, &position, time);
        if (last) break;
    }
    return engine(bm, 10, last);
}

int32_t sqludSetPoolBackupTimes(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const uint32_t time = imageTime(agent);
    const uint32_t mode = imageOnline(agent) ? 0x10000 : 4096;
    // With found set, the image's data first goes into the entries in memory, and the table spaces
    // get their times only once the chain is complete.
    if (r.found) {
        uint8_t at[6];
        sqludImageLogPosition(agent, at);
        // The reverse of the packing in stateOf: 00 01 23 45 67 89 gives low 0x23456789 and high
        // 0x0001.
        const uint32_t low = uint32_t(at[2]) << 24 | uint32_t(at[3]) << 16 | uint32_t(at[4]) << 8 | at[5];
        const uint16_t high = uint16_t(at[0] << 8 | at[1]);
        int32_t words[3];
        markerWords(agent, words);
        const uint32_t values[3] = {uint32_t(words[0]), uint32_t(words[1]), uint32_t(words[2])};
        sqludUpdateBriEntries(agent, time, imageOnline(agent) ? 1 : 0, low, high, values);
        if (!r.complete) return 0;
        // Each entry carries its own backup time, since the table spaces of one chain may come
        // from different images.
        for (uint32_t i = 0; i < r.briCount; ++i)
            if (const int32_t rc = engine(bm, 20, sqlbSetPoolBackupTimes(r.storage, r.briEntries[i].poolId,
                                                                          r.briEntries[i].backupTime, mode)))
                return rc;
        return 0;
    }
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        if (e.notRestored) continue;
        if (const int32_t rc = engine(bm, 30, sqlbSetPoolBackupTimes(r.storage, uint16_t(e.poolId), time, mode)))
            return rc;
    }
    return 0;
}

namespace {

int32_t restoreEnd(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const int32_t type = agent->restore.restoreType;
    int32_t code = 0;
    bool applied = false;
    if (type != 5) {
        // The start marker is checked before anything is recorded, so an image that does not match
        // leaves the table spaces' records unchanged.
        if (type == 4 && !r.creating &&
            sqlpValidateBackupCid(agent->dbPath, imageOnline(agent) ? 0 : 1, r.imageLogHeader + kMarkerAt) != 0)
            return sqluSetErr(kFn, 40, 41, &bm->errorRecord, SQLUD_SQLCODE_START_MARKER);
        // The ids must be stored first: the chain check that follows reads them back through
        // backupIds.
        if ((code = sqludSetBackupIds(bm)) != 0) return code;
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(agent->mediaHeader, f);
        (void)sqludChainComplete(agent, f.timestamp, backupIds, r.storage);
        // An unfinished chain gets no states yet, only the backup times, since further images are
        // still to come.
        if ((r.creating || r.found) && !r.complete) {
            if (!r.creating) code = sqludSetPoolBackupTimes(bm);
        } else {
            code = applyStates(bm, &applied);
        }
    }
    // The last condition matches the branch that calls applyStates, so this runs only when that
    // call failed before its states were set. The restore-in-progress state is then taken off, and
    // the first error is kept.
    if (!applied && type == 4 && ((!r.creating && !r.found) || r.complete)) {
        const int32_t off = sqludSetRestoreInProgress(bm, 0);
        if (code == 0) code = off;
    }
    return code;
}

}  // namespace

int32_t sqludRestoreEnd(SQLU_BUFMAN_CB* bm) {
    // A load copy's restore records nothing at its end; the thread ends.
    if (bm->rst.operation == 3) {
        bm->rst.state = 6;
        return 0;
    }
    // The table spaces' identities, times and states go into the pool
    // table with one write, made before the image counts as ended.
    SQLB_GLOBALS* storage = bm->agent->rst.storage;
    // When grouping cannot be started, the changes are still made, only not as one write, and no
    // matching end call follows.
    const bool together = kvtStorageBeginPoolChanges(storage) == 0;
    // An error here does not return at once, because a group that was begun must still be ended.
    int32_t code = restoreEnd(bm);
    if (together)
        if (const int rc = kvtStorageEndPoolChanges(storage); rc && code == 0) code = engine(bm, 90, rc);
    // State 6 is set only after the grouped write has succeeded too, so a failed write does not
    // count as an ended image.
    if (code == 0) bm->rst.state = 6;
    return code;
}
