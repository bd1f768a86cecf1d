// The backup agent's initialisation (sqlubInitAgentCB): the media list,
// the instance and the database as the directories name them, the media
// header template of the image, its time stamp, and the checks that the
// database may be backed up the way the request asks (no restore left
// half done, a split mirror only as a standby, a recoverable database for
// online and table-space backups, a consistent one offline, modification
// tracking for an incremental backup). The first failure ends it.
#include <cstdio>
#include <cstring>
#include <string>

#include "commonroutines.h"
#include "imageformat.h"
#include "kvtimage.h"
#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlnls.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
// Configuration tokens.
constexpr uint32_t kDbmRelease = 101, kDbmBackupBuffer = 18;
constexpr uint32_t kDbStatusFlags = 104, kDbLogValue = 1002, kDbTrackMod = 703;
// Database status flags (token 104).
constexpr uint16_t kBackupPending = 0x4, kSplitMirror = 0x8;
// Media header image flags.
constexpr uint8_t kImageOnline = 0x01, kImageStandby = 0x10;
// Directory results that mean "no such database".
constexpr int32_t kDirectoryEmpty = 1057;
constexpr uint32_t kRestoreIncomplete = 2;  // the ".BRG" flag of a restore left half done
constexpr uint32_t kAdminIncrementalOff = 8001;
constexpr const char* kActiveText = "A transaction is still active.  Please retry the backup again";

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = 2;
    return code;
}

// Copies at most `size` characters of a text field, cut at its first blank.
void cutAtBlank(char* out, const char* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] && field[n] != ' ') ++n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

bool notFound(int32_t code) {
    return code == kDirectoryEmpty || code == SQLE_RC_DB_DIR_MISSING || code == SQLE_RC_ALIAS_NOT_FOUND;
}

int32_t directoryFailure(SQLU_BAGT_CB* cb, int32_t code, bool local, uint32_t probe) {
    // Under the database's own path only a missing entry means "not there".
    const bool missing = local ? code == SQLE_RC_ALIAS_NOT_FOUND : notFound(code);
    if (missing) return fail(cb, sqluSetErr(kFn, probe, probe, &cb->errorRecord, SQLUB_DB_NOT_FOUND));
    return fail(cb, sqluSetErrInt(kFn, probe, probe, &cb->errorRecord, SQLUB_DIRECTORY_FAILED, code));
}

int32_t systemError(SQLU_BAGT_CB* cb, uint32_t probe, int32_t code) {
    return fail(cb, sqluSetErrInt(kFn, probe, probe, &cb->errorRecord, SQLUB_SYSTEM_ERROR, code));
}

// Step 2: the instance name, at most 8 characters, cut at a blank.
int32_t instanceName(SQLU_BAGT_CB* cb, sqluMediaHeaderFields& f) {
    char name[SQLO_INSTANCE_NAME_SIZE + 8] = {};
    if (int rc = sqlogins(name)) return systemError(cb, 20, rc);
    if (std::strlen(name) > 8) return systemError(cb, 21, 0);
    cutAtBlank(f.instance, name, 8);
    std::memcpy(cb->identity.instance, f.instance, sizeof f.instance);
    return 0;
}

// Step 3: the instance's release level, and the default buffer size.
int32_t instanceConfiguration(SQLU_BAGT_CB* cb, sqluMediaHeaderFields& f) {
    uint16_t level = 0;
    if (int rc = sqlfGetDbmCfg(kDbmRelease, &level, sizeof level)) return systemError(cb, 30, rc);
    // The configured release names the product's release (1010 by
    // default); its format bits are no image level a reader knows, and an
    // image that carried them could not be read back. Such a release
    // writes this engine's own format level in place of its format bits.
    if (!kvtImageLevelOf(level) || (level & KVT_IMG_LEVEL_MASK) > KVT_IMG_ENGINE_LEVEL)
        level = uint16_t((level & ~KVT_IMG_LEVEL_MASK) | KVT_IMG_ENGINE_LEVEL);
    f.level = level;
    if (cb->request.bufferPages == 0) {
        int32_t pages = 0;
        if (int rc = sqlfGetDbmCfg(kDbmBackupBuffer, &pages, sizeof pages)) return systemError(cb, 31, rc);
        cb->request.bufferPages = uint32_t(pages > 0 ? pages : 0);
    }
    return 0;
}

