// What the initial sections' routines share: the object kinds, the walk of
// one section's pieces and the checks of the next header.
#pragma once

#include <cstdint>

#include "restorebuffer.h"
#include "restorerun.h"
#include "sqlubufman.h"
#include "sqluint.h"

namespace sqludinit {

inline constexpr uint32_t kFn = SQLUD_FN_INITIAL;
inline constexpr uint8_t kConfig = 7, kPoolList = 9, kHistory = 10, kPoolTable = 11, kBufferPool = 18,
                         kStartMarker = 19, kDbFile = 22, kMirror = 25, kLibrary = 27, kComprData = 28,
                         kEndInitial = 31;
inline constexpr uint16_t kLevelWithMarker = 0x800, kLevelWithEnd = 0xA00;

// The kind of the next header (13 at the tail), or the error reported.
int32_t peekKind(SQLU_BUFMAN_CB* bm, uint8_t* kind);
// -2530 naming the type met where another was required.
int32_t wrongSection(SQLU_BUFMAN_CB* bm, uint32_t probe, uint8_t kind);
// -2048 with its reason and the object's or file's name.
int32_t fileError(SQLU_BUFMAN_CB* bm, uint32_t probe, unsigned long reason, const char* name);

// The piece held is the object's last one.
inline bool lastPiece(const SQLUD_RESTORE_BUFMAN& r) {
    return uint64_t(r.header.position) + r.dataLength >= r.header.objectSize;
}

// The object at the next header must be of `kind`; each of its pieces (the
// first included) goes to `each`. The block holds the last piece after it.
template <typename F>
int32_t sectionPieces(SQLU_BUFMAN_CB* bm, uint8_t kind, F each) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    uint8_t next = 0;
    if (const int32_t rc = peekKind(bm, &next)) return rc;
    if (next != kind) return wrongSection(bm, 1, next);
    for (;;) {
        if (const int32_t rc = sqludGetNextObject(bm)) return rc;
        if (r.notABuffer) return sqluSetErrName(kFn, 2, 2, &bm->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_READ);
        if (r.kind != kind) return wrongSection(bm, 3, r.kind);
        if (const int32_t rc = each()) return rc;
        if (lastPiece(r)) return 0;
    }
}

}  // namespace sqludinit
