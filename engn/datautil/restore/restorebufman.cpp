// The restore buffer manipulator's thread: its block filled from the
// agent's, its set-up, the state loop over the messages of its queue and
// the objects of the full buffers, and its tear-down. Each object goes
// where its type says: table-space objects and pages through the writes,
// the log control into the agent, the linked-file sections kept or
// written, anything else refused.
#include <cstdio>
#include <cstring>
#include <new>

#include "kvtnumbers.h"
#include "restorebuffer.h"
#include "restorerun.h"
#include "restoreinitialdata.h"
#include "sqlb.h"
#include "sqlo.h"
#include "sqlofile.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubufman.h"
#include "sqluint.h"
#include "tokenmap.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_BUFMAN;
constexpr uint32_t kArea = 188;          // one message of the thread's queue
constexpr int32_t kLevelA00 = 0xA00;
constexpr uint32_t kLogHeaderSize = 12288;
constexpr uint32_t kOpenKeep = 79;  // create or open, read and write, keep
constexpr uint8_t kKindLogHeader = 8, kKindDatalinkCfg = 5, kKindPathCfg = 22, kKindLinkControl = 20,
                  kKindLinkManager = 21;

enum : int32_t { kStart = 0, kData = 2, kReading = 3, kEnded = 6, kStopping = 7, kAfterError = 8, kAfterWarning = 9 };

uint16_t levelOf(const SQLU_BUFMAN_CB* bm) { return uint16_t(bm->rst.level & 0xF00); }

bool bitSet(const SQLU_BUFMAN_CB* bm, uint32_t pool) {
    return pool < 0x8000 && (bm->rst.restoreBitmap[pool / 8] & (0x80 >> (pool & 7))) != 0;
}

bool stopAsked(const SQLU_BUFMAN_CB* bm) {
    const SQLUD_RUN* run = bm->agent ? bm->agent->rst.run : nullptr;
    return run && __atomic_load_n(&run->stop, __ATOMIC_ACQUIRE) != 0;
}

// A failed step: recorded, reported to the agent, state 8.
int32_t reported(SQLU_BUFMAN_CB* bm, int32_t code) {
    if (code == 0) return 0;
    sqlubBufManReportError(bm, code);
    bm->rst.state = kAfterError;
    return code;
}

int32_t loopError(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* reason) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, "Restore buffer manipulator: unexpected message or queue failure",
                    reason, std::strlen(reason), SQLT_LEVEL_SEVERE);
    return reported(bm, sqluSetErrName(kFn, 142, 142, &bm->errorRecord, SQLU_SQLCODE_QUEUE, reason));
}

// Reads the next message of the thread's queue: 0, or the queue's code.
int readMsg(SQLU_BUFMAN_CB* bm, uint8_t* area, int32_t timeout) {
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    std::memset(area, 0, kArea);
    head->length = kArea;
    return sqluReadMsg(&bm->listenQ, head, timeout == 0 ? 2u : 1u, timeout, &bm->queueStats);
}

uint32_t agentSender(const SQLU_BUFMAN_CB* bm) { return bm->agent->eduList[0].queue.agentEduId; }

// The details (token map) of a table space, or none.
SQLUD_TABLESPACE_DETAILS* detailsOf(SQLU_BAGT_CB* agent, uint16_t pool) {
    for (uint32_t i = 0; i < agent->rst.detailCount; ++i)
        if (agent->rst.details[i].poolId == pool) return &agent->rst.details[i];
    return nullptr;
}

int32_t writeTablespaceObject(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const sqluboh& h = r.header;
    if (!bitSet(bm, h.pool)) return 0;
    const bool incremental = (bm->agent->restore.incrementalBits & 0x10) != 0;
    if (incremental && h.position == 0 && h.type != 23 && h.type != 24)
        if (const int32_t rc = sqludAddObjectToTokenMap(bm, detailsOf(bm->agent, uint16_t(h.pool)), &h)) return rc;
    return sqludWriteObject(bm);
}

// The image's log control: 12288 bytes, or the piece length at level 0x600.
int32_t keepLogHeader(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    const uint32_t length = levelOf(bm) == 0x600 ? r.dataLength : kLogHeaderSize;
    if (length > sizeof a.imageLogHeader || r.dataLength < length)
        return sqluSetErr(kFn, 30, 31, &bm->errorRecord, SQLUD_SQLCODE_BAD_TYPE);
    std::memcpy(a.imageLogHeader, r.data, length);
    a.logFileHeader = a.imageLogHeader;
    return 0;
}

