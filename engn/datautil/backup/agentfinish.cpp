// The end of a backup on the agent: the unit of work's end, the states a
// failed backup gives back, the removal of what a failed backup wrote, the
// finish of each table space of a backup that succeeded, and the completion
// of the database's state once the last medium has ended.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "imagenames.h"
#include "sqlomod.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubrun.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_END;
// These are the values sqlubFinishTablespace stores as a pool's tracking flags, the first after a
// full backup and the second after an incremental one.
constexpr uint32_t kFullDone = 0, kIncrementalDone = 128;
// sqlubFinishTablespace must find exactly one of these two, the one for its kind of backup, under
// SQLB_TRACK_MASK. Otherwise it leaves the flags as they are.
constexpr uint32_t kFullMarked = 0x100, kIncrementalMarked = 0x200;
constexpr uint32_t kTemporary = 0x50;
constexpr int kLevels = 5;  // <alias>.<type>, instance, NODEnnnn, CATNnnnn, yyyymmdd

// The control block's own database comes first, then the one the engine agent has open. The result
// is null when neither has globals, so callers test it before they touch a pool.
SQLB_GLOBALS* globalsOf(const SQLU_BAGT_CB* cb) {
    const auto* db = static_cast<const sqle_dbcb*>(cb->dbcb);
    if (db && db->globals) return db->globals;
    return cb->engineAgent && cb->engineAgent->database ? cb->engineAgent->database->globals : nullptr;
}

void logPool(uint32_t probe, const char* text, const SQLU_TBSP_ENTRY& e, int level) {
    char line[160];
    std::snprintf(line, sizeof line, "%s%.18s (%u)", text, e.name, unsigned(e.poolId));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, line, nullptr, 0, level);
}

// The image's folder levels below a session's target, each opened relative
// to the one above and never through a link. `fds` gets one descriptor per
// level reached (the target's first).
bool openLevels(const std::string& target, const std::vector<std::string>& names, std::vector<int>& fds) {
    int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    fds.push_back(fd);
    for (const std::string& n : names) {
        // Each level is opened from the descriptor above it, so a folder renamed or replaced by a
        // link in the meantime cannot lead elsewhere. On failure the descriptors gathered so far
        // stay in `fds`, and closing them is the caller's task.
        fd = ::openat(fds.back(), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        fds.push_back(fd);
    }
    return true;
}

// A file of this backup in its day folder: "hhmmss." and three digits.
bool ownFile(const char* name, const std::string& prefix) {
    // For the stamp 20240131093005 the prefix is "093005.", so "093005.001" matches, while
    // "093005.0010" and "093005.abc" do not. The length is tested before the three digits are
    // read.
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    const char* rest = name + prefix.size();
    return std::strlen(rest) == 3 && std::isdigit(uint8_t(rest[0])) && std::isdigit(uint8_t(rest[1])) &&
           std::isdigit(uint8_t(rest[2]));
}

// Rebuilds the folder path below the target from the image's identity, deletes this backup's files
// in the day folder, then removes the folders that became empty. A path that cannot be built, or a
// folder that is not there, counts as nothing to remove and gives 0.
int32_t removeLocal(SQLU_BAGT_CB* cb, const std::string& target) {
    const sqluImageIdentity& id = cb->identity;
    char path[1024];
    if (sqluBuildImagePath("", id.alias, id.backupType, id.instance, id.node, id.catalogNode, id.timestamp, 0, 4,
                           path, sizeof path) != 0)
        return 0;
    // The levels' names, literally as the writer made them.
    std::vector<std::string> names;
    // Splits the path at its slashes. Leading and doubled slashes yield no name, and `p += n`
    // stops on the next slash, which the following round skips.
    for (const char* p = path; *p;) {
        while (*p == '/') ++p;
        const char* end = std::strchr(p, '/');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n) names.emplace_back(p, n);
        p += n;
    }
    // Any other depth means the path is not laid out as expected here, so nothing is deleted.
    if (names.size() != kLevels) return 0;
    std::vector<int> fds;
    const bool all = openLevels(target, names, fds);
    int32_t first = 0;
    // Files are deleted only when all five levels were opened, since only then is the last
    // descriptor the day folder.
    if (all) {
        // The first eight characters of the stamp are the date, which the day folder already
        // carries; the next six are the time that starts the file names.
        const std::string prefix = std::string(id.timestamp + 8, 6) + ".";
        // closedir closes the descriptor its stream was made from, so the scan gets a duplicate
        // and the day folder's own descriptor stays open for the unlinkat calls.
        const int scan = ::dup(fds.back());
        if (DIR* dir = scan >= 0 ? ::fdopendir(scan) : nullptr) {
            // The names are collected first and deleted after the scan, because removing entries
            // during a readdir pass may change what it returns.
            std::vector<std::string> own;
            while (const dirent* d = ::readdir(dir))
                if (ownFile(d->d_name, prefix)) own.emplace_back(d->d_name);
            ::closedir(dir);
            // A file that cannot be deleted does not stop the others; the first failure sets the
            // result.
            for (const std::string& f : own)
                if (::unlinkat(fds.back(), f.c_str(), 0) != 0 && !first) first = SQLUB_SYSTEM_ERROR;
        }
    }
    // The empty levels, from the deepest reached towards the target.
    for (size_t level = fds.size() - 1; level >= 1; --level) {
        // AT_REMOVEDIR refuses a folder that still holds something, such as another backup's file.
        // That folder and those above it then stay, and this is not an error.
        if (::unlinkat(fds[level - 1], names[level - 1].c_str(), AT_REMOVEDIR) != 0) break;
    }
    for (int fd : fds) ::close(fd);
    return first;
}

