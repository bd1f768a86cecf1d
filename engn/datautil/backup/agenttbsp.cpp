// The backup agent's table spaces: the entries built from the database's
// pools (all of them, or the ones the request names), each checked, locked
// and marked BACKUP_IN_PROGRESS, then ordered largest first for the buffer
// manipulators. BACKUP_IN_PROGRESS is what keeps two backups of one table
// space apart.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "sqlz.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
constexpr uint32_t kMaxPools = 4096;
constexpr uint32_t kTemporaryFlags = 0x50;
constexpr uint32_t kRebalancerRunning = 1;
constexpr uint32_t kRebalancerPause = 2;
constexpr int32_t kLockOption = 3;
constexpr const char* kReasonInUse = "6";
constexpr const char* kReasonLocked = "2";
constexpr const char* kReasonRebalancer = "4";
constexpr int32_t kAccessNotAllowed = -290;
constexpr uint32_t kAdminNoFullBackup = 8005;
constexpr const char* kSplitSmsText =
    "Backing up of a split mirrored database containing SMS Tablespaces is unsupported";
constexpr const char* kInProgressText =
    "The BACKUP_IN_PROGRESS state is already on for this tablespace.\nThis tablespace is already in the midst of being "
    "backed up and\ncannot have a concurrent backup on it.\n";

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = 2;
    return code;
}

SQLB_GLOBALS* globalsOf(SQLU_BAGT_CB* cb) { return cb->engineAgent->database->globals; }

// The page store's temporary pools: the data manager's own and the
// catalog's system temporary table space. Their definition carries no
// content flags, so they are known by name.
bool temporaryPool(const SQLB_POOL_INFO& p) {
    return std::strcmp(p.name, "TEMPSPACE") == 0 || std::strcmp(p.name, "TEMPSPACE1") == 0;
}

// A searched name matches with its trailing blanks dropped (an all-blank
// name counts as one blank).
bool sameName(const char* pool, const char* searched) {
    size_t n = strnlen(searched, 19);
    while (n > 1 && searched[n - 1] == ' ') --n;
    return std::strlen(pool) == n && std::memcmp(pool, searched, n) == 0;
}

void fillEntry(SQLU_TBSP_ENTRY& e, const SQLB_POOL_INFO& p) {
    std::memcpy(e.name, p.name, sizeof e.name);
    e.name[sizeof e.name - 1] = 0;
    e.poolId = p.poolId;
    e.poolClass = p.kind & 3;
    e.contentFlags = temporaryPool(p) ? kTemporaryFlags : 0;
    e.pages = std::max(p.totalPages, p.usedPages);
    e.pageSize = p.pageSize;
    e.extentSize = p.extentSize;
}

SQLP_LOCK_REQUEST poolLock(uint16_t poolId) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = poolId;
    r.kind = SQLP_KIND_POOL;
    r.mode = SQLP_MODE_SIX;
    r.duration = SQLP_DURATION_HELD;
    r.attributes = SQLP_ATTR_HOLD;
    r.timeout = SQLP_WAIT_NONE;  // another backup's lock is a refusal, never a wait
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

bool inBackup(SQLU_BAGT_CB* cb, uint16_t poolId) {
    uint32_t state = 0;
    return sqlbGetPoolState(globalsOf(cb), poolId, &state) == 0 && (state & SQLB_POOL_BACKUP_IN_PROGRESS) != 0;
}

int32_t inUse(SQLU_BAGT_CB* cb, const SQLU_TBSP_ENTRY& e, uint32_t probe) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, kInProgressText, nullptr, 0, SQLT_LEVEL_ERROR);
    return fail(cb, sqluSetErr2Text(kFn, probe, 0, &cb->errorRecord, SQLUB_TBSP_NOT_AVAILABLE,
                                    std::to_string(e.poolId).c_str(), kReasonInUse));
}

