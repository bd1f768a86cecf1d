// The value bytes of the long-field and LOB managers appended to a
// formatter's transfer buffer of the object: whole units (512-byte sectors
// or 1 KB blocks) behind the buffer's used size, a new buffer when the
// units do not follow the buffer's last, when the buffer is full or when
// the last piece ended an extent of an object addressed by pool page.
#include <algorithm>
#include <cstring>

#include "sqlulbm.h"
#include "sqluint.h"
#include "sqlullong.h"

namespace {

constexpr int32_t kInterrupted = -3005;

struct Kind {
    uint32_t unitBytes;
    uint8_t objectType, poolType;
    const char* probe;
    const char* getToken;   // the token of a failed take of a buffer
    const char* putToken;   // and of a failed hand-on
};
constexpr Kind kKinds[SQLU_LONG_KINDS] = {
    {SQLD_LF_SECTOR, SQLU_OBJHDR_LF, SQLU_OBJHDR_LF_POOL, "SQLULLFA", "2", "3"},
    {SQLD_LOB_BLOCK, SQLU_OBJHDR_LOB, SQLU_OBJHDR_LOB_POOL, "SQLULWLOB", nullptr, nullptr},
};

bool quiet(int rc) { return rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED || rc == kInterrupted; }

const SQLB_OBJECT_DESC& objectOf(const SQLU_LONG_STATE& s, int kind) {
    return kind == SQLU_LONG_LF ? s.lfObj : s.lobObj;
}

bool byPool(const SQLB_OBJECT_DESC& o) { return o.poolType == SQLB_POOL_DMS; }

// A failed take or hand-on: quiet for the interrupt results, else -2044
// in the formatter's sqlca.
int queueFailure(SQLU_LONG_FRM* f, int kind, int rc, const char* what, const char* token) {
    if (quiet(rc)) return rc;
    sqluReportErrToDiag(what, rc, kind, __LINE__, "sqlullfb.C");
    const char* tokens[] = {token};
    (void)sqlulumw(f->cacb, SQLU_SQLCODE_QUEUE, token ? 1 : 0, nullptr, token ? tokens : nullptr, kKinds[kind].probe,
                   f->ca, 1);
    return SQLU_SQLCODE_QUEUE;
}

int32_t room(const SQLU_TBUF* b) { return b->bufferSize - b->usedSize; }

// A fresh buffer with its object header: no data yet, the first unit given.
int takeBuffer(SQLU_LONG_FRM* f, int kind, uint32_t unit, uint32_t headerUnit) {
    SQLU_LONG_STATE* s = f->cacb->pLoadACB->longState;
    SQLU_TBUF* b = nullptr;
    const int rc = sqlulGetBuff(f->cacb, &b, f->freeQ, f->ca);
    if (rc != 0 || b == nullptr) return queueFailure(f, kind, rc ? rc : SQLU_SQLCODE_QUEUE, "sqlulGetBuff", kKinds[kind].getToken);
    std::memset(b->ptrBuffer, 0, SQLU_TBUF_OBJ_HEADER);
    const SQLB_OBJECT_DESC& o = objectOf(*s, kind);
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.poolId = o.poolId;
    h.objectId = o.objectId;
    h.type = byPool(o) ? kKinds[kind].poolType : kKinds[kind].objectType;
    h.firstPage = headerUnit;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    b->usedSize = SQLU_TBUF_OBJ_HEADER;
    b->bufClass = SQLU_TBUF_CLASS_PLAIN;
    b->writeToDatabase = 1;
    b->writeToCopy = int32_t(s->copyRequested);
    b->ptrNext = nullptr;
    f->cur[kind] = SQLU_LONG_BUF{b, unit, 0};
    return 0;
}

void grow(SQLU_TBUF* b, uint32_t bytes) {
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(b->ptrBuffer, &h);
    h.dataLength += bytes;
    sqlulWriteObjHeader(b->ptrBuffer, &h);
    b->usedSize += int32_t(bytes);
}

}  // namespace

extern "C" void sqlulLongExtentFit(uint32_t unit, uint32_t unitsPerPage, uint32_t extentPages,
                                   uint32_t poolPageOfUnit, uint32_t* fitUnits, uint32_t* poolUnit) {
    // The object's extent of pages [e x, (e + 1) x) lies contiguous in the
    // pool: the piece may run to its end, not past it.
    const uint64_t extentUnits = uint64_t(unitsPerPage) * (extentPages ? extentPages : 1);
    const uint64_t end = (unit / extentUnits + 1) * extentUnits;
    *fitUnits = uint32_t(end - unit);
    *poolUnit = poolPageOfUnit * unitsPerPage + unit % unitsPerPage;
}

extern "C" int sqlulLongHandOn(SQLU_LONG_FRM* f, int kind) {
    SQLU_LONG_BUF& cur = f->cur[kind];
    SQLU_TBUF* b = cur.buf;
    cur = SQLU_LONG_BUF{};
    if (b == nullptr) return 0;
    // The buffer manipulator passes it to the copy when its writeToCopy is
    // set: a buffer is in one queue at a time.
    const int rc = sqlulPutBuff(f->cacb, b, f->bmQ, nullptr);
    return rc ? queueFailure(f, kind, rc, "sqlulPutBuff", kKinds[kind].putToken) : 0;
}

extern "C" int sqlulLongAppend(SQLU_LONG_FRM* f, int kind, uint32_t unit, uint32_t length, const void* data) {
    SQLU_LONG_STATE* s = f->cacb->pLoadACB->longState;
    const Kind& k = kKinds[kind];
    const SQLB_OBJECT_DESC& o = objectOf(*s, kind);
    const uint32_t unitsPerPage = o.pageSize / k.unitBytes;
    // A value of 0 bytes still takes one unit.
    uint32_t units = length ? (length - 1) / k.unitBytes + 1 : 1;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint64_t left = data ? length : 0;
    while (units) {
        SQLU_LONG_BUF& cur = f->cur[kind];
        if (cur.buf && (cur.nextUnit != unit || cur.extentEnded || room(cur.buf) < int32_t(k.unitBytes)))
            if (int rc = sqlulLongHandOn(f, kind)) return rc;
        uint32_t fit = units, headerUnit = unit, extentFit = 0;
        if (byPool(o)) {
            uint32_t poolPage = 0;
            if (int rc = sqlbLoadGetExtent(f->cacb->pDbCB->globals, &o, unit / unitsPerPage, &poolPage, nullptr)) {
                sqluReportErrToDiag("sqlbLoadGetExtent", rc, kind, __LINE__, "sqlullfb.C");
                return rc;
            }
            sqlulLongExtentFit(unit, unitsPerPage, o.extentSize, poolPage, &extentFit, &headerUnit);
            fit = std::min(fit, extentFit);
        }
        if (!cur.buf)
            if (int rc = takeBuffer(f, kind, unit, headerUnit)) return rc;
        // What fits the extent and the buffer's room.
        fit = std::min<uint32_t>(fit, uint32_t(room(cur.buf)) / k.unitBytes);
        const uint32_t bytes = fit * k.unitBytes;
        uint8_t* at = cur.buf->ptrBuffer + cur.buf->usedSize;
        const uint32_t n = uint32_t(std::min<uint64_t>(left, bytes));
        if (n) std::memcpy(at, from, n);
        std::memset(at + n, 0, bytes - n);
        grow(cur.buf, bytes);
        from += n;
        left -= n;
        units -= fit;
        unit += fit;
        cur.nextUnit = unit;
        cur.extentEnded = byPool(o) && fit == extentFit;
    }
    return 0;
}
