// The load's transfer-buffer size. This slice serves tables whose pages go
// through the buffer pool: 16 pages of the data table space, at least
// 128 KB, 256 KB when more than 2500 4 KB pages are there for buffers;
// plus 515 bytes for the object header, raised to a multiple of 4096.
#include <algorithm>
#include <climits>
#include <cstring>

#include "kvtnumbers.h"

#include "sqlulpipe.h"

extern "C" int32_t sqluuBufferSize(sqlucacb* c) {
    const uint32_t pageSize = c->tableTCB && c->tableTCB->pageSize ? c->tableTCB->pageSize : 4096;
    int64_t size = std::max<int64_t>(16 * int64_t(pageSize), 131072);
    if (sqlulGetTbufBudget(c) / 4096 > 2500) size = std::max<int64_t>(size, 262144);
    size += 515;
    return int32_t((size + 4095) / 4096 * 4096);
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