// The table space's lock; a refusal because another backup holds it is
// the same as its BACKUP_IN_PROGRESS state.
int32_t lockPool(SQLU_BAGT_CB* cb, SQLU_TBSP_ENTRY& e) {
    SQLP_LOCK_REQUEST r = poolLock(e.poolId);
    const int rc = sqldLockPool(cb->engineAgent, &r, kLockOption);
    if (rc == 0) return e.locked = 1, 0;
    const bool onlineDatabase = cb->request.online == 1 && cb->request.backupType == 0;
    if (onlineDatabase && rc == int(SQLB_POOL_NOT_FOUND)) return 0;
    sqlt_logerr_str(SQLU_COMPONENT, kFn, 40, "Cannot lock the table space", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    sqlca mapped;
    sqloinca(&mapped);
    sqlzRcToSqlca(rc, &mapped);
    if (mapped.sqlcode == kAccessNotAllowed || inBackup(cb, e.poolId)) return inUse(cb, e, 41);
    return fail(cb, sqluSetErr2Text(kFn, 42, 0, &cb->errorRecord, SQLUB_TBSP_NOT_AVAILABLE,
                                    std::to_string(e.poolId).c_str(), kReasonLocked));
}

// An incremental backup needs the table space's changes tracked since a
// full backup of it. Every pool of this page store tracks its page writes
// (SQLB_TRACK_PAGE_WRITTEN), so what can be missing is the full backup: a
// table space with no full backup recorded has no base to add to.
int32_t incrementalBase(SQLU_BAGT_CB* cb, const SQLU_TBSP_ENTRY& e) {
    if (cb->request.incremental == 0) return 0;
    SQLP_LSN position{};
    uint32_t time = 0;
    if (sqlbGetFullBackupID(globalsOf(cb), e.poolId, &position, &time) == 0 && time != 0) return 0;
    char tokens[64];
    std::snprintf(tokens, sizeof tokens, "%s%c%d%c%c", e.name, 0xFF, int(e.poolId), 0xFF, 0xFF);
    (void)sqlt_logadmin(SQLU_COMPONENT, kFn, int(kAdminNoFullBackup), tokens, SQLT_LEVEL_ERROR);
    return fail(cb, sqluSetErrName(kFn, 45, 45, &cb->errorRecord, SQLUB_INCREMENTAL_REFUSED, "2"));
}

int32_t pauseRebalancer(SQLU_BAGT_CB* cb, const SQLU_TBSP_ENTRY& e) {
    uint32_t state = 0;
    if (sqlbGetRebalancerState(globalsOf(cb), e.poolId, &state) != 0 || state != kRebalancerRunning) return 0;
    if (sqlbTriggerRebalancer(globalsOf(cb), e.poolId, kRebalancerPause) == 0) return 0;
    return fail(cb, sqluSetErr2Text(kFn, 50, 50, &cb->errorRecord, SQLUB_TBSP_NOT_AVAILABLE,
                                    std::to_string(e.poolId).c_str(), kReasonRebalancer));
}

int32_t markInProgress(SQLU_BAGT_CB* cb, SQLU_TBSP_ENTRY& e) {
    SQLB_STATE_ENTRY set[2] = {};
    set[0].poolId = e.poolId;
    set[0].setStates = SQLB_POOL_BACKUP_IN_PROGRESS;
    set[0].operation = SQLB_STATE_SET;
    set[1].poolId = SQLB_STATE_END_OF_LIST;
    const int rc = sqlbTestSetDatapoolState(globalsOf(cb), set, 2);
    if (rc == int(SQLB_STATE_CONFLICT) && inBackup(cb, e.poolId)) return inUse(cb, e, 60);
    if (rc != 0) return fail(cb, sqluSetErrZrc(kFn, 61, 61, &cb->errorRecord, rc));
    e.stateSet = 1;
    (void)sqlbAcquirePhantomQuiesce(globalsOf(cb), e.poolId);
    return 0;
}

// Step 4 for one table space that is not temporary.
int32_t prepareOne(SQLU_BAGT_CB* cb, SQLU_TBSP_ENTRY& e) {
    if (cb->splitMirror && e.poolClass == SQLB_POOL_SMS) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 25, kSplitSmsText, nullptr, 0, SQLT_LEVEL_ERROR);
        return fail(cb, sqluSetErr(kFn, 25, 25, &cb->errorRecord, SQLUB_SPLIT_MIRROR_SMS));
    }
    // One page and its object header must fit a transfer buffer.
    if (uint64_t(cb->request.bufferPages) * 4096 < uint64_t(e.pageSize) + KVT_IMG_SLOT)
        return fail(cb, sqluSetErr2ULong(kFn, 30, 30, &cb->errorRecord, SQLUB_BUFFER_TOO_SMALL, cb->request.bufferPages,
                                         e.pageSize));
    if (int32_t rc = lockPool(cb, e)) return rc;
    if (int32_t rc = incrementalBase(cb, e)) return rc;
    if (int32_t rc = pauseRebalancer(cb, e)) return rc;
    if (int32_t rc = markInProgress(cb, e)) return rc;
    SQLB_POOL_STATS stats{};
    if (sqlbGetPoolStats(globalsOf(cb), e.poolId, &stats) == 0) {
        e.sizeBytes = uint64_t(stats.usedPages) * e.pageSize;
        e.usedPages = stats.highWater;
    }
    cb->dataTotal += e.sizeBytes;
    e.toBackUp = 1;
    return 0;
}

int32_t notFound(SQLU_BAGT_CB* cb, const char* name) {
    char cut[19] = {};
    std::memcpy(cut, name, strnlen(name, 18));
    return fail(cb, sqluSetErrName(kFn, 20, 20, &cb->errorRecord, SQLUB_TBSP_NOT_FOUND, cut));
}

