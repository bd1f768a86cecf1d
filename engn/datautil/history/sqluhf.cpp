// Opening and closing the history file under its lock, with the crash
// recovery of the status protocol, and the raw access of an image restore.
//
// The status byte on disk is the commit protocol: ' ' consistent (the copy
// "kvtrhist.bak" holds the same history), 'P' pending (changes may be half
// written), 'C' committed (complete, the copy may be stale). Each status
// step reaches the disk before the next begins: 'P' is synced before the
// first entry is written, the entries and 'C' before the copy, the copy is
// rewritten in place and synced (while the file says 'C' on disk, a torn
// copy is refreshed by the next open), and only then ' ' is written (a ' '
// lost to a crash leaves 'C'). Where the file may say ' ' on disk while
// the copy changes (the repairs of an open), the copy is replaced whole (a
// temporary file synced and renamed, its folder synced).
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqluhio.h"
#include "sqluhist.h"
#include "sqluhtext.h"
#include "sqlzkrcb.h"

using namespace kvt::history;

namespace {

constexpr uint32_t kCommitFunction = 12;


constexpr int kReadOnly = 4;

bool setName(char* out, const char* folder, const char* name) {
    const size_t length = std::strlen(folder);
    const bool separator = length == 0 || folder[length - 1] == '/' || folder[length - 1] == '\\';
    const int n = std::snprintf(out, SQLUH_NAME_SIZE, "%s%s%s", folder, separator ? "" : "/", name);
    return n > 0 && n < SQLUH_NAME_SIZE;
}

int setNames(SQLUH_HANDLE& h, const char* folder) {
    if (std::strlen(folder) >= SQLUH_NAME_SIZE || !setName(h.fileName, folder, SQLUH_FILE_NAME) ||
        !setName(h.copyName, folder, SQLUH_COPY_NAME))
        return SQLO_AREA_TOO_SMALL;
    std::strcpy(h.folder, folder);
    return 0;
}

int allocHandle(SQLUH_HANDLE** out, const char* folder) {
    void* block = nullptr;
    *out = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(SQLUH_HANDLE), SQLO_MEM_CLEAR, &block)) return rc;
    auto* h = new (block) SQLUH_HANDLE{};
    h->file = -1;
    if (int rc = setNames(*h, folder)) {
        (void)sqlofmblkEx(h);
        return rc;
    }
    *out = h;
    return 0;
}

// What a look at one of the two files found.
struct FileState {
    bool sound = false;  // its header reads
    char status = 0;
    bool usable() const { return sound && (status == SQLUH_STATUS_CONSISTENT || status == SQLUH_STATUS_COMMITTED); }
};

FileState probe(const char* name) {
    FileState state;
    SQLO_FHANDLE file = -1;
    if (sqloopenp(name, SQLO_OPEN_READ, 0, &file) != 0) return state;
    SQLUH_FILE_HEADER header;
    state.sound = sqluhReadHeader(file, &header) == 0;
    state.status = header.status;
    (void)sqloclose(file);
    return state;
}

// The file is sound: the copy takes its bytes, then the file is consistent.
int refreshCopy(const SQLUH_HANDLE& h) {
    if (int rc = sqlocopy(h.fileName, h.copyName, 0)) return rc;
    return sqluhSetFileStatus(h.fileName, SQLUH_STATUS_CONSISTENT);
}

// The file is not: the copy, marked 'P' first (so that a crash in between
// repeats this at the next open), replaces it; then the two are made equal.
int restoreFromCopy(const SQLUH_HANDLE& h) {
    if (int rc = sqluhSetFileStatus(h.copyName, SQLUH_STATUS_PENDING)) return rc;
    if (int rc = sqlocopy(h.copyName, h.fileName, 0)) return rc;
    if (int rc = sqluhSetFileStatus(h.fileName, SQLUH_STATUS_CONSISTENT)) return rc;
    return sqlocopy(h.fileName, h.copyName, 0);
}

