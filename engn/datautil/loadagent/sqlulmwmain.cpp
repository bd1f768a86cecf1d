// The load copy's media writer "kvtlmw<n>": the writing media controller
// (action 2) on the writer's own thread, its listen queue the writer's own,
// its full-buffer queue the load copy queue and its empty-buffer queue the
// free-buffer queue. The copy queue carries the load's page buffers, whose
// data area (object headers, each followed by its pages) is written whole
// as one transfer buffer of the copy image; each goes back to the
// free-buffer queue once written. A page buffer's object header keeps the
// load's field order (pool at 28, object at 300); the image's records keep
// the object at 28 and the table space at 300, which a reader of the copy
// reads: each header is put into the image's form before the write.
#include <cstring>
#include <new>
#include <unordered_map>

#include "imageformat.h"
#include "sqlt.h"
#include "sqlulbm.h"
#include "sqlulpipe.h"
#include "sqlumedia.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulmw.C";

// A page buffer as the controller sees it; the views live as long as the writer.
struct PageView {
    SQLU_XFER_BUFFER view;
    SQLU_TBUF* page;
};

// The transfer size is the agent's once its set-up has sized the buffers,
// before it initiates the writers.
struct Views {
    std::unordered_map<SQLU_TBUF*, PageView> pages;
    const SQLU_MW_PARMS* parms = nullptr;
};

// The buffer's records in the image's form; false for a record that
// runs past the buffer's used bytes (the buffer is then not written).
bool asImageRecords(SQLU_TBUF* page) {
    const uint32_t used = uint32_t(page->usedSize);
    uint32_t at = 0;
    while (at + SQLU_TBUF_OBJ_HEADER <= used) {
        uint8_t* h = page->ptrBuffer + at;
        if (!sqlulObjHeaderValid(h)) break;  // the rest of the buffer is zero
        SQLU_OBJ_HEADER_FIELDS f;
        sqlulReadObjHeader(h, &f);
        if (uint64_t(at) + SQLU_TBUF_OBJ_HEADER + f.dataLength > used) return false;
        uint32_t extra = 0;
        std::memcpy(&extra, h + 304, sizeof extra);  // a hole record's length
        sqluboh o;
        o.headerLength = 312;
        o.pieceLength = f.dataLength;
        // The load learns an object's size only at its end: the record
        // carries a size its own units lie within (units of 512 bytes or more).
        o.objectSize = f.firstPage + (f.dataLength + extra) / 512 + 1;
        o.objectNumber = uint16_t(f.objectId);
        o.type = f.type;
        o.position = f.firstPage;
        o.pool = f.poolId;
        o.extraLength = extra;
        sqluPutObjectHeader(o, h);
        at += SQLU_TBUF_OBJ_HEADER + f.dataLength;
    }
    return true;
}

// A page buffer of another size than the copy's transfer buffers would
// break the image's framing: it is no buffer this writer writes.
SQLU_XFER_BUFFER* viewOf(void* context, void* address) {
    auto* v = static_cast<Views*>(context);
    auto* page = static_cast<SQLU_TBUF*>(address);
    const int32_t transfer = v->parms->tbufSize;
    if (!page || page->eyeCatcher != SQLU_TBUF_EYECATCHER || transfer <= 0 || page->bufferSize != transfer ||
        !page->ptrBuffer) {
        sqluReportErrToDiag("Not a page buffer of the copy", page ? page->bufferSize : 0, transfer, __LINE__, kModule);
        return nullptr;
    }
    if (!asImageRecords(page)) {
        sqluReportErrToDiag("A copy record runs past its buffer", page->usedSize, transfer, __LINE__, kModule);
        return nullptr;
    }
    PageView& p = v->pages[page];
    p.page = page;
    p.view.size = uint32_t(transfer);
    p.view.used = uint32_t(page->usedSize);
    p.view.flags = 0;
    p.view.data = page->ptrBuffer;
    return &p.view;
}

void* addressOf(void*, SQLU_XFER_BUFFER* buffer) {
    auto* p = reinterpret_cast<PageView*>(buffer);
    p->page->usedSize = int32_t(buffer->used);
    return p->page;
}

}  // namespace

extern "C" void sqlulMWMain(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const auto* p = static_cast<const SQLU_EDU_PARMS*>(block);
    const auto* mw = static_cast<const SQLU_MW_PARMS*>(p->context);
    if (mw == nullptr || p->queueName == nullptr || mw->sequence == nullptr) {
        sqluReportErrToDiag("Media writer without its parameters", 0, 0, __LINE__, kModule);
        return;
    }
    sqlumMCParms parms;
    std::memcpy(parms.agentQueue, mw->agentQName, sizeof parms.agentQueue);
    std::memcpy(parms.emptyQueue, mw->freeQName, sizeof parms.emptyQueue);
    std::memcpy(parms.fullQueue, mw->copyQName, sizeof parms.fullQueue);
    parms.agentEduId = mw->agentId;
    parms.seq = static_cast<SQLU_SEQ_SHARED*>(mw->sequence);
    SQLU_EDU_ENTRY own;
    std::memcpy(own.queue.name, p->queueName, sizeof own.queue.name);
    sqlumMCStart start;
    start.entry = &own;
    start.parms = &parms;
    Views views;
    views.parms = mw;
    const sqlumBufferViews hooks{viewOf, addressOf, &views};
    sqlumMCRunWriter(&start, &hooks);
}