// The image's time stamp (local yyyymmddhhmmss) as seconds since 1970.
uint32_t secondsOf(const char* stamp) {
    std::tm t{};
    // The field widths split the unbroken digits: 20240131093005 gives 2024, 1, 31, 9, 30 and 5. A
    // stamp that does not yield six numbers is replaced by the current time.
    if (std::sscanf(stamp, "%4d%2d%2d%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return uint32_t(std::time(nullptr));
    // struct tm counts years from 1900 and months from 0, so 2024 and 1 become 124 and 0.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    return seconds > 0 ? uint32_t(seconds) : uint32_t(std::time(nullptr));
}

// A vendor image: the library's own delete of this backup's objects, by
// the image's identity. A library that cannot be loaded or has no delete
// leaves them, without an error.
int32_t removeVendor(SQLU_BAGT_CB* cb) {
    // No session offset is added, so the name comes from the first media entry and one library is
    // asked on behalf of all sessions.
    const char* name = reinterpret_cast<const char*>(cb->mediaTable + SQLU_MEDIA_NAME_AT);
    char folder[SQLU_MEDIA_NAME_SIZE] = {};
    SQLO_MODULE module{};
    if (sqlumVendorLibraryPlace(cb->mediaType, name, folder, sizeof folder, module.name, sizeof module.name) != 0)
        return 0;
    if (sqloLoadModule(&module, folder, SQLO_MODULE_DEFAULT) != 0) return 0;
    sqluvdel_fn del = nullptr;
    int32_t result = 0;
    if (sqloResolveAddress(0, &module, "sqluvdel", reinterpret_cast<void**>(&del)) == 0 && del) {
        SQLU_VENDOR_INFO info{};
        const sqluImageIdentity& id = cb->identity;
        char alias[9] = {};
        // The alias is the request's name if it has one, else the image's alias, cut to eight
        // characters by the buffer.
        std::snprintf(alias, sizeof alias, "%s", cb->request.name[0] ? cb->request.name : id.alias);
        info.slot[SQLU_VSLOT_LEVEL].text = SQLU_VENDOR_LEVEL;
        info.slot[SQLU_VSLOT_ACTION].text = "W";
        info.slot[SQLU_VSLOT_INSTANCE].text = id.instance;
        info.slot[SQLU_VSLOT_DATABASE].text = cb->dbName;
        info.slot[SQLU_VSLOT_ALIAS].text = alias;
        info.slot[SQLU_VSLOT_TIMESTAMP].text = id.timestamp;
        // Going through uint16_t avoids sign extension: a node of -1 is passed as 65535 and not as
        // a word full of ones.
        info.slot[SQLU_VSLOT_NODE].number = uintptr_t(uint16_t(id.node));
        SQLU_VENDOR_INIT_IN in{};
        in.info = &info;
        in.options = reinterpret_cast<const char*>(cb->vendorOptions);
        SQLU_VENDOR_DEL_IN request{};
        SQLU_VENDOR_RETURN rc{};
        if (int r = sqlumCallSqluvdel(del, &in, &request, &rc)) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 30, "The vendor library did not delete the failed image", &r,
                                  sizeof r, SQLT_LEVEL_WARNING);
            result = SQLUB_SYSTEM_ERROR;
        }
    }
    (void)sqloUnloadModule(&module);
    return result;
}

}  // namespace

