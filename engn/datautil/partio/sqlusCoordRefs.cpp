// The table of coordinator-node references: slot and generation in the id,
// so that a released slot's old ids stay refused when it is used again.
#include "sqlusCoordRefs.h"

#include <mutex>

#include "sqlzkrcb.h"

namespace {

// Hands out numeric ids for object pointers and turns them back into pointers, with one mutex
// guarding a fixed table. An id carries the slot number plus one in its low 12 bits and the slot's
// generation above them. Release and resolve both go through find and then also require the
// calling thread's node.
constexpr uint32_t kSlots = 4095;
constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kGenerationMask = 0x7FFFF;  // the id stays positive

struct Entry {
    uint32_t generation = 0;
    uint32_t kind = 0;  // 0: free
    int32_t node = -1;
    void* object = nullptr;
};

std::mutex g_mutex;
Entry g_entries[kSlots];

int32_t ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0; }

}  // namespace

// The kind must not be 0, since that marks a slot as free.
int32_t sqlusRegisterRef(uint32_t kind, void* object) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        Entry& e = g_entries[slot];
        if (e.kind != 0) continue;
        e.generation = (e.generation + 1) & kGenerationMask;
        if (e.generation == 0) e.generation = 1;
        e.kind = kind;
        e.node = ownNode();
        e.object = object;
        // Slot 0 in generation 1 gives 4096 | 1 = 4097; its next use gives 8193, and 4097 no
        // longer matches.
        return int32_t((e.generation << kSlotBits) | (slot + 1));
    }
    return 0;
}

namespace {

// The caller must hold g_mutex, as the result points into the shared table.
Entry* find(int32_t ref) {
    if (ref <= 0) return nullptr;
    // Low bits of 0 wrap to the largest uint32_t here and fail the range test.
    const uint32_t slot = (uint32_t(ref) & ((1u << kSlotBits) - 1)) - 1;
    if (slot >= kSlots) return nullptr;
    Entry& e = g_entries[slot];
    if (e.kind == 0 || e.generation != (uint32_t(ref) >> kSlotBits)) return nullptr;
    return &e;
}

}  // namespace

void sqlusReleaseRef(int32_t ref) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Entry* e = find(ref); e && e->node == ownNode()) {
        e->kind = 0;
        e->object = nullptr;
    }
}

int sqlusResolveRef(int32_t ref, uint32_t kind, void** object) {
    *object = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Entry* e = find(ref);
    if (!e || e->kind != kind || e->node != ownNode()) return SQLUS_RC_BAD_REFERENCE;
    *object = e->object;
    return 0;
}