void putU32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
uint32_t getU32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The linked-file control data (type 20): the 336-byte record and the
// 4096-byte blocks in ascending order of their sequence word (+4).
int32_t keepLinkControl(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    SQLUD_RUN* run = bm->agent->rst.run;
    if (!run) return sqluSetErr(kFn, 40, 41, &bm->errorRecord, SQLUD_SQLCODE_INTERNAL);
    const uint32_t size = r.header.objectSize;
    const uint32_t length = r.dataLength;
    if (size == 332 || size == 4096) {
        if (length == 332 && !run->linkRecord) {
            run->linkRecord = new (std::nothrow) uint8_t[336]();
            if (!run->linkRecord) return sqluSetErr(kFn, 42, 43, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
            std::memcpy(run->linkRecord, r.data, 332);
            putU32(run->linkRecord + 332, 1);
        }
        return 0;
    }
    if (length == 336 && r.header.position == 0) {
        delete[] run->linkRecord;
        run->linkRecord = new (std::nothrow) uint8_t[336]();
        if (!run->linkRecord) return sqluSetErr(kFn, 44, 45, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
        std::memcpy(run->linkRecord, r.data, 336);
        putU32(run->linkRecord + 332, 2);
        return 0;
    }
    if (length == 4096 && r.header.position > 0) {
        auto* block = new (std::nothrow) SQLUD_LINK_BLOCK();
        if (!block) return sqluSetErr(kFn, 46, 47, &bm->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
        std::memcpy(block->bytes, r.data, 4096);
        putU32(block->bytes, 0);
        const uint32_t value = getU32(block->bytes + 4);
        SQLUD_LINK_BLOCK** at = &run->linkChain;
        while (*at && getU32((*at)->bytes + 4) <= value) at = &(*at)->next;
        block->next = *at;
        *at = block;
        return 0;
    }
    return sqluSetErr(kFn, 48, 49, &bm->errorRecord, SQLUD_SQLCODE_BAD_TYPE);
}

// State 0: the agent's INITIATE (the first manipulator) or CONTINUE.
void atStart(SQLU_BUFMAN_CB* bm, const uint8_t* area) {
    const auto* head = reinterpret_cast<const SQLU_MSG_HEAD*>(area);
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    if (head->sender != agentSender(bm)) {
        r.state = kEnded;
        return;
    }
    // The image is known once the agent accepted its first header.
    sqluMediaHeaderFields image;
    sqluGetMediaHeader(bm->agent->mediaHeader, image);
    r.level = image.level;
    // The walk steps by the image's own buffers: the reader's buffer may
    // hold several of them when the restore's buffer size differs.
    r.imageTransferSize = image.transferSize ? image.transferSize : bm->agent->rst.imageBufferSize;
    if (head->kind == sqluKind::SQLU_INITIATE_MSG) {
        std::memcpy(r.initiate, area, sizeof r.initiate);
        // A load copy's restore: its end message is the end of the copy.
        if (head->action == SQLU_ACTION_LOAD_COPY_RESTORE) r.operation = 3, bm->action = 3;
        (void)reported(bm, sqludRestoreInitialData(bm));
        return;
    }
    if (head->kind == sqluKind::SQLU_CONTINUE_MSG) {
        if (reported(bm, sqludBufManContinue(bm)) == 0) (void)reported(bm, sqludRestoreNextObject(bm));
        return;
    }
    r.state = kEnded;
}

// States 2 and 3: the messages of the data phase.
void inData(SQLU_BUFMAN_CB* bm, const uint8_t* area) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    switch (reinterpret_cast<const SQLU_MSG_HEAD*>(area)->kind) {
    case sqluKind::SQLU_CONTINUE_MSG:
        (void)reported(bm, sqludRestoreNextObject(bm));
        return;
    case sqluKind::SQLU_TERMINATE_MSG:
        r.state = kStopping;
        r.terminated = 1;
        return;
    case sqluKind::SQLU_END_OF_RESTORE_MSG:
        if (reported(bm, sqludReturnBuffer(bm)) == 0) (void)reported(bm, sqludRestoreEnd(bm));
        return;
    case sqluKind::SQLU_END_OF_COPY_MSG: {
        // Exactly the buffers queued now are restored before the end.
        uint32_t queued = 0;
        (void)sqloqque(&bm->fullQ, &queued);
        for (uint32_t i = 0; i < queued && r.state != kAfterError; ++i) (void)reported(bm, sqludRestoreNextObject(bm));
        if (r.state != kAfterError && reported(bm, sqludReturnBuffer(bm)) == 0) (void)reported(bm, sqludRestoreEnd(bm));
        return;
    }
    default:
        (void)loopError(bm, 50, SQLU_QTOKEN_UNEXPECTED);
    }
}

void afterCondition(SQLU_BUFMAN_CB* bm, const uint8_t* area) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const uint32_t kind = reinterpret_cast<const SQLU_MSG_HEAD*>(area)->kind;
    if (kind == sqluKind::SQLU_CONTINUE_MSG && r.state == kAfterWarning) {
        (void)reported(bm, sqludRestoreNextObject(bm));
        return;
    }
    r.terminated = kind == sqluKind::SQLU_TERMINATE_MSG;
    r.state = kStopping;
}

void stateLoop(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    alignas(8) uint8_t area[kArea];
    r.state = kStart;
    while (r.state != kEnded) {
        if (stopAsked(bm) && r.state != kStopping) r.state = kStopping;
        switch (r.state) {
        case kStart:
        case kData:
        case kAfterError:
        case kAfterWarning: {
            const int rc = readMsg(bm, area, -1);
            if (rc != 0) {
                // A queue the agent took away ends the thread; a failed read
                // in the data phase is reported first.
                if (r.state == kData && !stopAsked(bm)) (void)loopError(bm, 60, SQLU_QTOKEN_READ);
                r.state = kStopping;
                break;
            }
            if (r.state == kStart) atStart(bm, area);
            else if (r.state == kData) inData(bm, area);
            else afterCondition(bm, area);
            break;
        }
        case kReading:
            if (sqluQueueHasMsgs(&bm->listenQ)) {
                if (readMsg(bm, area, 0) == 0) inData(bm, area);
            } else {
                (void)reported(bm, sqludRestoreNextObject(bm));
            }
            break;
        case kStopping:
            r.state = kEnded;
            break;
        default:
            r.state = kEnded;
        }
    }
}

}  // namespace