// Neither holds a history: both are put aside and a new file begins.
int quarantine(const SQLUH_HANDLE& h) {
    char fileAside[SQLUH_NAME_SIZE], copyAside[SQLUH_NAME_SIZE];
    if (setName(fileAside, h.folder, SQLUH_FILE_QUARANTINE)) (void)sqlomove(h.fileName, fileAside, 0);
    if (setName(copyAside, h.folder, SQLUH_COPY_QUARANTINE)) (void)sqlomove(h.copyName, copyAside, 0);
    if (int rc = sqluhct2(h.folder)) return rc;
    return SQLUH_RC_NEW_FILE;
}

int recover(const SQLUH_HANDLE& h) {
    const FileState file = probe(h.fileName), copy = probe(h.copyName);
    if (file.usable() && file.status == SQLUH_STATUS_CONSISTENT && copy.usable()) return 0;
    if (file.usable()) return refreshCopy(h) ? SQLUH_RC_FILE_UNUSABLE : 0;
    if (copy.usable() || (copy.sound && copy.status == SQLUH_STATUS_PENDING))
        return restoreFromCopy(h) ? SQLUH_RC_FILE_UNUSABLE : 0;
    return quarantine(h);
}

int writeStatus(SQLUH_HANDLE& h, char status) {
    h.header.status = status;
    if (int rc = sqluhWriteHeader(h.file, &h.header)) return rc;
    return sqlofsync(h.file);
}

// The copy takes the bytes of the handle's file in place and is synced
// once: no temporary file, no rename, no folder sync. Only while the file
// says 'C' on disk, so that a crash that tears the copy leaves a file that
// the next open refreshes it from. A copy that is missing, or a link, is
// made whole instead (a new name needs its folder synced).
int rewriteCopy(const SQLUH_HANDLE& h) {
    SQLO_FHANDLE copy = -1;
    if (sqloopenp(h.copyName, SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_NO_LINK, 0, &copy) != 0)
        return sqlocopy(h.fileName, h.copyName, 0);
    static constexpr size_t kChunk = 65536;
    void* block = nullptr;
    int rc = sqlogmblk(nullptr, kChunk, 0, &block);
    char* const buffer = static_cast<char*>(block);
    uint64_t at = 0;
    // The header goes first, alone: a copy killed after it holds the new
    // header over the old entries, the torn copy the next open repairs.
    size_t want = SQLUH_FIRST_ENTRY;
    while (rc == 0) {
        size_t got = 0;
        rc = kvtReadAt(h.file, buffer, want, at, &got);
        if (rc == SQLO_END_OF_FILE) rc = 0;
        if (rc == 0 && got > 0) rc = kvtWriteAt(copy, buffer, got, at, nullptr);
        if (rc) break;
        if (at == 0) KVT_KILLPOINT("history.copy.header");
        at += got;
        if (got < want) break;
        want = kChunk;
    }
    if (block) (void)sqlofmblkEx(block);
    if (rc == 0) rc = sqlonewsize(copy, uint32_t(at), uint32_t(at >> 32));
    if (rc == 0) rc = sqlofsync(copy);
    if (int closed = sqloclose(copy); closed && !rc) rc = closed;
    return rc;
}

// The commit: 'C' with the entries on disk, the copy, then ' '.
int commit(SQLUH_HANDLE& h) {
    int rc = writeStatus(h, SQLUH_STATUS_COMMITTED);
    if (rc) {
        // A 'C' that may not have reached the disk must not stand: put 'P'
        // back so that the next open restores the copy, as the failure says.
        (void)writeStatus(h, SQLUH_STATUS_PENDING);
        return rc;
    }
    KVT_KILLPOINT("history.committed");
    // Committed: the 'C' is on disk. What follows refreshes the copy, which
    // the next open redoes when it did not happen, so a failure from here on
    // is no failure of the commit (its caller would undo work the file keeps).
    rc = rewriteCopy(h);
    if (rc == 0) KVT_KILLPOINT("history.copy");
    // The ' ' goes out without a sync of its own: the copy it vouches for is
    // on disk already (its sync answered), and a ' ' that a crash takes back
    // leaves the 'C', which the next open repairs by refreshing the copy
    // again.
    if (rc == 0) {
        h.header.status = SQLUH_STATUS_CONSISTENT;
        rc = sqluhWriteHeader(h.file, &h.header);
    }
    if (rc == 0) KVT_KILLPOINT("history.consistent");
    if (rc)
        (void)sqlt_logerr_str(SQLUH_COMPONENT, kCommitFunction, 1,
                              "The history file is committed; its copy is refreshed at the next open", &rc, sizeof rc, 3);
    return 0;
}

}  // namespace

