// The restore of an image's initial sections on the first buffer
// manipulator, in the order the backup wrote them: the start marker, the
// compression library and its data, the table-space list with the restore
// bitmap, the history file, the pool table, the configuration, the buffer
// pool file and, from level 0xA00, the mirror log header, the linked-file
// configuration, the database files and the end marker. Then the warnings
// the agent must hear (a redirected restore's containers, table spaces
// left out) and SQLU_INIT_COMP_MSG.
//
// The library an image carries is never written or loaded: decompression
// uses the installed library of the plain name the image gives.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "initialsections.h"
#include "restoreinitialdata.h"
#include "restorepools.h"
#include "sqlb.h"
#include "sqlp.h"
#include "sqlubcompr.h"
#include "utilmessages.h"

using namespace sqludinit;

namespace sqludinit {

int32_t peekKind(SQLU_BUFMAN_CB* bm, uint8_t* kind) {
    if (const int32_t rc = sqludFindNextHeader(bm, kind)) return rc;
    if (bm->rst.notABuffer) return sqluSetErrName(kFn, 10, 10, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
    return 0;
}

int32_t wrongSection(SQLU_BUFMAN_CB* bm, uint32_t probe, uint8_t kind) {
    return sqluSetErrInt(kFn, probe, probe, &bm->errorRecord, SQLUD_SQLCODE_SECTION, int32_t(kind));
}

int32_t fileError(SQLU_BUFMAN_CB* bm, uint32_t probe, unsigned long reason, const char* name) {
    return sqluSetErrULongText(kFn, probe, probe, &bm->errorRecord, SQLUD_SQLCODE_FILE, reason, name);
}

}  // namespace sqludinit

namespace {

constexpr int32_t kNoLibrary = -2578, kOtherPlatform = -2570;
constexpr int32_t kTypeDatabase = 0, kTypeTablespaces = 4, kTypeHistory = 5, kTypeLibrary = 6;

int32_t restoreType(const SQLU_BUFMAN_CB* bm) { return bm->agent->restore.restoreType; }

bool imageOffline(const SQLU_BAGT_CB* agent) {
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    return (f.imageFlags & 0x01) == 0;
}

// Decompression for this thread when the image is compressed.
int32_t startDecompression(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    // The agent marked the request compressed when it took the image's
    // first header, before any buffer manipulator heard of the image.
    if (!agent->rst.run || !agent->rst.run->compressed || bm->compr.contextOpen) return 0;
    bm->bufferSize = bm->rst.imageTransferSize ? bm->rst.imageTransferSize : agent->rst.transferSize;
    if (const int32_t rc = sqlubComprSetup(bm)) return rc;
    bm->compr.checksumFlag = uint8_t(agent->compression.imageChecksum != 0);
    return 0;
}

// Passes over every piece of the object at the next header (of the kind it has).
int32_t skipSection(SQLU_BUFMAN_CB* bm, uint8_t kind) {
    return sectionPieces(bm, kind, [] { return int32_t(0); });
}

int32_t sendWarning(SQLU_BUFMAN_CB* bm, int32_t code, const char* text) {
    SQLU_WARNING_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_WARNING_MSG, 0, bm->eduId};
    m.warningClass = sqluWarningClass(code);
    std::memcpy(m.ca.sqlcaid, "SQLCA   ", 8);
    m.ca.sqlcabc = sizeof m.ca;
    m.ca.sqlcode = code;
    const size_t n = std::min(std::strlen(text), sizeof m.ca.sqlerrmc);
    std::memcpy(m.ca.sqlerrmc, text, n);
    m.ca.sqlerrml = int16_t(n);
    if (sqluWriteMsg(&bm->agentQ, &m.head, &bm->queueStats) != 0)
        return sqluSetErrName(kFn, 20, 20, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
    return 0;
}

int32_t sendInitComplete(SQLU_BUFMAN_CB* bm) {
    struct {
        SQLU_MSG_HEAD head;
        uint8_t rest[140];
    } m{};
    m.head = {sizeof m, sqluKind::SQLU_INIT_COMP_MSG, 1, bm->eduId};
    if (sqluWriteMsg(&bm->agentQ, &m.head, &bm->queueStats) != 0)
        return sqluSetErrName(kFn, 30, 30, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
    bm->rst.state = 2;
    return 0;
}

// An online restore's agent waits for the first buffer manipulator's post:
// one that failed before it posted answers 1, so the wait ends.
void releaseOnlineWait(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    if (!a.online || !a.onlineSignalsReady || a.onlinePosted) return;
    if (sqloPostIPCWaitPost(&a.onlineSignal[0], 1) == 0) a.onlinePosted = 1;
}

// The table-space list, the bitmap, the history and what follows it.
int32_t listAndRest(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    const int32_t type = restoreType(bm);
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kPoolList) return wrongSection(bm, 40, kind);
    if (int32_t rc = sqludGetNextObject(bm)) return rc;
    if (int32_t rc = sqludRestorePoolList(bm)) return rc;
    sqludBuildRestoreBitmap(bm);
    if (int32_t rc = sqludRestoreHistoryFile(bm)) return rc;
    if (type == kTypeHistory) return 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kPoolTable) return wrongSection(bm, 41, kind);
    if (int32_t rc = sqludGetNextObject(bm)) return rc;
    if (int32_t rc = sqludRestorePoolTable(bm)) return rc;
    if (type == kTypeTablespaces && !a.found)
        if (int32_t rc = sqludSetRestoreInProgress(bm, 1)) return rc;
    if (int32_t rc = sqludRestoreDbConfig(bm)) return rc;
    if (bm->rst.level & kLevelWithMarker)
        if (int32_t rc = sqludRestoreBufferPoolFile(bm)) return rc;
    if (bm->rst.level < kLevelWithEnd) return 0;
    if (int32_t rc = sqludRestoreMirrorLogHeader(bm)) return rc;
    if (int32_t rc = sqludRestoreDatalinkCfg(bm)) return rc;
    if (int32_t rc = sqludRestoreDbFiles(bm)) return rc;
    return sqludCheckEndOfInitialData(bm);
}

// Steps 2 to 13: the sections themselves.
int32_t sections(SQLU_BUFMAN_CB* bm) {
    if (bm->rst.level & kLevelWithMarker)
        if (int32_t rc = sqludRestoreStartMarker(bm)) return rc;
    bool stop = false;
    if (int32_t rc = sqludRestoreComprLib(bm, &stop)) return rc;
    if (stop) return 0;
    if (int32_t rc = sqludRestoreComprUserData(bm)) return rc;
    if (int32_t rc = startDecompression(bm)) return rc;
    return listAndRest(bm);
}

bool redirected(int32_t action) {
    return action == SQLUD_ACTION_REDIRECT || action == SQLUD_ACTION_REDIRECT_NOPROMPT;
}

}  // namespace

