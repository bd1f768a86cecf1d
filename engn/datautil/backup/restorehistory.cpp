// The history entries a restore writes at its end: the backup entries of
// the image it restored (found and completed where they exist, inserted
// from the first missing session where they do not), and one restore entry
// per media session. The image is the one the agent's identity and the
// accepted media header name; the sessions are the agent's session list.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imageformat.h"
#include "imagenames.h"
#include "kvtexport.h"
#include "restoreend.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqlubrun.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_HISTORY;
constexpr uint8_t kImageOnline = 0x01;
constexpr int32_t kRestoreTableSpaces = 4;

SQLUH_TEXT text(std::string& s) { return SQLUH_TEXT{s.data(), uint32_t(s.size() + 1), 0}; }

void logText(uint32_t probe, const char* text) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, SQLT_LEVEL_ERROR);
}

// What the image's media header tells.
struct Image {
    char timestamp[15] = {};
    char alias[9] = {};
    bool online = false;
    uint32_t mode = 0;      // incremental bits
    uint32_t sessions = 1;
    uint8_t kind = 0;       // backup type
};
Image imageOf(const SQLU_BAGT_CB* cb) {
    Image i;
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(cb->mediaHeader, f);
    std::memcpy(i.timestamp, cb->identity.timestamp[0] ? cb->identity.timestamp : f.timestamp, 14);
    std::memcpy(i.alias, cb->identity.alias[0] ? cb->identity.alias : f.alias, 8);
    i.online = (f.imageFlags & kImageOnline) != 0;
    i.mode = f.incremental;
    i.sessions = f.sessions ? f.sessions : 1;
    i.kind = f.imageKind;
    return i;
}

// The table spaces an entry of the image names: a backup agent's own list,
// else the restore's pool list (the image's table spaces; `restoredOnly`
// leaves out those this restore passed over). Without them the chain of a
// database whose history came from the image finds nothing to restore.
std::vector<std::string> spaceNames(const SQLU_BAGT_CB* cb, bool restoredOnly) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < cb->tbspCount; ++i) names.emplace_back(cb->tbsp[i].name);
    if (!names.empty()) return names;
    for (uint32_t i = 0; cb->rst.pools && i < cb->rst.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& p = cb->rst.pools[i];
        if (p.state1 || (restoredOnly && p.notRestored)) continue;
        names.emplace_back(p.name, strnlen(p.name, sizeof p.name));
    }
    return names;
}

const SQLU_SEQ_INFO* sessionsOf(const SQLU_BAGT_CB* cb) {
    return cb->run ? cb->run->sessions : static_cast<const SQLU_SEQ_INFO*>(cb->seqInfo);
}

// An entry read from the file, with room for its texts.
struct ReadEntry {
    char part[32] = {}, end[32] = {}, first[32] = {}, last[32] = {}, loc[256] = {}, id[32] = {}, q[140] = {},
         n[140] = {}, comment[256] = {}, cmd[8] = {};
    std::vector<SQLUH_TEXT> pools = std::vector<SQLUH_TEXT>(64);
    std::vector<std::vector<char>> names = std::vector<std::vector<char>>(64, std::vector<char>(20));
    SQLUH_ENTRY_DATA data{};
    SQLUH_ENTRY entry{};
    ReadEntry() {
        auto t = [](char* b, uint32_t size) { return SQLUH_TEXT{b, size, 0}; };
        data.objectPart = t(part, sizeof part);
        data.endTime = t(end, sizeof end);
        data.firstLog = t(first, sizeof first);
        data.lastLog = t(last, sizeof last);
        data.location = t(loc, sizeof loc);
        data.identifier = t(id, sizeof id);
        data.tableQualifier = t(q, sizeof q);
        data.tableName = t(n, sizeof n);
        data.comment = t(comment, sizeof comment);
        data.commandText = t(cmd, sizeof cmd);
        for (size_t i = 0; i < pools.size(); ++i) pools[i] = {names[i].data(), 20, 0};
        data.tablespaces = pools.data();
        data.tablespaceCapacity = uint32_t(pools.size());
        entry.data = &data;
    }
};

// A backup entry of the image: 'B', its time stamp, an active state.
bool matches(const SQLUH_ENTRY_DATA& d, const char* stamp) {
    return d.operation == 'B' && std::strncmp(d.objectPart.buffer, stamp, 14) == 0 &&
           (d.status == 'A' || d.status == 'I' || d.status == 'a' || d.status == 'i');
}

// The fields every inserted backup entry of the image shares.
struct Common {
    std::string comment, endTime, firstLog, lastLog;
    std::vector<std::string> names;
    std::vector<SQLUH_TEXT> pools;
    uint8_t lsn[6] = {};
    char operationType = 'F';
    bool logRange = false;
};

