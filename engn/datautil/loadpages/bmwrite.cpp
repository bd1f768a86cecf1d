// The buffer manipulators' write of one page buffer: the direct-write
// request built from the buffer's object header, the write, the checksums
// and the completion of a RIDder buffer's header from its first page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "kvtrecord.h"
#include "sqlulbm.h"

namespace {

constexpr const char* kModule = "sqlulbuf.C";
constexpr kvtRecordField kPoolPage = {4, 4}, kObjectPage = {16, 4};
constexpr size_t kPageHeader = 24;

int badBuffer(sqlulBMCB* bm, const char* probe, int32_t line) {
    sqluReportErrToDiag("Error: ", SQLU_SQLCODE_BAD_BUFFER, 0, line, kModule);
    const char* tokens[] = {"buffer", "1"};
    const uint16_t lengths[] = {6, 1};
    (void)sqlulumw(bm->cacb, SQLU_SQLCODE_BAD_BUFFER, 2, lengths, tokens, probe, &bm->ca, 1);
    return SQLU_SQLCODE_BAD_BUFFER;
}

int internal(sqlulBMCB* bm, const char* what, int32_t value, int32_t line) {
    sqluReportErrToDiag(what, value, 0, line, kModule);
    char token[16];
    std::snprintf(token, sizeof token, "%d", value);
    const char* tokens[] = {token};
    const uint16_t lengths[] = {uint16_t(std::strlen(token))};
    (void)sqlulumw(bm->cacb, SQLU_SQLCODE_INTERNAL, 1, lengths, tokens, "sqluWriteBufToDB", &bm->ca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

bool matches(const SQLB_OBJECT_DESC* o, const SQLU_OBJ_HEADER_FIELDS& h) {
    return o && o->poolId == h.poolId && o->objectId == h.objectId;
}

// The object and the addressing of a header type; null for a type the
// manipulator does not write or a type-12 header that names none of the
// table's objects (no write is attempted without a descriptor).
SQLB_OBJECT_DESC* objectOf(sqlulBMCB* bm, const SQLU_OBJ_HEADER_FIELDS& h, uint32_t* addressing, uint32_t* unit) {
    *unit = SQLB_UNIT_PAGES;
    *addressing = SQLB_ADDR_OBJECT;
    switch (h.type) {
    case SQLU_OBJHDR_DATA: return bm->dataObj;
    case SQLU_OBJHDR_INDEX: return bm->indexObj;
    case SQLU_OBJHDR_LOB_ALLOC: return bm->lobAllocObj;
    case SQLU_OBJHDR_BY_POOL:
        *addressing = SQLB_ADDR_POOL;
        for (SQLB_OBJECT_DESC* o : {bm->dataObj, bm->indexObj, bm->lobAllocObj})
            if (matches(o, h)) return o;
        return nullptr;
    case SQLU_OBJHDR_LOB_POOL: *addressing = SQLB_ADDR_POOL; [[fallthrough]];
    case SQLU_OBJHDR_LOB: *unit = SQLB_UNIT_BLOCKS; return bm->lobObj;
    case SQLU_OBJHDR_LF_POOL: *addressing = SQLB_ADDR_POOL; [[fallthrough]];
    case SQLU_OBJHDR_LF: *unit = SQLB_UNIT_SECTORS; return bm->longObj;
    default: return nullptr;
    }
}

uint32_t unitBytes(uint32_t unit, uint32_t pageSize) {
    return unit == SQLB_UNIT_BLOCKS ? 1024u : unit == SQLB_UNIT_SECTORS ? 512u : pageSize;
}

uint32_t pageSizeOf(sqlulBMCB* bm, uint16_t poolId) {
    // A set-up descriptor of the table in that pool knows it; the pool's
    // query counts the pool's pages, too slow for every write.
    for (const SQLB_OBJECT_DESC* o : {bm->dataObj, bm->indexObj, bm->lobAllocObj, bm->lobObj, bm->longObj})
        if (o && o->poolId == poolId && o->pageSize) return o->pageSize;
    SQLB_POOL_INFO pool{};
    if (sqlbQryPool(bm->globals, poolId, &pool) == 0 && pool.pageSize) return pool.pageSize;
    return bm->dataObj ? bm->dataObj->pageSize : 4096;
}

}  // namespace

extern "C" int sqluSetDirectWriteCB(sqlulBMCB* bm, uint32_t pageSize, SQLB_DIRECT_IO_CB* r) {
    *r = SQLB_DIRECT_IO_CB{};
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(bm->header, &h);
    uint32_t addressing = 0, unit = 0;
    SQLB_OBJECT_DESC* object = objectOf(bm, h, &addressing, &unit);
    if (!object) return badBuffer(bm, "sqluSetDirectWriteCB", __LINE__);
    // The header is read back from a buffer other EDUs filled: the pages
    // must be whole units inside what the buffer holds.
    const uint32_t bytes = unitBytes(unit, pageSize);
    const SQLU_TBUF* buf = bm->currentBuf;
    const uint64_t end = uint64_t(h.dataOffset) + h.dataLength;
    if (h.dataLength == 0 || h.dataLength % bytes != 0 || h.dataOffset < SQLU_TBUF_OBJ_HEADER ||
        (buf && end > uint64_t(buf->usedSize)) || (buf && end > uint64_t(buf->bufferSize)))
        return internal(bm, "Bad buffer length", int32_t(h.dataLength), __LINE__);
    r->object = object;
    r->addressing = addressing;
    r->count = h.dataLength / bytes;
    r->poolUnit = r->objectUnit = h.firstPage;
    r->unit = unit;
    r->buffer = bm->header + h.dataOffset;
    r->globals = bm->globals;
    r->ioFlags = sqluBufferedIOEnabled(bm->globals, object, bm->ioFlags) ? SQLB_IO_BUFFERED : SQLB_IO_WRITE_THROUGH;
    return 0;
}

extern "C" int sqluWriteBufToDB(sqlulBMCB* bm) {
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(bm->header, &h);
    if (int rc = sqluSetDirectWriteCB(bm, pageSizeOf(bm, h.poolId), &bm->request)) return rc;
    const int rc = sqlbDirectWrite(&bm->request);
    if (rc == 0) return 0;
    const int32_t code = sqlulErrToSqlca(bm->cacb, &bm->ca, "sqluWriteBufToDB", rc);
    return bm->ca.sqlcode < 0 ? bm->ca.sqlcode : code;
}

extern "C" int sqluBufFollows(const sqlulBMCB* bm, const SQLU_TBUF* prev, const SQLU_TBUF* next, uint32_t pageSize,
                              uint32_t bytes) {
    if (!bm->dataObj || pageSize == 0 || !prev || !next) return 0;
    if (next->eyeCatcher != SQLU_TBUF_EYECATCHER || next->bufClass != SQLU_TBUF_CLASS_PAGES) return 0;
    SQLU_OBJ_HEADER_FIELDS a, b;
    sqlulReadObjHeader(prev->ptrBuffer, &a);
    sqlulReadObjHeader(next->ptrBuffer, &b);
    // Whole pages inside their buffers (a RIDder page buffer's write names
    // the data object by pool page, whatever its header says).
    for (const auto* h : {&a, &b})
        if (h->dataOffset != SQLU_TBUF_OBJ_HEADER || h->dataLength == 0 || h->dataLength % pageSize != 0) return 0;
    if (uint64_t(a.dataLength) + SQLU_TBUF_OBJ_HEADER > uint64_t(prev->bufferSize) ||
        uint64_t(b.dataLength) + SQLU_TBUF_OBJ_HEADER > uint64_t(next->bufferSize))
        return 0;
    if (uint64_t(bytes) + b.dataLength > SQLU_BM_GATHER_BYTES) return 0;
    // The pages as the pages themselves name them: by pool page in extent
    // mode, else by object page (an object's pages lie in its file in order).
    const kvtRecordField at = bm->tsRelative ? kPoolPage : kObjectPage;
    uint32_t first = 0, second = 0;
    (void)kvtGet32(prev->ptrBuffer + SQLU_TBUF_OBJ_HEADER, kPageHeader, at, &first);
    (void)kvtGet32(next->ptrBuffer + SQLU_TBUF_OBJ_HEADER, kPageHeader, at, &second);
    return uint64_t(first) + a.dataLength / pageSize == second ? 1 : 0;
}

extern "C" void sqluSetCurrentBuf(sqlulBMCB* bm, SQLU_TBUF* buf) {
    buf->writeToCopy = bm->copyRequested;
    uint8_t* header = buf->ptrBuffer;
    SQLU_OBJ_HEADER_FIELDS h;
    sqlulReadObjHeader(header, &h);
    buf->usedSize = int32_t(h.dataLength) + SQLU_TBUF_OBJ_HEADER;
    // Pool-relative writes need the page's pool number, object-relative
    // ones its object number (on DMS the two differ).
    const uint8_t* first = header + SQLU_TBUF_OBJ_HEADER;
    (void)kvtGet32(first, kPageHeader, bm->tsRelative ? kPoolPage : kObjectPage, &h.firstPage);
    if (bm->dataObj) {
        h.objectId = bm->dataObj->objectId;
        h.poolId = bm->dataObj->poolId;
    }
    h.type = bm->tsRelative ? SQLU_OBJHDR_BY_POOL : SQLU_OBJHDR_DATA;
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    sqlulWriteObjHeader(header, &h);
    bm->currentBuf = buf;
    bm->header = header;
    buf->state = SQLU_TBUF_HELD;
}

extern "C" void sqluSetBufChkSums(sqlulBMCB*, SQLU_TBUF* chain, uint32_t pageSize) {
    for (SQLU_TBUF* b = chain; b; b = b->ptrNext) {
        SQLU_OBJ_HEADER_FIELDS h;
        sqlulReadObjHeader(b->ptrBuffer, &h);
        // Never past the data area, whatever the header says.
        const uint32_t room = b->bufferSize > SQLU_TBUF_OBJ_HEADER ? uint32_t(b->bufferSize - SQLU_TBUF_OBJ_HEADER) : 0;
        const uint32_t pages = std::min(h.dataLength, room) / pageSize;
        uint8_t* first = b->ptrBuffer + SQLU_TBUF_OBJ_HEADER;
        for (uint32_t i = 0; i < pages; ++i)
            sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(first + size_t(i) * pageSize), pageSize);
    }
}
