// The restore-in-progress file ".BRG": its record, its creation (synced
// with its folder before a restore overwrites anything), the read of its
// flag word and the deletes.
#include <cstring>
#include <initializer_list>

#include "kvtfault.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqlofile.h"
#include "sqlofolder.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"

namespace {

// Keeps the marker file that tells a later start that a restore was under way. The record is
// turned into a fixed-size byte block and back, so reader and writer share one layout. Creation
// writes and syncs the file and then its folder, the read hands back the flag word, and the
// deletes come in two forms: by database path, or through an agent that keeps the built path and
// records errors.
constexpr uint32_t kFnCreate = 2301, kFnRead = 2302, kFnDeleteAll = 2303, kFnDelete = 2304;

// Low byte first whatever the host's order: 0x1234 is stored as 34 12.
void putU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The folder part of a file's path, for the folder sync.
void folderOf(const char* path, char* folder) {
    char drive[SQLO_DRIVE_SIZE + 1] = {};
    char name[SQLO_NAME_SIZE + 1];
    folder[0] = '\0';
    // A path that cannot be split gives an empty folder, not a half-filled one.
    if (sqloppth(path, drive, folder, name) != 0) folder[0] = '\0';
}

// Writes all bytes and syncs them: 0 or the layer's code.
int writeSynced(SQLO_FHANDLE handle, const uint8_t* bytes, size_t length) {
    size_t written = 0;
    // A failed write returns at once, and the sync is not tried.
    if (const int rc = sqlowrite(handle, bytes, length, &written)) return rc;
    return sqlofsync(handle);
}

// A missing file and a missing folder count alike; the read and sqlubrde take both as "no restore
// in progress", not as an error.
bool isMissing(int rc) { return rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND; }

}  // namespace

void sqludPutBrg(const sqludBrgRecord& record, uint8_t out[SQLUD_BRG_SIZE]) {
    // Clearing first makes the unused bytes zero. Each name is cut to one byte less than its
    // field, so a zero always ends it.
    std::memset(out, 0, SQLUD_BRG_SIZE);
    std::memcpy(out, record.dbName, strnlen(record.dbName, SQLUD_BRG_NAME - 1));
    std::memcpy(out + SQLUD_BRG_NAME, record.dbPath, strnlen(record.dbPath, SQLUD_BRG_PATH - 1));
    putU16(out + SQLUD_BRG_FLAG_OFFSET, record.flag);
}

void sqludGetBrg(const uint8_t in[SQLUD_BRG_SIZE], sqludBrgRecord& record) {
    // The reset removes what the caller's record held before; the last byte of each name is not
    // copied from the file.
    record = sqludBrgRecord{};
    std::memcpy(record.dbName, in, SQLUD_BRG_NAME - 1);
    std::memcpy(record.dbPath, in + SQLUD_BRG_NAME, SQLUD_BRG_PATH - 1);
    record.flag = getU16(in + SQLUD_BRG_FLAG_OFFSET);
}

