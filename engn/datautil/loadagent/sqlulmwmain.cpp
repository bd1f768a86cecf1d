// The load copy's media writer "kvtlmw<n>": the writing media controller
// (action 2) on the writer's own thread, its listen queue the writer's own,
// its full-buffer queue the load copy queue and its empty-buffer queue the
// free-buffer queue. The copy queue carries the load's page buffers, whose
// data area (object header, then pages) is written whole as one transfer
// buffer of the copy image; each goes back to the free-buffer queue as it
// came, once written.
#include <cstring>
#include <new>
#include <unordered_map>

#include "sqlt.h"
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
