// The end of a database restore: the restored configuration installed, the
// directory entry updated, the buffer manipulators waited for, the
// restored pools made durable, the image's log control installed and the
// log restarted.
#include "restoreend.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlnls.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kFnEnd = 2371, kFnCheck = 2372, kFnDir = 2373, kFnCodepage = 2374, kFnWait = 2375;
// Stands in as the sqlcode where a failed call left none in its sqlca, and is the code under which
// wrapped records inner results.
constexpr int32_t kInternal = -2038;
constexpr uint32_t kParam809 = 809;
constexpr uint32_t kSliceMs = 1000;

// Decodes the raw header on each call and returns a copy, so callers share no decoded state.
sqluMediaHeaderFields imageOf(const SQLU_BAGT_CB* agent) {
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    return f;
}

// Records -2038 with the inner result as its detail; mapped, below, hands the engine's return code
// to sqluSetErrZrc instead.
int32_t wrapped(SQLU_BAGT_CB* agent, uint32_t probe, int32_t result) {
    return sqluSetErrInt(kFnEnd, probe, probe + 1, &agent->errorRecord, kInternal, result);
}

// Step 1: parameter 809 set from the agent when it is 0.
int32_t setParameter809(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (r.cfg809Value == 0) return 0;
    uint32_t current = 0;
    if (const int rc = sqlfGetDbCfg(r.dbName, kParam809, &current, sizeof current)) return rc;
    // A value already in the configuration wins over the agent's.
    if (current != 0) return 0;
    return sqlfIntUpdateDbCfg(agent->dbPath, kParam809, &r.cfg809Value, sizeof r.cfg809Value);
}

int32_t installConfiguration(SQLU_BAGT_CB* agent, uint16_t level) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // Without a restored configuration the directory entry is not touched either, and no warning
    // is recorded.
    if (!r.restoredConfig) return 0;
    (void)level;
    if (const int rc = sqlf_encrypt(r.restoredConfig, r.restoredConfigSize)) return wrapped(agent, 10, rc);
    if (const int32_t rc = sqludUpdateDbDirEntry(agent)) return wrapped(agent, 20, rc);
    const int rc = sqlf_restore(agent->dbPath, r.restoredConfig, r.restoredConfigSize);
    // 1111 is accepted like 0 and lets the restore go on.
    if (rc != 0 && rc != 1111) return wrapped(agent, 30, rc);
    // Both bits are needed: 0x80 says sqludCheckTargetDb ran, 0x04 that the seeds match. 0x87
    // gives the warning, 0x83 does not. The function still returns 0, as a warning must not end
    // the restore.
    if ((r.restoreFlags & 0x84) == 0x84) {
        agent->errorRecord.warningAllowed = 1;
        (void)sqluSetErr(kFnEnd, 40, 0, &agent->errorRecord, SQLUD_WARNING_SAME_DATABASE);
    }
    return 0;
}

int32_t mapped(SQLU_BAGT_CB* agent, uint32_t probe, int rc) {
    return sqluSetErrZrc(kFnEnd, probe, probe + 1, &agent->errorRecord, rc);
}