// Step 4: the alias in the system directory, then the database in the
// local directory of its path; the database's folder.
int32_t directories(SQLU_BAGT_CB* cb, sqluMediaHeaderFields& f) {
    sqledinfo system{};
    sqledinfo* into = &system;
    uint16_t handle = 0;
    if (int32_t code = sqludGetSysDbEntry(nullptr, &handle, cb->request.dbAlias, &into))
        return directoryFailure(cb, code, false, 40);
    cutAtBlank(cb->dbName, system.dbname, 8);
    std::memcpy(f.database, cb->dbName, sizeof f.database);
    std::memcpy(f.systemText, system.comment, sizeof f.systemText);
    f.systemCodepage = system.com_codepage;
    f.dirByte = uint8_t(system.type);
    f.catalogNode = system.cat_nodenum < 0 ? 0 : system.cat_nodenum;
    cb->identity.catalogNode = f.catalogNode;
    cutAtBlank(f.aliasName, cb->request.name, 8);

    char localPath[SQLO_PATH_SIZE] = {};
    sqludLocalDirectoryPath(system, localPath, sizeof localPath);
    sqledinfo local{};
    into = &local;
    if (int32_t code = sqludGetSysDbEntry(localPath, &handle, cb->dbName, &into))
        return directoryFailure(cb, code, true, 41);
    std::memcpy(f.localText, local.comment, sizeof f.localText);
    f.localCodepage = local.com_codepage;

    // The folder of the database the agent has open; off a database agent,
    // the one the local entry names on this node.
    const sqle_dbcb* db = cb->engineAgent ? cb->engineAgent->database : nullptr;
    if (db && db->path[0]) {
        const size_t n = strnlen(db->path, sizeof db->path);
        std::snprintf(cb->dbPath, sizeof cb->dbPath, "%s%s", db->path, n && db->path[n - 1] == '/' ? "" : "/");
    } else {
        char instance[SQLO_PATH_SIZE] = {}, internal[9] = {};
        int node = 0;
        (void)sqloGetEnvNodeNum(&node);
        cutAtBlank(internal, local.intname, 8);
        if (int rc = sqloInstancePath(SQLO_THIS_INSTANCE, instance)) return systemError(cb, 42, rc);
        const std::string path = std::string(instance) + "/NODE" + std::to_string(10000 + node).substr(1) + "/" +
                                 internal + "/";
        if (path.size() >= sizeof cb->dbPath) return systemError(cb, 43, SQLO_AREA_TOO_SMALL);
        std::memcpy(cb->dbPath, path.c_str(), path.size() + 1);
    }
    // The code set of the database's code page, mapped once.
    uint32_t codepage = 0;
    if (sqluGetDBCodepage(cb->engineAgent ? cb->engineAgent->database : nullptr, cb->dbName, &codepage) == 0 &&
        f.codeset[0] == 0)
        (void)sqlnlsmapcodeset(codepage, f.codeset, sizeof f.codeset);
    return 0;
}

// Step 6: a database whose restore is still incomplete is not backed up.
int32_t restoreInProgress(SQLU_BAGT_CB* cb) {
    uint32_t flag = 0;
    if (int rc = sqlubrfg(nullptr, cb->dbPath, &flag))
        return fail(cb, sqluSetErrInt(kFn, 60, 60, &cb->errorRecord, SQLUB_STATE_FILE_FAILED, rc));
    if (flag & kRestoreIncomplete)
        return fail(cb, sqluSetErr(kFn, 61, 61, &cb->errorRecord, SQLUB_RESTORE_INCOMPLETE));
    return 0;
}

// Step 7: the database's configuration.
int32_t databaseConfiguration(SQLU_BAGT_CB* cb, sqluMediaHeaderFields& f) {
    uint16_t flags = 0, tracking = 0;
    int32_t logValue = 0;
    int rc = sqlfGetDbCfg(cb->dbName, kDbStatusFlags, &flags, sizeof flags);
    if (rc == 0) rc = sqlfGetDbCfg(cb->dbName, kDbLogValue, &logValue, sizeof logValue);
    if (rc == 0) rc = sqlfGetDbCfg(cb->dbName, kDbTrackMod, &tracking, sizeof tracking);
    if (rc) return systemError(cb, 70, rc);
    cb->dbStatusFlags = flags;
    cb->dbLogValue = logValue;
    cb->trackModifications = tracking ? 1 : 0;
    f.dbFlags = flags;
    f.dbConfig = uint32_t(logValue);
    return 0;
}

