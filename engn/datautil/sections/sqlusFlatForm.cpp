// The flat form of an entry list, and the growth of a list.
#include <string.h>

#include "sqluSectionChannel.h"

// Grows an entry list and converts between its scattered data and one contiguous buffer. The copy
// functions walk the entries in the same order, so a buffer filled by one can be read back by the
// other if the lengths match.
int sqluAppendEntry(sqluSectionEntryList* list, sqluBlockSource* blocks, uint32_t length, void* data) {
    if (list->count == list->capacity) {
        // A bigger block from the transfer's source; the old one stays with
        // the source until the transfer ends.
        if (!blocks || list->capacity > UINT32_MAX / 4) return SQLU_SECTION_RC_NO_NODE;
        // Capacity runs 16, 32, 64 and so on, so few appends need a new block.
        const uint32_t capacity = list->capacity ? list->capacity * 2 : 16;
        void* block = nullptr;
        // A failure here leaves the list as it was, with its earlier entries usable.
        if (const int rc = blocks->get(size_t(capacity) * sizeof(sqluSectionEntry), &block)) return rc;
        if (!block) return SQLU_SECTION_RC_NO_NODE;
        if (list->count) memcpy(block, list->buffers, size_t(list->count) * sizeof(sqluSectionEntry));
        list->buffers = static_cast<sqluSectionEntry*>(block);
        list->capacity = capacity;
    }
    list->buffers[list->count++] = {data, length};
    return 0;
}

uint64_t sqlusSumLengths(const sqluSectionEntryList* list) {
    uint64_t total = 0;
    for (uint32_t i = 0; list && i < list->count; ++i) total += list->buffers[i].length;
    return total;
}

int sqlusCopyOut(const sqluSectionEntryList* list, uint64_t size, void* buffer) {
    uint64_t at = 0;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        const sqluSectionEntry& e = list->buffers[i];
        // Subtracting cannot wrap, since at never exceeds size. With size 9 and lengths 3, 5, 2,
        // the third entry sees 2 > 1 and stops.
        if (e.length > size - at) return SQLU_SECTION_RC_NO_NODE;
        memcpy(static_cast<uint8_t*>(buffer) + at, e.data, e.length);
        at += e.length;
    }
    return 0;
}

int sqlusCopyIn(const sqluSectionEntryList* list, uint64_t size, const void* buffer) {
    uint64_t at = 0;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        const sqluSectionEntry& e = list->buffers[i];
        // Entries before the one that does not fit have already been overwritten.
        if (e.length > size - at) return SQLU_SECTION_RC_NO_NODE;
        memcpy(e.data, static_cast<const uint8_t*>(buffer) + at, e.length);
        at += e.length;
    }
    return 0;
}
