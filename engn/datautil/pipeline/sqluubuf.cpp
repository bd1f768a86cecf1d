// The load's transfer-buffer size and the growable media lists. The size
// follows the table spaces the load writes into: with DMS (or when the
// agent asks for extent-sized buffers, as for an MDC table) the largest
// extent in bytes among the table's objects whose table space is DMS, at
// least 64 KB; otherwise 16 pages of the data table space, at least
// 128 KB, 256 KB when more than 2500 4 KB pages are there for buffers.
// Then 515 bytes for the buffer's header, raised to a multiple of 4096.
#include <algorithm>
#include <climits>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"

#include "sqlulpipe.h"

namespace {

constexpr int64_t kExtentMinimum = 65536;
constexpr int64_t kPagesMinimum = 131072;
constexpr int64_t kPlentyOfMemory = 262144;
constexpr int64_t kPlentyPages = 2500;
constexpr int64_t kBufferHeader = 515;

// The pool facts of an object, fetched from the table-space table once and
// kept in the object's descriptor (its cache words).
bool poolFacts(sqlucacb* c, SQLB_OBJECT_DESC* d) {
    if (d == nullptr) return false;
    if (d->poolType == 0) {
        SQLB_GLOBALS* globals = c->pDbCB ? c->pDbCB->globals : nullptr;
        SQLB_POOL_INFO info{};
        if (globals == nullptr || sqlbQryPool(globals, d->poolId, &info) != 0) return false;
        d->poolType = info.kind;
        d->pageSize = info.pageSize;
        d->extentSize = info.extentSize;
    }
    return true;
}

int64_t extentBytes(const SQLB_OBJECT_DESC* d) { return int64_t(d->extentSize) * int64_t(d->pageSize); }

void trace(const char* step, int64_t value) {
    if (!SQLT_WANTS_DATA(SQLU_COMPONENT)) return;
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 1, step, &value, sizeof value, SQLT_LEVEL_INFO);
}

}  // namespace

extern "C" int32_t sqluuBufferSize(sqlucacb* c) {
    SQLD_TCB* t = c->tableTCB;
    SQLB_OBJECT_DESC fallback{};
    SQLB_OBJECT_DESC* data = t ? &t->dataObject : &fallback;
    if (!poolFacts(c, data) && data->pageSize == 0) {
        // No table-space table to ask: the table descriptor's own page size, SMS.
        data->pageSize = t && t->pageSize ? t->pageSize : 4096;
        data->extentSize = t && t->extentSize ? t->extentSize : 0;
    }
    const bool extentSized = data->poolType == SQLB_POOL_DMS || (c->pLoadACB && c->pLoadACB->mdcLoad);
    int64_t size = 0;
    if (extentSized) {
        size = extentBytes(data);
        if (t) {
            // The long-field or LOB object, and the further objects in DMS table spaces.
            SQLB_OBJECT_DESC* longs = t->lobDesc.objectId ? &t->lobDesc : t->longDesc.objectId ? &t->longDesc : nullptr;
            if (longs && poolFacts(c, longs)) size = std::max(size, extentBytes(longs));
            SQLB_OBJECT_DESC* others[] = {&t->indexDesc, &t->lobAllocDesc, &t->blockMapDesc};
            for (SQLB_OBJECT_DESC* o : others)
                if (o->objectId && poolFacts(c, o) && o->poolType == SQLB_POOL_DMS) size = std::max(size, extentBytes(o));
        }
        size = std::max(size, kExtentMinimum);
        trace("bufsize - A", size);
    } else {
        size = std::max<int64_t>(16 * int64_t(data->pageSize), kPagesMinimum);
        if (sqlulGetTbufBudget(c) / 4096 > kPlentyPages) size = std::max(size, kPlentyOfMemory);
        trace("bufsize - B", size);
    }
    size += kBufferHeader;
    size = (size + 4095) / 4096 * 4096;
    trace("bufsize - C", size);
    return int32_t(std::min<int64_t>(size, INT32_MAX / 4096 * 4096));
}

namespace {

size_t entrySize(char type) {
    switch (type) {
    case 'A':
    case 'O': return 520;
    case 'C':
    case 'S': return 260;
    case 'Q': return 0;
    default: return 220;
    }
}

}  // namespace

extern "C" int sqluuAddMediaEntry(const char* record, void** list, int32_t* capacity, int32_t needed,
                                  SQLO_MEM_POOL pool) {
    auto* head = static_cast<SQLU_MEDIA_LIST_HDR*>(*list);
    if (head == nullptr || record == nullptr) return SQLU_SQLCODE_INTERNAL;
    const char type = head->type;
    if (type == 'Q') {
        // The list holds one text, replaced by every append.
        const size_t length = strnlen(record, 520);
        void* block = nullptr;
        if (sqlogmblk(pool, sizeof(SQLU_MEDIA_LIST_HDR) + sizeof(uint32_t) + length + 1, SQLO_MEM_CLEAR, &block) != 0)
            return SQLU_SQLCODE_NO_MEMORY;
        auto* fresh = static_cast<SQLU_MEDIA_LIST_HDR*>(block);
        *fresh = *head;
        fresh->entries = reinterpret_cast<uint8_t*>(fresh + 1);
        const uint32_t l = uint32_t(length);
        std::memcpy(fresh->entries, &l, sizeof l);
        std::memcpy(fresh->entries + sizeof l, record, length);
        fresh->entries[sizeof l + length] = '\0';
        fresh->count = 1;
        (void)sqlofmblkEx(head);
        *list = fresh;
        return 0;
    }
    const size_t size = entrySize(type);
    int64_t cap = std::max(*capacity, 1);
    if (needed > *capacity) {
        // Doubled until the entries needed fit; the size is checked before it is asked for.
        while (cap < needed) cap *= 2;
        if (cap > (int64_t(INT32_MAX) - int64_t(sizeof(SQLU_MEDIA_LIST_HDR))) / int64_t(size)) return SQLU_SQLCODE_NO_MEMORY;
        void* block = nullptr;
        const size_t bytes = sizeof(SQLU_MEDIA_LIST_HDR) + size_t(cap) * size;
        if (sqlogmblk(pool, bytes, SQLO_MEM_CLEAR, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
        std::memset(block, 0, bytes);
        auto* fresh = static_cast<SQLU_MEDIA_LIST_HDR*>(block);
        *fresh = *head;
        fresh->entries = reinterpret_cast<uint8_t*>(fresh + 1);
        std::memcpy(fresh->entries, head->entries, size_t(head->count) * size);
        (void)sqlofmblkEx(head);
        *list = head = fresh;
        *capacity = int32_t(cap);
    }
    uint8_t* e = head->entries + size_t(head->count) * size;
    std::memset(e, 0, size);
    if (size == 520) {
        std::memcpy(e + 4, record + 4, 256);
        std::memcpy(e + 264, record + 264, 256);
    } else {
        std::memcpy(e + 4, record, size - 4);
    }
    ++head->count;
    return 0;
}