// Commits when the backup's code is zero or a warning, and rolls back when it is negative. A
// paused backup and a mere parameter check leave the unit of work untouched.
int32_t sqlubEndUnit(SQLU_BAGT_CB* cb) {
    sqle_agent_privatecb* agent = cb->engineAgent;
    if (!agent || cb->state == SQLUB_PAUSED || cb->firstAction == SQLUB_ACTION_PARM_CHECK) return 0;
    sqlca ca{};
    uint32_t out = 0;
    const bool failed = cb->errorRecord.ca.sqlcode < 0;
    const int rc = failed ? sqluv_rollback(agent, &out, &ca, 0) : sqluv_commit(agent, &out, &ca, 0);
    // A failed commit turns a good backup into a failed one. After a failed rollback the code that
    // caused it is kept, since it is already negative.
    if ((rc || ca.sqlcode < 0) && cb->errorRecord.ca.sqlcode >= 0) {
        (void)sqluSetErrInt(kFn, 10, 10, &cb->errorRecord, SQLUB_SYSTEM_ERROR, ca.sqlcode ? ca.sqlcode : rc);
        cb->state = SQLUB_FAILED;
    }
    return cb->errorRecord.ca.sqlcode < 0 ? cb->errorRecord.ca.sqlcode : 0;
}

void sqlubResetPoolStates(SQLU_BAGT_CB* cb) {
    SQLB_GLOBALS* globals = globalsOf(cb);
    if (!globals) return;
    for (uint32_t i = 0; i < cb->tbspCount; ++i) {
        SQLU_TBSP_ENTRY& e = cb->tbsp[i];
        // 0xFFFF marks an entry without a pool; the loops over the table spaces in this code pass
        // over it.
        if (e.poolId == 0xFFFF) continue;
        if (!e.stateSet) {
            logPool(20, "Pool has BACKUP_IN_PROGRESS state already OFF:\n", e, SQLT_LEVEL_INFO);
            continue;
        }
        // The call takes a list closed by an end marker, and the count of 2 includes that marker.
        SQLB_STATE_ENTRY clear[2] = {};
        clear[0].poolId = e.poolId;
        clear[0].clearStates = SQLB_POOL_BACKUP_IN_PROGRESS;
        clear[0].operation = SQLB_STATE_CLEAR;
        clear[1].poolId = SQLB_STATE_END_OF_LIST;
        if (sqlbTestSetDatapoolState(globals, clear, 2) != 0) {
            logPool(21, "Cannot turn BACKUP_IN_PROGRESS off for pool:\n", e, SQLT_LEVEL_ERROR);
            continue;
        }
        // The mark is dropped only after the state was really cleared, so a second call tries
        // again just the pools that failed.
        e.stateSet = 0;
        uint32_t state = 0;
        if (sqlbGetRebalancerState(globals, e.poolId, &state) == 0 && state == 2 &&
            sqlbTriggerRebalancer(globals, e.poolId, 8) != 0)
            logPool(22, "Cannot unpause rebalancer for pool:\n", e, SQLT_LEVEL_ERROR);
    }
}

// Without an instance, a time stamp or a media table no image can be identified, and nothing is
// removed. Media types A, O and X go to the vendor library, L and S to the file system, and other
// types are left alone.
int32_t sqlubDeletePartialImage(SQLU_BAGT_CB* cb) {
    if (!cb->identity.instance[0] || !cb->identity.timestamp[0] || !cb->mediaTable) return 0;
    const char type = cb->mediaType;
    if (type == 'A' || type == 'O' || type == 'X') return removeVendor(cb);
    if (type != 'L' && type != 'S') return 0;
    int32_t first = 0;
    const sqlu_media_list* media = cb->request.mediaList;
    const uint32_t sessions = media && media->sessions > 0 ? uint32_t(media->sessions) : 1;
    for (uint32_t s = 0; s < sessions; ++s) {
        const char* name =
            reinterpret_cast<const char*>(cb->mediaTable + uint64_t(s) * cb->mediaEntrySize + SQLU_MEDIA_NAME_AT);
        // The name may fill its field without a terminator, so its length is bounded by the field
        // size.
        const std::string target(name, strnlen(name, SQLU_MEDIA_NAME_SIZE));
        struct stat st {};
        // A target that is no existing directory is skipped. When two sessions share a target, the
        // second pass finds this backup's files already gone.
        if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (int32_t rc = removeLocal(cb, target); rc && !first) first = rc;
    }
    return first;
}

