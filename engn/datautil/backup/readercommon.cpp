// What the readers of sqlubrd share (readercommon.h).
#include "readercommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace sqlubrd {

namespace {
// These helpers work on the slot and the current object kept in the manipulator block. A reader
// reserves a slot and fills it, then finishes the piece, passes the pages to storeRuns or gives
// the slot back. Plain and compressed backups part on bm->compr.work: a plain one gathers each run
// at the start of its slot, a compressed one passes the run from where it was read. Logging and
// reporting are separate steps, since logRead leaves the error record alone.
constexpr uint32_t kFn = SQLUB_FN_READERS;
constexpr uint32_t kLsnAt = 10;
}  // namespace

// The manipulator's own database agent comes first, the backup agent's engine agent is the
// fallback; null when there is no agent or no database.
SQLB_GLOBALS* globals(SQLU_BUFMAN_CB* bm) {
    sqle_agent_privatecb* agent = bm->dbAgent ? bm->dbAgent : bm->agent->engineAgent;
    return agent && agent->database ? agent->database->globals : nullptr;
}

bool online(const SQLU_BUFMAN_CB* bm) { return bm->agent->request.online != 0; }
bool incremental(const SQLU_BUFMAN_CB* bm) { return bm->agent->request.incremental != 0; }

int32_t report(SQLU_BUFMAN_CB* bm, int32_t code) {
    bm->errorPool = uint16_t(bm->object.pool);
    sqlubBufManReportError(bm, code);
    return code;
}

int32_t reportZrc(SQLU_BUFMAN_CB* bm, uint32_t probe, int rc) {
    return report(bm, sqluSetErrZrc(kFn, probe, probe, &bm->errorRecord, rc));
}

int32_t reportReason(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* reason) {
    return report(bm, sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_READER_FAILED, bm->object.name,
                                      reason));
}

void logRead(const SQLU_BUFMAN_CB* bm, uint32_t probe, const char* what, uint64_t page, uint64_t count, int rc) {
    char text[200];
    std::snprintf(text, sizeof text, "%s\nPool id: %u, object id: %u, kind: %u, page: %llu, units read: %llu\n", what,
                  unsigned(bm->object.pool), unsigned(bm->object.objectNumber), unsigned(bm->object.type),
                  static_cast<unsigned long long>(page), static_cast<unsigned long long>(count));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
}

int directRead(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t unit, uint32_t first, uint32_t count,
               uint8_t* into, uint32_t* done) {
    constexpr uint32_t kReadBytes = 65536;
    const uint32_t bytes = unit == SQLB_UNIT_PAGES ? bm->pageSize : unit == SQLB_UNIT_SECTORS ? 512 : SQLUB_LOB_UNIT;
    // At least one unit a read. With 4096-byte pages a chunk is 16 units, so 40 pages go as 16, 16
    // and 8.
    const uint32_t chunk = std::max<uint32_t>(1, kReadBytes / bytes);
    *done = 0;
    while (*done < count) {
        SQLB_DIRECT_IO_CB io{};
        io.object = object;
        io.addressing = SQLB_ADDR_OBJECT;
        io.count = std::min(chunk, count - *done);
        io.objectUnit = first + *done;
        io.unit = unit;
        io.buffer = into + uint64_t(*done) * bytes;
        io.globals = globals(bm);
        io.ioFlags = SQLB_IO_SCAN;
        const int rc = bm->containers > 1 ? sqlbpfParallelDirectIO(bm->parallelIO, SQLB_PIO_READ, &io, 0, 0)
                                          : sqlbDirectRead(&io);
        *done += io.done;
        // Units read before the failure are already counted in done, so a caller can still use
        // them.
        if (rc != 0) return rc;
        // Without this, a read that succeeds with nothing would repeat forever.
        if (io.done == 0) break;
    }
    return 0;
}

void releaseSlot(SQLU_BUFMAN_CB* bm) {
    if (!bm->compr.work) sqlubDropSlot(bm);
}

int32_t emptyPiece(SQLU_BUFMAN_CB* bm, uint32_t start) {
    if (bm->compr.work) return sqlubFinishPiece(bm, nullptr, 0, start, 1, bm->pageSize);
    if (int32_t rc = sqlubReserveBytes(bm, 0)) return rc;
    sqlubWriteObjectHeader(bm, 0, start);
    return 0;
}

bool pageChanged(const SQLU_BUFMAN_CB* bm, const uint8_t* page) {
    // An LSN equal to the reference counts as changed.
    return std::memcmp(page + kLsnAt, bm->reference, sizeof bm->reference) >= 0;
}

int32_t storeRuns(SQLU_BUFMAN_CB* bm, uint8_t* data, uint32_t count, uint32_t first,
                  const std::function<bool(uint32_t, const uint8_t*)>& changed, bool* atZero) {
    const uint32_t ps = bm->pageSize;
    const bool plain = bm->compr.work == nullptr;
    // A plain backup's slot: the reserved one first, then the room behind
    // each stored run. Every run lies at or behind the slot it goes into,
    // since each run after the first follows an unchanged page of at least
    // a slot header's size.
    bool haveSlot = true;
    uint8_t* slot = data;
    // Each call uses up the slot, so a later plain run first reserves the room left behind the
    // previous one. The move may overlap its source, hence memmove.
    auto store = [&](const uint8_t* source, uint32_t length, uint32_t start) -> int32_t {
        if (plain) {
            if (!haveSlot) {
                if (int32_t rc = sqlubReserveRest(bm)) return rc;
                slot = bm->slotData;
            }
            if (length && source != slot) std::memmove(slot, source, length);
            source = slot;
        }
        haveSlot = false;
        if (length == 0) {
            sqlubWriteObjectHeader(bm, 0, start);
            return 0;
        }
        return sqlubFinishPiece(bm, source, length, start, ps, ps);
    };
    // Has to run before the first run is stored, while the slot is still empty. A run that starts
    // at page 0 is itself the first piece; otherwise a plain backup shrinks its reserved slot to a
    // bare header, and the run follows in the room behind it.
    auto firstPiece = [&](uint32_t runStart) -> int32_t {
        if (!atZero || *atZero) return 0;
        *atZero = true;
        if (runStart == 0) return 0;
        if (!plain) return emptyPiece(bm, 0);
        if (int32_t rc = sqlubResizeSlot(bm, 0)) return rc;
        return store(nullptr, 0, 0);
    };
    uint32_t runStart = 0;
    bool inRun = false;
    // The extra turn at i == count closes a run that reaches the last page, without calling
    // changed past the data. With 8 pages of which 2, 3 and 7 changed, pages 2-3 are stored at i =
    // 4 and page 7 at i = 8.
    for (uint32_t i = 0; i <= count; ++i) {
        const bool yes = i < count && changed(i, data + uint64_t(i) * ps);
        if (yes && !inRun) runStart = i, inRun = true;
        if (yes || !inRun) continue;
        inRun = false;
        if (int32_t rc = firstPiece(first + runStart)) return rc;
        if (int32_t rc = store(data + uint64_t(runStart) * ps, (i - runStart) * ps, first + runStart)) return rc;
    }
    // Nothing was stored; the slot goes back before emptyPiece reserves one of its own.
    if (haveSlot && plain) sqlubDropSlot(bm);
    if (atZero && !*atZero) {
        *atZero = true;
        return emptyPiece(bm, 0);
    }
    return 0;
}

}  // namespace sqlubrd