int32_t commonFields(SQLU_BAGT_CB* cb, const Image& image, Common& c) {
    sqluBuildHistoryComment(0, image.alias, image.online, image.mode, 0, c.comment, c.operationType);
    c.names = spaceNames(cb, false);
    for (std::string& n : c.names) c.pools.push_back(text(n));
    // A run that makes the incremental state file, or an image of type 5,
    // records no end time or log range.
    c.logRange = image.kind != 5 && !cb->rst.creating;
    if (!c.logRange) return 0;
    char first[16] = {}, last[16] = {}, now[15] = {}, gmt[15] = {};
    if (int rc = sqlp_get_log_filepath_for_lsn(cb->engineAgent, 0, first)) return rc;
    if (int rc = sqlp_get_log_filepath_for_lsn(cb->engineAgent, 1, last)) return rc;
    sqluv_gen_timestamp(now, gmt, nullptr);
    c.firstLog = first;
    c.lastLog = last;
    c.endTime = now;
    SQLP_LSN head{};
    (void)sqlpGetHeadLSN(cb->engineAgent, &head);
    std::memcpy(c.lsn, head.bytes, sizeof c.lsn);
    return 0;
}

// The session node of the image's sequence `s` (from 1), or null. The
// nodes come in the order the media were accepted, which with several
// sessions is not the order of their sequences: the location recorded for
// a sequence is that of the medium that held it.
const SQLU_SEQ_INFO* sessionNode(const SQLU_BAGT_CB* cb, uint32_t s) {
    for (const SQLU_SEQ_INFO* n = sessionsOf(cb); n; n = n->next)
        if (n->sequence == int32_t(s)) return n;
    return nullptr;
}

void locationOf(const SQLU_BAGT_CB* cb, const SQLU_SEQ_INFO* node, std::string& location, char& deviceType) {
    location = " ";
    deviceType = ' ';
    // A vendor library's media share one location, the library: a medium
    // its reader went on to without the agent seeing its header has it too.
    const bool local = cb->mediaType == 'L';
    if (!cb->mediaTable || (local && (!node || node->mediaIndex < 1))) return;
    if (!local && !node) node = sessionsOf(cb);
    if (!node || node->mediaIndex < 1) return;
    const char* path = reinterpret_cast<const char*>(cb->mediaTable + uint64_t(node->mediaIndex - 1) * cb->mediaEntrySize +
                                                     SQLU_MEDIA_NAME_AT);
    char out[SQLU_MEDIA_NAME_SIZE] = {};
    (void)sqluBuildBackupLocation(out, cb->mediaType == 'L' ? path : "", cb->mediaType, 1, cb);
    location = out;
    deviceType = cb->mediaType == 'L' ? 'D' : cb->mediaType == 'A' ? 'A' : 'O';
}

}  // namespace

// Finds the backup entry of session `s` of the image: 0 or 2165 a match,
// -2171 missing, another code a failed read.
int sqluFindBackupEntry(SQLUH_HANDLE* h, const char* stamp, uint32_t s, SQLUH_ENTRY* entry) {
    int rc = 0;
    if (s == 1) {
        rc = sqluhFindEntry(h, kvtHistoryEID{}, stamp, entry);
        while ((rc == 0 || rc == SQLUH_RC_TS_TRUNCATED) && !matches(*entry->data, stamp))
            rc = sqluhNextRecoveryEntry(h, entry);
        return rc;
    }
    rc = sqluhNextRecoveryEntry(h, entry);
    if ((rc == 0 || rc == SQLUH_RC_TS_TRUNCATED) && !matches(*entry->data, stamp)) return SQLUH_RC_NOT_FOUND;
    return rc;
}

// Inserts the image's backup entries of sessions `from` to the last.
int32_t sqluInsertImageBackupEntries(SQLU_BAGT_CB* cb, SQLUH_HANDLE* h, uint32_t from) {
    const Image image = imageOf(cb);
    Common c;
    if (int32_t rc = commonFields(cb, image, c)) return rc;
    for (uint32_t s = from; s <= image.sessions; ++s) {
        char part[18];
        std::snprintf(part, sizeof part, "%.14s%03u", image.timestamp, s);
        std::string objectPart(part), location;
        char deviceType = ' ';
        locationOf(cb, sessionNode(cb, s), location, deviceType);
        SQLUH_ENTRY_DATA d{};
        d.objectPart = text(objectPart);
        if (c.logRange) {
            d.endTime = text(c.endTime);
            d.firstLog = text(c.firstLog);
            d.lastLog = text(c.lastLog);
            std::memcpy(d.lsn, c.lsn, sizeof d.lsn);
        }
        d.location = text(location);
        d.comment = text(c.comment);
        d.tablespaces = c.pools.empty() ? nullptr : c.pools.data();
        d.tablespaceCapacity = d.tablespaceCount = uint32_t(c.pools.size());
        d.operation = 'B';
        d.object = image.kind == 3 ? 'P' : 'D';
        d.operationType = c.operationType;
        d.deviceType = deviceType;
        SQLUH_ENTRY e{};
        e.data = &d;
        if (int rc = sqluhInsert(h, &e)) {
            logText(30, "Unable to record backup entry for restore in history file.\n");
            return rc;
        }
    }
    return 0;
}