void sqludBuildRestoreBitmap(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    std::memset(bm->rst.restoreBitmap, 0, sizeof bm->rst.restoreBitmap);
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        if (e.notRestored) {
            a.notAllRestored = 1;
            continue;
        }
        const uint32_t n = uint16_t(e.poolId);
        if (n < 0x8000) bm->rst.restoreBitmap[n / 8] |= uint8_t(0x80 >> (n & 7));
    }
}

bool sqludIsPoolSkipped(const SQLU_BUFMAN_CB* bm, uint16_t poolId) {
    if (poolId >= 0x8000) return true;
    return (bm->rst.restoreBitmap[poolId / 8] & uint8_t(0x80 >> (poolId & 7))) == 0;
}

int32_t sqludRestoreStartMarker(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const int32_t rc = sectionPieces(bm, kStartMarker, [&]() -> int32_t {
        if (r.header.position != 0 || r.dataLength != sizeof agent->rst.startMarker)
            return sqluSetErr(kFn, 50, 50, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        std::memcpy(agent->rst.startMarker, r.data, sizeof agent->rst.startMarker);
        return 0;
    });
    if (rc) return rc;
    // A table space restored alone must come from this database's log chain.
    if (restoreType(bm) == kTypeTablespaces && !agent->rst.found &&
        sqlpValidateBackupCid(agent->dbPath, imageOffline(agent) ? 1 : 0, agent->rst.startMarker) != 0)
        return sqluSetErr(kFn, 51, 51, &bm->errorRecord, SQLUD_SQLCODE_START_MARKER);
    return 0;
}

int32_t sqludRestoreComprLib(SQLU_BUFMAN_CB* bm, bool* stop) {
    SQLU_BAGT_CB* agent = bm->agent;
    *stop = restoreType(bm) == kTypeLibrary;
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kLibrary) return *stop ? sqluSetErr(kFn, 60, 60, &bm->errorRecord, kNoLibrary) : 0;
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    if (*stop && f.platform != SQLU_PLATFORM_THIS) return sqluSetErr(kFn, 61, 61, &bm->errorRecord, kOtherPlatform);
    (void)sqludReadObjHeader(bm);
    const char* name = bm->rst.header.name;
    if (!name[0] || std::strpbrk(name, "/\\") || std::strstr(name, ".."))
        return sqluSetErr(kFn, 62, 62, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    SQLU_COMPR_AGENT& c = agent->compression;
    sqloxltcEx(&agent->latch);
    std::snprintf(c.storedLibrary, sizeof c.storedLibrary, "%s", name);
    sqloxultEx(&agent->latch);
    // The library's bytes are passed over unread (so none is decompressed
    // before decompression starts).
    for (;;) {
        bm->rst.positioned = 0;
        if (int32_t rc = peekKind(bm, &kind)) return rc;
        if (kind != kLibrary) return 0;
    }
}

int32_t sqludRestoreComprUserData(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kComprData) return 0;
    // The data is stored compressed when it shrank: its decompression then
    // starts without the image's options and saved block.
    (void)sqludReadObjHeader(bm);
    if (r.compressed)
        if (int32_t rc = startDecompression(bm)) return rc;
    std::vector<uint8_t> bytes;
    const int32_t rc = sectionPieces(bm, kComprData, [&]() -> int32_t {
        if (uint64_t(r.header.position) + r.dataLength > r.header.objectSize || r.header.objectSize > (1u << 24))
            return sqluSetErr(kFn, 70, 70, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        if (bytes.size() < r.header.objectSize) bytes.resize(r.header.objectSize);
        std::memcpy(bytes.data() + r.header.position, r.data, r.dataLength);
        return 0;
    });
    if (rc) return rc;
    sqluComprHead head;
    if (sqluGetComprHead(bytes.data(), bytes.size(), head) != 0)
        return sqluSetErr(kFn, 71, 71, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
    auto* saved = new (std::nothrow) uint8_t[head.length ? head.length : 1];
    if (!saved) return sqluSetErr(kFn, 72, 72, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    std::memcpy(saved, bytes.data() + 16, head.length);
    SQLU_BAGT_CB* agent = bm->agent;
    SQLU_COMPR_AGENT& c = agent->compression;
    sqloxltcEx(&agent->latch);
    delete[] c.imageSavedBlock;
    c.imageSavedBlock = saved;
    c.imageSavedLength = head.length;
    c.imageOptions = head.options;
    c.imageChecksum = head.flags;
    sqloxultEx(&agent->latch);
    return 0;
}

int32_t sqludRestoreDbConfig(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    const int32_t type = restoreType(bm);
    const bool keep = type == kTypeDatabase || type == kTypeTablespaces;
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kConfig) return wrongSection(bm, 80, kind);
    (void)sqludReadObjHeader(bm);
    const uint32_t size = r.header.objectSize;
    if (keep) {
        delete[] a.restoredConfig;
        a.restoredConfig = new (std::nothrow) uint8_t[size ? size : 1]();
        a.restoredConfigSize = a.restoredConfig ? size : 0;
        if (!a.restoredConfig) return sqluSetErr(kFn, 81, 81, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    }
    return sectionPieces(bm, kConfig, [&]() -> int32_t {
        if (!keep) return 0;
        if (uint64_t(r.header.position) + r.dataLength > size)
            return sqluSetErr(kFn, 82, 82, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
        std::memcpy(a.restoredConfig + r.header.position, r.data, r.dataLength);
        return 0;
    });
}

int32_t sqludRestoreBufferPoolFile(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const bool write = restoreType(bm) == kTypeDatabase && !bm->agent->rst.found;
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kBufferPool) return wrongSection(bm, 90, kind);
    SQLB_BPF_HANDLE* h = nullptr;
    if (write && sqlbOpenBPF(0x10000, 2, bm->agent->dbPath, &h) != 0) return fileError(bm, 91, 2, "BUFFER.POOL.FILE");
    const int32_t rc = sectionPieces(bm, kBufferPool, [&]() -> int32_t {
        if (h && sqlbWriteBPFAsBlk(h, r.header.position, r.dataLength, r.data) != 0)
            return fileError(bm, 92, 4, "BUFFER.POOL.FILE");
        return 0;
    });
    if (h && sqlbCloseBPF(h) != 0 && rc == 0) return fileError(bm, 93, 3, "BUFFER.POOL.FILE");
    return rc;
}

int32_t sqludRestoreMirrorLogHeader(SQLU_BUFMAN_CB* bm) {
    // The log keeps no mirror: the header's bytes are read and left.
    return skipSection(bm, kMirror);
}

int32_t sqludCheckEndOfInitialData(SQLU_BUFMAN_CB* bm) { return skipSection(bm, kEndInitial); }

int32_t sqludRestoreInitialData(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLUD_RESTORE_AGENT& a = agent->rst;
    // The run mode as the restore started (the agent's current caller
    // action changes with every message it handles).
    const bool redirect = redirected(agent->firstAction);
    int32_t rc = 0;
    if (bm->rst.operation == 3) {
        // A load copy's image has no initial sections.
        a.notAllRestored = 1;
        sqludBuildRestoreBitmap(bm);
    } else {
        rc = sections(bm);
        if (rc == 0 && redirect) rc = sendWarning(bm, SQLUD_CONTAINERS_REASON, "");
        if (rc == 0 && a.notAllRestored && bm->rst.operation == 1 && (!a.found || a.listGiven))
            rc = sendWarning(bm, SQLUD_WARNING_NOT_ALL, "Not all tablespaces have been restore ");
        // A redirected restore whose containers were not available goes on:
        // the caller gives new ones.
        else if (rc != 0 && redirect && a.containersProblem)
            rc = 0;
    }
    if (rc == 0) rc = sendInitComplete(bm);
    releaseOnlineWait(bm);
    return rc;
}

int32_t sqludBufManContinue(SQLU_BUFMAN_CB* bm) {
    sqludBuildRestoreBitmap(bm);
    return startDecompression(bm);
}

int32_t sqludBufManFinish(SQLU_BUFMAN_CB* bm) {
    const SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    int32_t rc = 0;
    if (bm->rst.operation == 1 && restoreType(bm) == kTypeTablespaces && ((!a.creating && !a.found) || a.complete))
        rc = sqludSetRestoreInProgress(bm, 0);
    bm->rst.state = 6;
    return rc;
}
