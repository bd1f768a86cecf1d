// The list operations. A list crosses the library boundary, so each
// operation checks the links it is given before it follows or changes them:
// a node whose neighbours do not point back at it ends a walk, and is never
// unlinked or freed twice.
#include "cfglist.h"
#include "kvtexport.h"

namespace {

// Whether the node's neighbours (or the header, at the ends) point at it.
bool linked(const cfgListHeader* list, const cfgListNode* node) {
    if (node->previous ? node->previous->next != node : list->head != node) return false;
    return node->next ? node->next->previous == node : list->tail == node;
}

void freeNode(cfgListNode* node, cfgReleaseElement release) {
    if (release && node->element) release(node->element);
    cfgFree(node);
}

// Unlinks and releases the node under the cursor, whose removal is pending;
// the count already went down with the removal. False (the node left where
// it is) when its links are broken. The cursor is the caller's to set.
bool unlinkPending(cfgListHeader* list, cfgReleaseElement release) {
    cfgListNode* node = list->cursor;
    list->removePending = 0;
    list->cursor = nullptr;
    if (!node || !linked(list, node)) return false;
    if (node->previous) node->previous->next = node->next;
    else list->head = node->next;
    if (node->next) node->next->previous = node->previous;
    else list->tail = node->previous;
    node->next = node->previous = nullptr;
    freeNode(node, release);
    return true;
}

// The number of nodes from the head whose links are sound.
int32_t soundNodes(const cfgListHeader* list) {
    int32_t nodes = 0;
    const cfgListNode* node = list->head;
    if (node && node->previous) return 0;
    for (; node; node = node->next) {
        ++nodes;
        if (node->next && node->next->previous != node) break;
    }
    return nodes;
}

}  // namespace

extern "C" KVT_EXPORT void* cfgListFirst(cfgListHeader* list, cfgReleaseElement release) {
    if (!list) return nullptr;
    if (list->removePending) unlinkPending(list, release);
    list->cursor = list->head;
    return list->count != 0 && list->head ? list->head->element : nullptr;
}

extern "C" KVT_EXPORT void* cfgListNext(cfgListHeader* list, cfgReleaseElement release) {
    if (!list) return nullptr;
    if (!list->cursor) return cfgListFirst(list, release);
    if (list->removePending) {
        // Go on from the node before the one removed.
        cfgListNode* before = list->cursor->previous;
        if (!unlinkPending(list, release)) return nullptr;
        if (!before) return cfgListFirst(list, release);
        list->cursor = before->next;
    } else {
        cfgListNode* next = list->cursor->next;
        list->cursor = next && next->previous == list->cursor ? next : nullptr;
    }
    return list->cursor ? list->cursor->element : nullptr;
}

extern "C" KVT_EXPORT int cfgListAppend(cfgListHeader* list, void* element) {
    if (!list || !element) return -1;
    if (list->tail ? list->tail->next != nullptr : list->head != nullptr) return -1;
    auto* node = new cfgListNode;
    if (!node) return -1;
    node->next = nullptr;
    node->previous = list->tail;
    node->element = element;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    ++list->count;
    return 0;
}

extern "C" KVT_EXPORT int cfgListRemove(cfgListHeader* list, cfgReleaseElement release) {
    if (!list || !list->cursor || list->removePending || list->count <= 0 || !linked(list, list->cursor)) return -1;
    list->removePending = 1;
    --list->count;
    unlinkPending(list, release);
    list->cursor = list->head;
    return 0;
}

extern "C" KVT_EXPORT void cfgListPurge(cfgListHeader* list, cfgReleaseElement release) {
    if (list && list->removePending) unlinkPending(list, release);
}

extern "C" KVT_EXPORT void cfgListRelease(cfgListHeader* list, cfgReleaseElement release) {
    if (!list) return;
    // The sound chain is counted before anything is freed: a broken link
    // can then never lead back to a node already freed.
    cfgListNode* node = list->head;
    for (int32_t left = soundNodes(list); left > 0; --left) {
        cfgListNode* next = node->next;
        freeNode(node, release);
        node = next;
    }
    cfgFree(list);
}