// A named table space: its name as the database spells it, then its pool.
int32_t findNamed(SQLU_BAGT_CB* cb, const char* given, const std::vector<SQLB_POOL_INFO>& pools,
                  const SQLB_POOL_INFO** found) {
    char name[20] = {};
    std::memcpy(name, given, strnlen(given, 19));
    if (sqleCompareIrelno(cb->releaseLevel, SQLUB_UPPER_CASE_LEVEL) >= 0) {
        // The database's code page, from its control block when it holds one.
        uint32_t codepage = 0;
        int rc = sqluGetDBCodepage(cb->engineAgent->database, cb->request.dbAlias, &codepage);
        if (rc == 0) rc = sqluUCaseStringWithDBCodep(name, 1, cb->request.dbAlias, &codepage);
        if (rc)
            return fail(cb, sqluSetErrInt(kFn, 21, 21, &cb->errorRecord, SQLUB_SYSTEM_ERROR, rc));
    }
    for (const SQLB_POOL_INFO& p : pools)
        if (sameName(p.name, name) && !temporaryPool(p)) return *found = &p, 0;
    return notFound(cb, name);
}

int32_t buildEntries(SQLU_BAGT_CB* cb, const std::vector<SQLB_POOL_INFO>& pools) {
    const bool named = cb->request.backupType == 3;
    const sqlu_tablespace_bkrst_list* list = cb->request.tablespaceList;
    const uint32_t n = named ? (list ? list->num_entry : 0) : uint32_t(pools.size());
    cb->tbsp = new (std::nothrow) SQLU_TBSP_ENTRY[n ? n : 1];
    if (!cb->tbsp) return fail(cb, sqluSetErr(kFn, 11, 11, &cb->errorRecord, SQLUB_NO_MEMORY));
    cb->tbspCount = n;
    for (uint32_t i = 0; i < n; ++i) {
        const SQLB_POOL_INFO* p = &pools[i];
        if (named)
            if (int32_t rc = findNamed(cb, list->tablespace[i].tablespace_entry, pools, &p)) return rc;
        fillEntry(cb->tbsp[i], *p);
    }
    return 0;
}

int32_t buildWorkList(SQLU_BAGT_CB* cb) {
    std::vector<SQLU_TBSP_ENTRY*> work;
    for (uint32_t i = 0; i < cb->tbspCount; ++i)
        if (cb->tbsp[i].contentFlags != kTemporaryFlags) work.push_back(&cb->tbsp[i]);
    std::stable_sort(work.begin(), work.end(),
                     [](const SQLU_TBSP_ENTRY* a, const SQLU_TBSP_ENTRY* b) { return a->sizeBytes > b->sizeBytes; });
    cb->workList.entries = new (std::nothrow) SQLU_TBSP_ENTRY*[work.size() + 1];
    if (!cb->workList.entries) return fail(cb, sqluSetErr(kFn, 70, 70, &cb->errorRecord, SQLUB_NO_MEMORY));
    std::copy(work.begin(), work.end(), cb->workList.entries);
    cb->workList.entries[work.size()] = nullptr;
    cb->workList.next = 0;
    cb->tablespaceList = &cb->workList;
    return 0;
}

}  // namespace

int32_t sqlubPrepareTablespaces(SQLU_BAGT_CB* cb) {
    std::vector<SQLB_POOL_INFO> pools(kMaxPools);
    uint32_t count = 0;
    if (int rc = sqlbQryPools(globalsOf(cb), pools.data(), kMaxPools, &count))
        return fail(cb, sqluSetErrInt(kFn, 10, 10, &cb->errorRecord, SQLUB_SYSTEM_ERROR, rc));
    pools.resize(std::min(count, kMaxPools));
    cb->tbspDefined = count;
    if (int32_t rc = buildEntries(cb, pools)) return rc;
    for (uint32_t i = 0; i < cb->tbspCount; ++i) {
        SQLU_TBSP_ENTRY& e = cb->tbsp[i];
        if (e.contentFlags == kTemporaryFlags) continue;  // a database backup leaves them out
        if (int32_t rc = prepareOne(cb, e)) return rc;
    }
    return buildWorkList(cb);
}

void sqlubReleaseTablespaces(SQLU_BAGT_CB* cb) {
    for (uint32_t i = 0; i < cb->tbspCount; ++i) {
        SQLU_TBSP_ENTRY& e = cb->tbsp[i];
        if (e.stateSet) {
            SQLB_STATE_ENTRY clear[2] = {};
            clear[0].poolId = e.poolId;
            clear[0].clearStates = SQLB_POOL_BACKUP_IN_PROGRESS;
            clear[0].operation = SQLB_STATE_CLEAR;
            clear[1].poolId = SQLB_STATE_END_OF_LIST;
            if (int rc = sqlbTestSetDatapoolState(globalsOf(cb), clear, 2))
                sqlt_logerr_str(SQLU_COMPONENT, kFn, 80, "Cannot clear BACKUP_IN_PROGRESS", &rc, sizeof rc,
                                SQLT_LEVEL_ERROR);
            e.stateSet = 0;
        }
        if (e.locked) {
            const SQLP_LOCK_REQUEST r = poolLock(e.poolId);
            (void)sqlplrl(cb->engineAgent, &r);
            e.locked = 0;
        }
    }
}