extern "C" int sqluhLockFile(SQLUH_HANDLE* h) {
    if (int rc = sqloNLCKInit(&h->lock, h->fileName)) return rc;
    if (int rc = sqloNLCKLock(&h->lock, SQLO_NLCK_NO_LIMIT)) {
        (void)sqloNLCKTerm(&h->lock);
        return rc;
    }
    h->lockHeld = 1;
    return 0;
}

extern "C" int sqluhUnlockFile(SQLUH_HANDLE* h) {
    if (!h->lockHeld) return 0;
    const int rc = sqloNLCKUnlock(&h->lock);
    const int term = sqloNLCKTerm(&h->lock);
    h->lockHeld = 0;
    return rc ? rc : term;
}

extern "C" int sqluhOpenFile(SQLUH_HANDLE** out, const char* folder, int mode) {
    SQLUH_HANDLE* h = nullptr;
    if (int rc = allocHandle(&h, folder)) return rc;
    int rc = sqluhLockFile(h);
    const int recovered = rc == 0 ? recover(*h) : rc;
    rc = recovered < 0 ? recovered : rc;
    if (rc == 0) {
        const uint32_t options = mode == kReadOnly ? SQLO_OPEN_READ : SQLO_OPEN_READ | SQLO_OPEN_WRITE;
        if (sqloopenp(h->fileName, options, 0, &h->file) != 0 || sqluhReadHeader(h->file, &h->header) != 0)
            rc = SQLUH_RC_FILE_UNUSABLE;
    }
    if (rc < 0 || (rc > 0 && rc != SQLUH_RC_NEW_FILE)) {
        (void)sqluhCloseFile(&h);
        return rc;
    }
    // A file made new is a success the handle tells: an answer other than 0
    // never comes with a handle left open and locked.
    if (recovered == SQLUH_RC_NEW_FILE) {
        h->newFile = 1;
        (void)sqlt_logerr_str(SQLUH_COMPONENT, kCommitFunction, 2, "The history file was made new", &recovered,
                              sizeof recovered, 3);
    }
    *out = h;
    return 0;
}

extern "C" int sqluhOpen(SQLUH_HANDLE** out, const char* folder) {
    SQLUH_HANDLE* h = nullptr;
    const int opened = sqluhOpenFile(&h, folder, 12);
    if (opened != 0) return opened;
    if (int rc = writeStatus(*h, SQLUH_STATUS_PENDING)) {
        (void)sqluhCloseFile(&h);
        return rc;
    }
    KVT_KILLPOINT("history.pending");
    *out = h;
    return 0;
}

extern "C" int sqluhClose(SQLUH_HANDLE** handle, int commitChanges) {
    if (!handle || !*handle) return 0;
    int rc = commitChanges && (*handle)->file >= 0 ? commit(**handle) : 0;
    const int closed = sqluhCloseFile(handle);
    return rc ? rc : closed;
}

extern "C" int sqluhCloseFile(SQLUH_HANDLE** handle) {
    if (!handle || !*handle) return 0;
    SQLUH_HANDLE* h = *handle;
    int rc = h->file >= 0 ? sqloclose(h->file) : 0;
    if (int unlocked = sqluhUnlockFile(h); unlocked && !rc) rc = unlocked;
    sqluhFreeReadBuffer(&h->read);
    h->~SQLUH_HANDLE();
    (void)sqlofmblkEx(h);
    *handle = nullptr;
    return rc;
}