// Steps 9 to 15 with the buffer pools quiesced.
int32_t installLog(SQLU_BAGT_CB* agent, const sqluMediaHeaderFields& image, const char* logPath) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    SQLB_GLOBALS* g = r.storage;
    // The restored pools are durable before the log control says the restore is done.
    for (uint32_t i = 0; i < r.poolCount; ++i)
        if (!r.pools[i].notRestored)
            if (const int rc = sqlbFlushPool(g, uint16_t(r.pools[i].poolId), 0)) return mapped(agent, 50, rc);
    // A database that takes no connection (a restore left it pending) has
    // no log open: there is none to end, and none to open again.
    const int ended = sqlpEndDPSbyRestore(agent->engineAgent);
    // The value is kept, since it decides at the end whether the log is restarted or just marked
    // closed.
    if (ended != 0 && ended != SQLP_LOG_NOT_OPEN) return mapped(agent, 60, ended);
    // Compares the release digit alone: level 0x950 gives 0x900 and is migrated, 0xA50 gives 0xA00
    // and is not. It comes before sqlprlfh, which installs the same header.
    if ((image.level & 0xF00) < 0xA00)
        if (const int rc = sqlpMigrate(4, r.logFileHeader, image.level, logPath)) return wrapped(agent, 70, rc);
    const bool online = image.imageFlags & 0x01;
    bool recoverable = agent->mirrorFlagsSet != 0;
    // Bit 0x4000 takes recoverability from an offline image; an online one keeps it and gets the
    // log warning below.
    if (!online && (r.logHeaderFlags & 0x4000)) recoverable = false;
    if (online && (r.logHeaderFlags & 0x4000))
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnEnd, 80,
                              "Detecting a restore of an online image taken with LOGRETAIN=CAPTURE.\nThis database is "
                              "potentially NOT rollforward recoverable.\n",
                              nullptr, 0, SQLT_LEVEL_WARNING);
    uint32_t checkFlags = 0;
    // With rollForward 0 and a recoverable database the flag is 1 and the skip-container flag is
    // cleared. With rollForward 1 and recoverable the flag is 0 and the skip flag stays. Not
    // recoverable gives 0 and cleared.
    if (!r.rollForward && recoverable) checkFlags |= 1;
    if (!r.rollForward || !recoverable)
        if (const int rc = sqlbUnsetPoolSkipContainerFlag(g)) return wrapped(agent, 90, rc);
    if (const int rc = sqlprlfh(agent->dbPath, logPath, r.logFileHeader, r.logFileHeaderFields, r.mirrorLogHeader,
                                r.logTarget[0] ? 1u : 0u, 0))
        return mapped(agent, 100, rc);
    uint32_t flags = 0;
    // Read back after the header was installed, so the tests below see the state now on disk.
    if (const int rc = sqlpglhu(agent->dbPath, SQLP_GLHU_READ, &flags)) return mapped(agent, 110, rc);
    // Bit 0 may be clear just for images with flag 0x01 or 0x10; for others the restore ends with
    // -2054 inside -2038.
    if (!(flags & 1) && !online && !(image.imageFlags & 0x10)) return wrapped(agent, 120, -2054);
    char area[SQLUD_PATH_SIZE] = {};
    // Mode 3 needs both 0x84 bits and one of 0x30: restoreFlags 0x87 with flags 0x11 gives 3, with
    // flags 0x01 it gives 4.
    const uint32_t mode = (r.restoreFlags & 0x84) == 0x84 && (flags & 0x30) ? 3 : 4;
    if (const int rc = sqlpgrml(logPath, "", 0, 0, area, mode, 0, "")) return mapped(agent, 130, rc);
    if (const int rc = sqlprchk(agent->dbPath, checkFlags, g)) return mapped(agent, 140, rc);
    // Off any agent the log is not opened, but the database waits for its
    // roll-forward as one restored on an agent does.
    if (const int rc = ended == 0 ? sqlpRestartDPSbyRestore(agent->engineAgent, checkFlags)
                                  : kvtLogEndRestoreClosed(agent->dbPath, g, checkFlags))
        return mapped(agent, 150, rc);
    return 0;
}

}  // namespace

// An online image needs it whatever was requested. For an offline one both values must be set:
// mirrorFlagsSet 1 with rollForward 0 gives false.
extern "C" KVT_EXPORT bool sqludIsRfwRequired(SQLU_BAGT_CB* agent) {
    const sqluMediaHeaderFields image = imageOf(agent);
    if (image.imageFlags & 0x01) return true;  // an online image
    return agent->mirrorFlagsSet != 0 && agent->rst.rollForward != 0;
}

int32_t sqludCheckTargetDb(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // A zero word means there is nothing to compare; it stays 0, so the 0x84 tests later fail too.
    if (r.restoreFlags == 0) return 0;
    const sqluMediaHeaderFields image = imageOf(agent);
    const char* given = agent->restore.targetDbName;  // the target name given in the request
    uint32_t flags = r.restoreFlags;
    if (std::strcmp(given, image.aliasName) == 0) flags |= 0x02;
    if (std::strcmp(r.dbName, image.database) == 0) flags |= 0x01;
    // The seeds: the target's (read at the start) and the one the image's
    // database had, which its media header carries.
    if (uint32_t(agent->dbLogValue) == image.dbConfig) flags |= 0x04;
    flags |= 0x80;
    // Kept for installConfiguration and installLog, which test 0x84 in it.
    r.restoreFlags = flags;
    struct Row {
        uint32_t flags;
        int32_t warning;
        int tokens;  // 0 none, 2 T S, 3 D I, 4 T S D I
    };
    // Same alias, other database name and other seed make 0x82: warning 2527 with the two database
    // names as tokens. A word with bits outside 0x87 matches no row, and the result is 0.
    static const Row kRows[] = {{0x80, 2529, 4}, {0x81, 2525, 2}, {0x82, 2527, 3}, {0x83, 2523, 0},
                                {0x84, 2528, 4}, {0x85, 2524, 2}, {0x86, 2526, 3}, {0x87, 2539, 0}};
    for (const Row& row : kRows) {
        if (row.flags != flags) continue;
        const char* t[4] = {given, image.aliasName, r.dbName, image.database};
        const char* const* from = row.tokens == 3 ? t + 2 : t;
        const int count = row.tokens == 4 ? 4 : row.tokens == 0 ? 0 : 2;
        SQLU_ERR_REC& record = agent->errorRecord;
        record.warningAllowed = agent->restore.restoreType == 0 && !r.found;
        // The tokens go in first, because sqluSetError is given just their count.
        for (int i = 0; i < count; ++i) sqluSetErrToken(i, from[i], &record);
        (void)sqluSetError(kFnCheck, count, row.warning, &record, 0, 10);
        return row.warning;
    }
    return 0;
}