int32_t sqluRecordImageBackupEntries(SQLU_BAGT_CB* cb) {
    SQLUH_HANDLE* h = nullptr;
    if (int rc = sqluhOpen(&h, cb->dbPath); rc < 0) {
        logText(10, "Failed to begin transaction for history file to insert backup entry.");
        return rc;
    }
    const Image image = imageOf(cb);
    int32_t rc = 0;
    for (uint32_t s = 1; s <= image.sessions && rc == 0; ++s) {
        ReadEntry found;
        const int r = sqluFindBackupEntry(h, image.timestamp, s, &found.entry);
        if (r == SQLUH_RC_NOT_FOUND) {
            rc = sqluInsertImageBackupEntries(cb, h, s);
            break;
        }
        if (r != 0 && r != SQLUH_RC_TS_TRUNCATED) {
            char line[96];
            std::snprintf(line, sizeof line, "Failed trying to read backup entry from history file (session %u).", s);
            logText(20, line);
            rc = r;
            break;
        }
        if (cb->rst.creating) continue;
        // The found entry's empty fields completed.
        Common c;
        if (int32_t f = commonFields(cb, image, c)) {
            rc = f;
            break;
        }
        const SQLUH_ENTRY_DATA& d = found.data;
        std::string location;
        char deviceType = d.deviceType;
        if (std::strcmp(d.location.buffer, " ") == 0 || !d.location.buffer[0])
            locationOf(cb, sessionNode(cb, s), location, deviceType);
        bool zeroLsn = true;
        for (uint8_t b : d.lsn) zeroLsn = zeroLsn && b == 0;
        const int u = sqluhUpdate(h, &found.entry, nullptr, d.eid, nullptr, location.empty() ? nullptr : location.c_str(),
                                  nullptr, d.firstLog.buffer[0] ? nullptr : c.firstLog.c_str(),
                                  d.lastLog.buffer[0] ? nullptr : c.lastLog.c_str(),
                                  d.endTime.buffer[0] ? nullptr : c.endTime.c_str(), location.empty() ? ' ' : deviceType,
                                  ' ', zeroLsn ? c.lsn : nullptr);
        if (u != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "Failed to update backup history file entry (session %u).", s);
            logText(21, line);
            rc = u;
        }
    }
    const int closed = sqluhClose(&h, rc == 0);
    return rc ? rc : closed;
}

extern "C" KVT_EXPORT int sqludupHistoryFile(SQLU_BAGT_CB* cb) {
    auto* db = static_cast<sqle_dbcb*>(cb->dbcb);
    // A restore runs on no database agent when its target is pending: the
    // history is the target folder's.
    std::unique_ptr<sqle_dbcb> own;
    if (!db && cb->dbPath[0]) {
        own = std::make_unique<sqle_dbcb>();
        std::snprintf(own->path, sizeof own->path, "%s", cb->dbPath);
        db = own.get();
    }
    const Image image = imageOf(cb);
    const bool rollforward = sqludIsRfwRequired(cb);
    std::vector<std::string> names = spaceNames(cb, true);
    std::vector<SQLUH_TEXT> pools;
    for (std::string& n : names) pools.push_back(text(n));
    std::string comment;
    char operationType = 'F';
    sqluBuildHistoryComment(1, image.alias, image.online, image.mode, rollforward, comment, operationType);
    char now[15] = {}, gmt[15] = {}, restored[15] = {}, log[16] = {};
    sqluv_gen_timestamp(now, gmt, nullptr);
    sqluh_gen_timestamp(restored, cb->rst.restoreTime);
    if (!rollforward && cb->engineAgent)
        if (int rc = sqlp_get_log_filepath_for_lsn(cb->engineAgent, 1, log)) return rc;
    std::string endTime(now), logFile(log), identifier(image.timestamp, 14);
    std::vector<int32_t> sequences;
    for (const SQLU_SEQ_INFO* n = sessionsOf(cb); n; n = n->next) sequences.push_back(n->sequence);
    if (sequences.empty()) sequences.push_back(0);
    for (int32_t seq : sequences) {
        char part[18];
        std::snprintf(part, sizeof part, "%.14s%03d", restored, seq);
        std::string objectPart(part);
        SQLUH_ENTRY_DATA d{};
        d.objectPart = text(objectPart);
        d.endTime = text(endTime);
        if (!logFile.empty()) {
            d.firstLog = text(logFile);
            d.lastLog = text(logFile);
        }
        d.identifier = text(identifier);
        d.comment = text(comment);
        d.errorSqlca = &cb->errorRecord.ca;
        d.tablespaces = pools.empty() ? nullptr : pools.data();
        d.tablespaceCapacity = d.tablespaceCount = uint32_t(pools.size());
        d.operation = 'R';
        d.object = cb->restore.restoreType == kRestoreTableSpaces ? 'P' : 'D';
        d.operationType = operationType;
        SQLUH_ENTRY e{};
        e.data = &d;
        const bool single = !db || rollforward || cb->errorRecord.ca.sqlcode < 0;
        const int rc = single ? (db ? sqluhInsertSingle(db, &e) : SQLUH_RC_DB_NOT_FOUND)
                              : sqluhInsertRestore(&e, cb->dbPath, nullptr);
        if (rc) return rc;
    }
    return 0;
}
