// LOB materialisation (sqlr.h): the bytes of a piece list's value, piece by
// piece, from the caller's read position on.
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlr.h"

namespace {

// Where the last call ended: the piece it was in and that piece's first
// byte in the value, so that a value read in order is walked once.
struct MatPos {
    const sqllf_cso* cso = nullptr;
    int32_t piece = 0;
    uint64_t start = 0;
    const sqllf_cso_piece* at = nullptr;
};

// The data of an in-memory piece; null for a kind kept elsewhere.
const unsigned char* pieceData(const sqllf_cso_piece* p, const sqllf_cso_piece* first) {
    const uint8_t kind = first->kind;
    const unsigned char* extra = sqllfPieceExtra(p);
    if (kind == SQLLF_CSO_INLINE) return extra + p->offset;
    if (kind == SQLLF_CSO_MEMORY || kind == SQLLF_CSO_MEMORY7 || kind == SQLLF_CSO_MEMORY8) {
        if (p->extra < sizeof(void*)) return nullptr;
        const unsigned char* data = nullptr;
        std::memcpy(&data, extra, sizeof data);
        return data ? data + p->offset : nullptr;
    }
    return nullptr;
}

}  // namespace

extern "C" KVT_EXPORT int sqlrimso(void*, const sqllf_cso* cso, void* buffer, uint32_t* length, uint64_t offset,
                                  uint32_t, uint16_t, void** position, uint32_t) {
    if (!cso || !length || !position || (*length && !buffer)) return SQLO_CALL_FAILED;
    auto* pos = static_cast<MatPos*>(*position);
    if (!pos) {
        pos = new (std::nothrow) MatPos;
        if (!pos) return SQLO_NO_MEMORY;
        *position = pos;
    }
    // A position of another value, or one past the offset asked, starts over.
    if (pos->cso != cso || pos->start > offset || !pos->at) *pos = MatPos{cso, 0, 0, sqllfFirstPiece(cso)};
    const sqllf_cso_piece* first = sqllfFirstPiece(cso);
    uint32_t done = 0;
    while (done < *length && pos->piece < cso->count) {
        const sqllf_cso_piece* p = pos->at;
        const uint64_t end = pos->start + p->length;
        if (offset + done < end) {
            const unsigned char* data = pieceData(p, first);
            if (!data) return SQLO_CALL_FAILED;
            const uint64_t in = offset + done - pos->start;
            const uint32_t n = uint32_t(end - (offset + done) < *length - done ? end - (offset + done) : *length - done);
            std::memcpy(static_cast<unsigned char*>(buffer) + done, data + in, n);
            done += n;
            if (done == *length) break;
        }
        pos->start = end;
        pos->at = sqllfNextPiece(p);
        ++pos->piece;
    }
    *length = done;
    return 0;
}

extern "C" KVT_EXPORT int sqlriFreeMatPos(void*, void** position) {
    if (!position) return SQLO_CALL_FAILED;
    delete static_cast<MatPos*>(*position);
    *position = nullptr;
    return 0;
}