extern "C" int sqluhSetFileStatus(const char* fileName, char status) {
    SQLO_FHANDLE file = -1;
    if (int rc = sqloopenp(fileName, SQLO_OPEN_READ | SQLO_OPEN_WRITE, 0, &file)) return rc;
    SQLUH_FILE_HEADER header;
    int rc = sqluhReadHeader(file, &header);
    if (rc == 0) {
        header.status = status;
        rc = sqluhWriteHeader(file, &header);
    }
    if (rc == 0) rc = sqlofsync(file);
    if (int closed = sqloclose(file); closed && !rc) rc = closed;
    return rc;
}

extern "C" KVT_EXPORT int sqluhct2(const char* folder) {
    SQLUH_HANDLE names{};
    if (int rc = setNames(names, folder)) return rc;
    SQLO_FHANDLE file = -1;
    int rc = sqloopenp(names.fileName, SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_REPLACE, 0, &file);
    if (rc == SQLO_FILE_EXISTED) rc = 0;
    if (rc) return rc;
    SQLUH_FILE_HEADER header{};
    header.partition = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    header.status = SQLUH_STATUS_CONSISTENT;
    header.nextSeq = 1;
    std::memcpy(header.backupTime, SQLUH_NO_TIME, sizeof header.backupTime);
    rc = sqluhWriteHeader(file, &header);
    if (rc == 0) rc = sqlofsync(file);
    if (int closed = sqloclose(file); closed && !rc) rc = closed;
    // The copy is renamed into place and the folder synced, which also
    // makes the new file's own entry in the folder durable.
    if (rc == 0) rc = sqlocopy(names.fileName, names.copyName, 0);
    return rc;
}

// ------------------------------------------------------------- raw access

extern "C" int sqluhReadAt(SQLUH_HANDLE* h, uint64_t offset, uint32_t length, void* buffer, uint32_t* got) {
    size_t count = 0;
    *got = 0;
    if (int rc = seekTo(h->file, offset)) return rc;
    const int rc = sqloread(h->file, buffer, length, &count);
    *got = uint32_t(count);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

extern "C" int sqluhWriteAt(SQLUH_HANDLE* h, uint64_t offset, const void* buffer, uint32_t length) {
    if (offset == 0) {
        if (h->file >= 0) (void)sqloclose(h->file);
        h->file = -1;
        (void)sqlodelete(h->fileName, 0);
        int rc = sqloopenp(h->fileName, SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE, 0, &h->file);
        if (rc && rc != SQLO_FILE_EXISTED) return rc;
    }
    if (int rc = seekTo(h->file, offset)) return rc;
    return writeAll(h->file, buffer, length, 5);
}

extern "C" int sqluhGetFileEnd(SQLUH_HANDLE* h, uint32_t* size) {
    int64_t end = 0;
    const int rc = sqlochgfileptr(h->file, 0, 0, 2, &end);
    *size = uint32_t(end);
    return rc;
}

extern "C" int sqluhGetFileSize(const char* folder, uint64_t* size) {
    SQLUH_HANDLE names{};
    if (int rc = setNames(names, folder)) return rc;
    OSSFileInfo info{};
    const int rc = ossFileGetInfo(names.fileName, &info);
    *size = info.size;
    return rc;
}

extern "C" int sqluhRewind(SQLO_FHANDLE file) { return seekTo(file, SQLUH_FIRST_ENTRY); }

extern "C" int sqluhValidateEntries(SQLUH_HANDLE* h) {
    SQLUH_ENTRY_DATA data{};
    SQLUH_ENTRY entry{};
    entry.data = &data;
    for (;;) {
        uint32_t flags = 0;
        const int rc = sqluhReadEntry(h->file, &entry, &h->read, nullptr, nullptr, nullptr, nullptr, &flags);
        if (rc == SQLO_END_OF_FILE) return 0;
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) return rc;
    }
}