extern "C" KVT_EXPORT int sqludCreateBRGFile(const char* dbPath, const char* dbName, sqlca* ca) {
    char path[SQLUD_PATH_SIZE];
    int rc = sqludBuildRestoreFilePath(path, ".BRG", dbPath);
    SQLO_FHANDLE handle = -1;
    if (rc == 0) {
        rc = sqloopenp(path, SQLUD_OPEN_CREATE_KEEP, 0600, &handle);
        // A file left by an earlier restore is reused, so this code counts as success.
        if (rc == SQLO_FILE_EXISTED) rc = 0;
    }
    if (rc != 0) {
        sqludFillSqlca(ca, SQLUD_SQLCODE_STATE_FILE, rc, ".BRG", kFnCreate);
        return rc;
    }
    sqludBrgRecord record;
    std::strncpy(record.dbName, dbName, SQLUD_BRG_NAME - 1);
    std::strncpy(record.dbPath, dbPath, SQLUD_BRG_PATH - 1);
    record.flag = SQLUD_BRG_IN_PROGRESS;
    uint8_t bytes[SQLUD_BRG_SIZE];
    sqludPutBrg(record, bytes);
    // The open keeps old contents, so the file is rewound and cut to zero length before the write;
    // otherwise the tail of a longer file would survive.
    rc = sqlochgfileptr(handle, 0, 0, 0, nullptr);
    if (rc == 0) rc = sqlonewsize(handle, 0, 0);
    if (rc == 0) rc = writeSynced(handle, bytes, sizeof bytes);
    // The handle is closed even after a failed write, and the earlier error wins over one from the
    // close.
    const int closed = sqloclose(handle);
    if (rc == 0) rc = closed;
    // Syncing the file does not make its directory entry durable, hence the separate sync of the
    // folder.
    if (rc == 0) {
        char folder[SQLO_FOLDER_SIZE + 1];
        folderOf(path, folder);
        rc = sqlofsyncFolder(folder);
    }
    if (rc != 0) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnCreate, 10, "Error writing BRG file.\n", nullptr, 0,
                              SQLT_LEVEL_ERROR);
        sqludFillSqlca(ca, SQLUD_SQLCODE_STATE_FILE, rc, ".BRG", kFnCreate);
        return rc;
    }
    // Reached only once the file and its folder are synced.
    KVT_KILLPOINT("restore.brg");
    return 0;
}

extern "C" KVT_EXPORT int sqlubrfg(void*, const char* dbPath, uint32_t* flag) {
    *flag = 0;
    char path[SQLUD_PATH_SIZE];
    if (const int rc = sqludBuildRestoreFilePath(path, ".BRG", dbPath)) return rc;
    SQLO_FHANDLE handle = -1;
    const int opened = sqloopenp(path, SQLUD_OPEN_READ, 0, &handle);
    // No file is a normal answer: 0, with the flag left at 0.
    if (isMissing(opened)) return 0;
    if (opened != 0) return opened;
    uint8_t bytes[SQLUD_BRG_SIZE];
    size_t count = 0;
    const int rc = sqloread(handle, bytes, sizeof bytes, &count);
    (void)sqloclose(handle);
    // A file shorter than the record is reported like a failed read, and the flag stays 0.
    if (rc != 0 || count != sizeof bytes) return SQLUD_SQLCODE_BRG_READ;
    sqludBrgRecord record;
    sqludGetBrg(bytes, record);
    *flag = record.flag;
    (void)kFnRead;
    return 0;
}

extern "C" KVT_EXPORT int sqlubrde(void*, const char* dbPath) {
    // A failure on the first file does not keep the second from being deleted; the first error is
    // the one returned.
    int first = 0;
    for (const char* suffix : {".BRG", ".BRI"}) {
        char path[SQLUD_PATH_SIZE];
        int rc = sqludBuildRestoreFilePath(path, suffix, dbPath);
        if (rc == 0) rc = sqlodelete(path, 0);
        if (isMissing(rc)) rc = 0;
        if (rc != 0 && first == 0) first = rc;
    }
    (void)kFnDeleteAll;
    return first;
}

int32_t sqludBuildBRGPath(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // Built once per agent; a path that is already there is used again.
    if (r.brgPath[0]) return 0;
    if (const int rc = sqludBuildRestoreFilePath(r.brgPath, ".BRG", agent->dbPath)) {
        return sqludStateFileError(agent, kFnDelete, SQLUD_SQLCODE_STATE_FILE, rc, ".BRG");
    }
    return 0;
}

int32_t sqludDeleteBRGFile(SQLU_BAGT_CB* agent) {
    if (const int32_t code = sqludBuildBRGPath(agent)) return code;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const int rc = sqlodelete(r.brgPath, 0);
    if (rc == 0) return 0;
    // Unlike sqlubrde, this reports a file that is already missing, with the warning code.
    return sqludStateFileError(agent, kFnDelete, SQLUD_SQLCODE_DELETE_WARNING, rc, ".BRG");
}