// Fetches the entry and writes it back as it was, once for each of the two open modes; a failure
// in the first pass leaves the second undone.
int32_t sqludUpdateDbDirEntry(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const char* node = r.localDirPath;  // the local database directory the initialisation found
    for (const char mode : {SQLE_DIROPEN_UPDATE, SQLE_DIROPEN_SECOND}) {
        sqlca ca{};
        uint16_t count = 0, handle = 0;
        if (sqleUCckdb(r.dbName, node, &ca) != 0) return ca.sqlcode ? ca.sqlcode : kInternal;
        if (mode == SQLE_DIROPEN_UPDATE && sqlederd(node, SQLE_DIRREAD_SHARED, &count, &ca) != 0) return ca.sqlcode;
        if (sqledeop(node, mode, &handle, &ca) != 0) return ca.sqlcode;
        sqledinfo entry{};
        int rc = sqledhsh(handle, SQLE_DIRENTRY_FETCH, r.dbName, &entry, &ca);
        if (rc == 0) rc = sqledhsh(handle, SQLE_DIRENTRY_UPDATE, r.dbName, &entry, &ca);
        if (rc != 0) {
            // A separate sqlca, so that the cancelling close cannot overwrite the code of the
            // failure returned below.
            sqlca cancel{};
            (void)sqledecl(handle, SQLE_DIRCLOSE_CANCEL, &cancel);
            return ca.sqlcode ? ca.sqlcode : rc;
        }
        if (sqledecl(handle, SQLE_DIRCLOSE_NORMAL, &ca) != 0) return ca.sqlcode;
    }
    (void)kFnDir;
    return 0;
}

// The output is meaningful when 0 is returned; otherwise the error is logged and recorded here.
int32_t sqludImageCodepage(SQLU_BAGT_CB* agent, uint32_t* codepage) {
    const sqluMediaHeaderFields image = imageOf(agent);
    if (sqlnlsmapcp(image.codeset, codepage) == 0) return 0;
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFnCodepage, 10, "Unable to determine codepage from backup image\n", nullptr,
                          0, SQLT_LEVEL_ERROR);
    return sqluSetErr(kFnCodepage, 20, 30, &agent->errorRecord, SQLUD_SQLCODE_NO_CODEPAGE);
}

int32_t sqludWaitBufferManipulators(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // The slices are shared by all threads. With a limit of 10, a stuck first thread uses 10
    // waits, and each later stuck one gets a single wait more.
    uint32_t slices = 0, ended = 0;
    const uint32_t total = agent->bufManCount;
    // Without a list no wait happens, and the result is 0 just when the count is 0 as well.
    for (uint32_t i = 0; i < total && agent->eduList; ++i) {
        // 3 is where the buffer manipulators begin, after the agent and the two buffer queues.
        SQLU_EDU_SIGNALS& s = agent->eduList[3 + i].signals;
        for (;;) {
            const int rc = sqluEduWaitEnded(&s, int32_t(kSliceMs));
            if (rc == 0) {
                ++ended;
                break;
            }
            if (rc == SQLO_TIMED_OUT && ++slices < r.eduWaitSlices) continue;
            // Any other failure gives up this thread but still waits for the rest, so the count in
            // the message covers them all.
            if (rc != SQLO_TIMED_OUT)
                (void)sqlt_logerr_str(SQLU_COMPONENT, kFnWait, 10, "Waiting for a buffer manipulator failed", &rc,
                                      sizeof rc, SQLT_LEVEL_ERROR);
            break;
        }
    }
    if (ended == total) return 0;
    char text[80];
    std::snprintf(text, sizeof text, "Only %d of %d EDUs have terminated successfully", int(ended), int(total));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFnWait, 20, text, nullptr, 0, SQLT_LEVEL_ERROR);
    return sqluSetErrInt(kFnWait, 30, 40, &agent->errorRecord, kInternal, -1042);
}

// Parameter 809 is handled for every restore type; the rest is for type 0. A failure in a step
// skips those after it.
int32_t sqludsfp(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (const int rc = setParameter809(agent)) return rc;
    if (agent->restore.restoreType != 0) return 0;
    const sqluMediaHeaderFields image = imageOf(agent);
    if (const int32_t code = installConfiguration(agent, image.level)) return code;
    char logPath[SQLUD_PATH_SIZE + 4];
    // Adds no separator, so dbPath must end with one: "/db/" becomes "/db/log".
    std::snprintf(logPath, sizeof logPath, "%slog", agent->dbPath);
    // The writers must have ended before the sync and the quiesce, or pages written later would be
    // missed by both.
    if (const int32_t code = sqludWaitBufferManipulators(agent)) return code;
    if (const int rc = sqludSyncWritten(agent)) return mapped(agent, 155, rc);
    if (const int rc = sqlbQuiesceBPS(r.storage)) return mapped(agent, 160, rc);
    // Held in a variable so that the pools are unquiesced on success and on failure alike.
    const int32_t code = installLog(agent, image, logPath);
    (void)sqlbUnquiesceBPS(r.storage);
    return code;
}