int32_t sqludBufManAttach(SQLU_BUFMAN_CB* bm) {
    // The page store's services for this thread: its writes and flushes.
    SQLB_GLOBALS* storage = bm->agent->rst.storage;
    if (storage && sqlbInitEDU(storage) != 0)
        return sqluSetErr(kFn, 10, 11, &bm->errorRecord, -2055);
    return 0;
}

int32_t sqludRestoreNextObject(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    r.state = kReading;
    if (const int32_t rc = sqludGetNextObject(bm)) return rc;
    if (r.notABuffer) return 0;
    switch (r.kind) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 16: case 17: case 23: case 24:
        return writeTablespaceObject(bm);
    case 12: case 14: case 15:
        return bitSet(bm, r.header.pool) ? sqludWritePoolPages(bm) : 0;
    case kKindLogHeader:
        return keepLogHeader(bm);
    case SQLUD_KIND_TAIL:
        return 0;
    case kKindLinkControl:
        return keepLinkControl(bm);
    case kKindLinkManager:
        return sqludWriteRestoredFile(bm);
    case kKindDatalinkCfg:
        if (levelOf(bm) >= kLevelA00) break;
        return sqludRestoreDatalinkCfg(bm);
    case kKindPathCfg:
        if (levelOf(bm) >= kLevelA00) break;
        return sqludRestorePathCfg(bm);
    default:
        break;
    }
    return sqluSetErrInt(kFn, 20, 21, &bm->errorRecord, SQLUD_SQLCODE_BAD_TYPE, int32_t(r.kind));
}

int32_t sqludRestorePathCfg(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    char path[SQLUD_PATH_SIZE + 16];
    const char* folder = bm->agent->dbPath;
    const size_t n = std::strlen(folder);
    std::snprintf(path, sizeof path, "%s%skvtpath.cfg", folder, n && folder[n - 1] != '/' ? "/" : "");
    auto fail = [&](uint32_t probe) {
        return sqluSetErrULongText(kFn, probe, probe + 1, &bm->errorRecord, SQLUD_SQLCODE_FILE, 4, "kvtpath.cfg");
    };
    // Made in the database folder only, without following a link.
    SQLO_FHANDLE handle = -1;
    const int opened = sqloopenp(path, kOpenKeep | SQLO_OPEN_NO_LINK, 0600, &handle);
    if (opened != 0 && opened != SQLO_FILE_EXISTED) return fail(70);
    int32_t code = 0;
    if (sqlonewsize(handle, 0, 0) != 0) code = fail(72);
    while (code == 0) {
        size_t written = 0;
        if (sqlochgfileptr(handle, r.header.position, 0, 0, nullptr) != 0 ||
            sqlowrite(handle, r.data, r.dataLength, &written) != 0 || written != r.dataLength) {
            code = fail(74);
            break;
        }
        if (uint64_t(r.header.position) + r.dataLength >= r.header.objectSize) break;
        if ((code = sqludGetNextObject(bm)) != 0) break;
        if (r.kind != kKindPathCfg) code = sqluSetErrInt(kFn, 76, 77, &bm->errorRecord, SQLUD_SQLCODE_SECTION, r.kind);
    }
    if (code == 0 && sqlofsync(handle) != 0) code = fail(78);
    if (sqloclose(handle) != 0 && code == 0) code = fail(80);
    return code;
}

void sqludBufManMain(void* start, uint32_t size) {
    SQLUD_BM_START s;
    if (!start || size < sizeof s) return;
    std::memcpy(&s, start, sizeof s);
    auto* bm = new (std::nothrow) SQLU_BUFMAN_CB();
    if (!bm) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 1, "Restore buffer manipulator: no control block", nullptr, 0,
                        SQLT_LEVEL_SEVERE);
        if (s.entry) sqluEduPostEnded(&s.entry->signals);
        return;
    }
    bm->action = 1;
    bm->agent = s.agent;
    bm->number = s.number;
    // The entry's id and live mark are the agent's, written when it spawned
    // this thread.
    bm->eduEntry = s.entry;
    sqlubFillBufManCB(bm);
    int32_t rc = sqludBufManAttach(bm);
    if (rc == 0) rc = sqlubBufManInit(bm, 0);
    if (rc == 0) {
        stateLoop(bm);
        (void)sqludBufManFinish(bm);
    }
    // Nothing of the agent's is touched once the ended event is posted.
    (void)sqlubBufManTerm(bm);
    sqlbTermEDU();
    delete bm;
}