int32_t sqlubFinishTablespace(SQLU_BAGT_CB* cb, SQLU_TBSP_ENTRY* e) {
    SQLB_GLOBALS* globals = globalsOf(cb);
    if (!globals || e->poolId == 0xFFFF || (e->contentFlags & 0xF0) == kTemporary) return 0;
    // From here to the unlatch there is no return: each step runs only while `rc` is 0, so a
    // failure also reaches the unlatch.
    if (int rc = sqlbLatchPool(globals, e->poolId, SQLO_LATCH_EXCLUSIVE_LONG)) return rc;
    const bool incremental = cb->request.incremental != 0;
    SQLP_LSN position{};
    // The word holds the LSN's bytes most significant first, as the LSN does.
    for (int i = 0; i < 6; ++i) position.bytes[i] = uint8_t(e->logPosition >> (8 * (5 - i)));
    int rc = 0;
    const uint32_t stamp = secondsOf(cb->backupTimestamp);
    // A full backup records its position and time both as the last full and as the last backup; an
    // incremental one moves only the latter.
    if (!incremental) rc = sqlbSetFullBackupID(globals, e->poolId, &position, stamp);
    if (rc == 0) rc = sqlbSetLastBackupID(globals, e->poolId, &position, stamp);
    SQLB_POOL_INFO info{};
    if (rc == 0 && e->toBackUp && sqlbQryPool(globals, e->poolId, &info) == 0) {
        const uint32_t bits = info.flags & SQLB_TRACK_MASK;
        // No page of it was written since the backup's start marked it.
        if (!incremental && bits == kFullMarked) rc = sqlbSetTbspaceFlagsForBackup(globals, e->poolId, kFullDone);
        else if (incremental && bits == kIncrementalMarked)
            rc = sqlbSetTbspaceFlagsForBackup(globals, e->poolId, kIncrementalDone);
    }
    if (rc == 0) rc = sqlbWritePool(globals, e->poolId);
    (void)sqlbUnlatchPool(globals, e->poolId);
    return rc;
}

int32_t sqlubCompletion(SQLU_BAGT_CB* cb) {
    // Completed is set first, and every failure below changes it to failed before it returns.
    cb->state = SQLUB_COMPLETED;
    sqle_agent_privatecb* agent = cb->engineAgent;
    // An incremental backup does not lift the database's backup-pending state.
    if (cb->request.incremental == 0) {
        if (int rc = sqlpResetBackupPending(agent)) {
            cb->state = SQLUB_FAILED;
            return sqluSetErrZrc(kFn, 40, 40, &cb->errorRecord, rc);
        }
    }
    if (int rc = sqlebutm(agent, cb->backupTimestamp)) {
        cb->state = SQLUB_FAILED;
        return sqluSetErrInt(kFn, 41, 41, &cb->errorRecord, SQLUB_SYSTEM_ERROR, rc);
    }
    SQLB_GLOBALS* globals = globalsOf(cb);
    std::vector<SQLB_STATE_ENTRY> resets;
    // The pending pools are gathered first and reset in one call, so a pool that cannot be queried
    // ends the work before any is changed. With two of three pools pending the list has three
    // entries, the end marker included.
    for (uint32_t i = 0; globals && i < cb->tbspCount; ++i) {
        const SQLU_TBSP_ENTRY& e = cb->tbsp[i];
        if (e.poolId == 0xFFFF || (e.contentFlags & 0xF0) == kTemporary) continue;
        uint32_t state = 0;
        if (int rc = sqlbGetPoolState(globals, e.poolId, &state)) {
            logPool(42, "Unable to query for BACKUP_PENDING pool state for pool ID:\n", e, SQLT_LEVEL_ERROR);
            cb->state = SQLUB_FAILED;
            return sqluSetErrZrc(kFn, 42, 0, &cb->errorRecord, rc);
        }
        if (!(state & SQLB_POOL_BACKUP_PENDING)) continue;
        SQLB_STATE_ENTRY r{};
        r.poolId = e.poolId;
        r.clearStates = SQLB_POOL_BACKUP_PENDING;
        r.operation = SQLB_STATE_CLEAR;
        resets.push_back(r);
    }
    if (!resets.empty()) {
        SQLB_STATE_ENTRY end{};
        end.poolId = SQLB_STATE_END_OF_LIST;
        resets.push_back(end);
        if (int rc = sqlbTestSetDatapoolState(globals, resets.data(), uint32_t(resets.size()))) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 43, "Pool state information:\n", resets.data(),
                                  resets.size() * sizeof(SQLB_STATE_ENTRY), SQLT_LEVEL_ERROR);
            cb->state = SQLUB_FAILED;
            return sqluSetErrZrc(kFn, 43, 0, &cb->errorRecord, rc);
        }
    }
    return 0;
}
