// The piece loop and the whole objects of the section writers (sectionpieces.h).
#include "sectionpieces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtimage.h"
#include "sqlubackup.h"

namespace sqlubsfp {

namespace {
constexpr uint32_t kFn = SQLUB_FN_SECTIONS;
constexpr uint32_t kGranule = 4096;  // the compression's granule of byte objects
}  // namespace

// Starts a fresh header for the next object. Callers that do not yet know the length pass 0 and
// set objectSize before the first piece. A name too long for its field is cut and still
// terminated.
void setObject(SQLU_BUFMAN_CB* bm, uint8_t type, const char* name, uint32_t length) {
    const uint16_t online = uint16_t(bm->agent->request.online);
    const uint16_t flags = uint16_t(bm->sectionFlags & 0xFF);
    bm->object = sqluboh{};
    bm->object.type = type;
    bm->object.objectSize = length;
    bm->object.online = online;
    bm->object.flags = flags;
    std::snprintf(bm->object.name, sizeof bm->object.name, "%s", name);
}

// Names the current object in the message, so setObject must have run for this section.
int32_t failed(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* reason) {
    const int32_t code = sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_SECTION_FAILED, bm->object.name,
                                         reason);
    sqlubBufManReportError(bm, code);
    return code;
}

int32_t failedZrc(SQLU_BUFMAN_CB* bm, uint32_t probe, int rc) {
    const int32_t code = sqluSetErrZrc(kFn, probe, probe, &bm->errorRecord, rc);
    sqlubBufManReportError(bm, code);
    return code;
}

// Reserves space, lets `read` fill it and finishes the piece, until `length` bytes are done. The
// offset advances by what `read` delivered, not by what was asked, so short reads are fine.
int32_t pieceLoop(SQLU_BUFMAN_CB* bm, uint64_t length, uint32_t minimum, uint32_t granule, const PieceReader& read) {
    for (uint64_t offset = 0; offset < length;) {
        if (offset > UINT32_MAX) return failed(bm, 10, "5");
        int64_t room = -1;
        uint8_t* data = nullptr;
        if (int32_t rc = sqlubReserveSlot(bm, &room, &data, minimum)) return rc;
        uint64_t want = std::min<uint64_t>(uint64_t(room), length - offset);
        // Rounds down to whole granules: with a granule of 16384 and 40000 bytes wanted, 7232 are
        // taken off and 32768 remain. A want below one granule is left as it is.
        if (granule > 1 && want > granule) want -= want % granule;
        uint32_t got = 0;
        if (int32_t rc = read(offset, uint32_t(want), data, &got)) {
            if (!bm->compr.work) sqlubDropSlot(bm);
            return rc;
        }
        if (got == 0) {
            // The file ended before its size: what was there is written.
            if (!bm->compr.work) sqlubDropSlot(bm);
            return 0;
        }
        if (int32_t rc = sqlubFinishPiece(bm, data, got, uint32_t(offset), 1, kGranule)) return rc;
        offset += got;
    }
    return 0;
}

// For data that must fit in one reservation. With length 0 only the object header is written, and
// `data` may be null.
int32_t wholeObject(SQLU_BUFMAN_CB* bm, const void* data, uint32_t length) {
    if (int32_t rc = sqlubReserveBytes(bm, length)) return rc;
    if (length) std::memcpy(bm->slotData, data, length);
    sqlubWriteObjectHeader(bm, length, 0);
    bm->slotData = nullptr;
    return 0;
}

int32_t emptyObject(SQLU_BUFMAN_CB* bm) { return wholeObject(bm, nullptr, 0); }

void folderFile(const SQLU_BUFMAN_CB* bm, const char* name, char* path, size_t size) {
    const char* folder = bm->agent->dbPath;
    const size_t n = std::strlen(folder);
    // Adds a slash only where the folder lacks one: "/db" and "/db/" both give "/db/name".
    std::snprintf(path, size, "%s%s%s", folder, n && folder[n - 1] == '/' ? "" : "/", name);
}

}  // namespace sqlubsfp