// Steps 8 to 12: what the database must be for this kind of backup.
int32_t databaseChecks(SQLU_BAGT_CB* cb, sqluMediaHeaderFields& f) {
    sqle_agent_privatecb* agent = cb->engineAgent;
    const SQLU_BAPP_CB& r = cb->request;
    if (cb->dbStatusFlags & kSplitMirror) {
        if (!sqlpSplitImageStandby(agent)) return fail(cb, sqluSetErr(kFn, 80, 80, &cb->errorRecord, SQLUB_SPLIT_NOT_STANDBY));
        cb->splitMirror = 1;
        f.imageFlags |= kImageStandby;
    }
    if (!cb->logHeader) {
        if (int rc = sqlogmblk(nullptr, SQLP_LOG_CONTROL_SIZE, 0, &cb->logHeader))
            return fail(cb, sqluSetErrInt(kFn, 90, 90, &cb->errorRecord, SQLUB_NO_MEMORY, rc));
    }
    if (int rc = sqlpblfh(agent, r.online == 1 ? SQLP_LFH_LOGRETAIN : 0, cb->logHeader)) return systemError(cb, 91, rc);
    if (r.online == 1 || r.backupType == 3) {
        if (!sqlpIsRfwRecoverable(agent) || (cb->dbStatusFlags & kBackupPending)) {
            const int32_t code = r.backupType == 3 ? SQLUB_TBSP_NOT_RECOVERABLE : SQLUB_ONLINE_NOT_RECOVERABLE;
            return fail(cb, sqluSetErr(kFn, 100, 100, &cb->errorRecord, code));
        }
    } else {
        // The log control's flags word leads it; bit 0: closed consistent.
        uint32_t logFlags = 0;
        std::memcpy(&logFlags, cb->logHeader, sizeof logFlags);
        if (!(logFlags & SQLP_LFH_CONSISTENT) && !cb->splitMirror) {
            sqlt_logerr_str(SQLU_COMPONENT, kFn, 110, kActiveText, nullptr, 0, SQLT_LEVEL_ERROR);
            return fail(cb, sqluSetErr(kFn, 110, 110, &cb->errorRecord, SQLUB_DB_IN_USE));
        }
    }
    if (r.incremental != 0 && !cb->trackModifications) {
        (void)sqlt_logadmin(SQLU_COMPONENT, kFn, int(kAdminIncrementalOff), cb->dbName, SQLT_LEVEL_ERROR);
        return fail(cb, sqluSetErrName(kFn, 120, 120, &cb->errorRecord, SQLUB_INCREMENTAL_REFUSED, "1"));
    }
    return 0;
}

}  // namespace

int32_t sqlubInitAgentCB(SQLU_BAGT_CB* cb, int32_t* status, char* timestamp, uint32_t* sizeMB) {
    cb->statusOut = status;
    cb->timestampOut = timestamp;
    cb->sizeOut = sizeMB;
    if (int32_t rc = sqlubCheckMediaList(cb)) return rc;

    const SQLU_BAPP_CB& r = cb->request;
    sqluMediaHeaderFields f;
    cutAtBlank(f.alias, r.dbAlias, 8);
    std::memcpy(cb->identity.alias, f.alias, sizeof f.alias);
    cb->identity.backupType = int32_t(r.backupType);
    if (int32_t rc = instanceName(cb, f)) return rc;
    f.imageFlags = r.online == 1 ? kImageOnline : 0;
    f.incremental = uint8_t(r.incremental & 0xFF);
    f.compressed = r.compress ? 1 : 0;
    f.imageKind = uint8_t(r.backupType);
    f.wholeDatabase = r.backupType == 0 ? 1 : 0;
    f.sessions = cb->sessions;
    int node = 0;
    (void)sqloGetEnvNodeNum(&node);
    f.node = int16_t(node);
    cb->identity.node = f.node;

    if (int32_t rc = instanceConfiguration(cb, f)) return rc;
    f.transferSize = r.bufferPages * 4096;
    if (int32_t rc = directories(cb, f)) return rc;
    sqluv_gen_timestamp(f.timestamp, nullptr, &f.backupTime);
    std::memcpy(cb->backupTimestamp, f.timestamp, sizeof cb->backupTimestamp);
    std::memcpy(cb->identity.timestamp, f.timestamp, sizeof cb->identity.timestamp);
    if (int32_t rc = restoreInProgress(cb)) return rc;
    if (int32_t rc = databaseConfiguration(cb, f)) return rc;
    if (int32_t rc = databaseChecks(cb, f)) return rc;

    sqluPutMediaHeader(f, cb->mediaHeader);
    cb->recordUnit = 512;
    cb->bufferUnit = 1;
    if (cb->timestampOut) std::memcpy(cb->timestampOut, cb->backupTimestamp, sizeof cb->backupTimestamp);
    std::memcpy(cb->eyecatcher, "SQLUBAGT", 8);
    cb->parmsSet = 1;
    return 0;
}
