// The Ctrl SMP's words and slot map.
#include "ctlsmp.h"

#include "kvtrecord.h"

namespace {

constexpr uint32_t kMapWord = 8;  // the slot map's first word

uint32_t mapOffset(uint32_t slot) { return (kMapWord + slot / 16) * 4; }
// The slot's pair: the restart bit is 0x80000000 >> 2(i mod 16), the
// terminate bit the one below it.
uint32_t pairShift(uint32_t slot) { return 30 - 2 * (slot % 16); }

}  // namespace

uint32_t ctlSmpGet(const uint8_t* smp, uint32_t offset) {
    uint32_t v = 0;
    kvtGet32(smp, SQLUL_SMP_SIZE, {.offset = offset, .width = 4}, &v);
    return v;
}

void ctlSmpPut(uint8_t* smp, uint32_t offset, uint32_t value) {
    kvtPut32(smp, SQLUL_SMP_SIZE, {.offset = offset, .width = 4}, value);
}

uint64_t ctlSmpOwnOffset(const uint8_t* smp) {
    uint64_t v = 0;
    kvtGet64(smp, SQLUL_SMP_SIZE, {.offset = 24, .width = 8}, &v);
    return v;
}

void ctlSmpSetOwnOffset(uint8_t* smp, uint64_t offset) {
    kvtPut64(smp, SQLUL_SMP_SIZE, {.offset = 24, .width = 8}, offset);
}

uint32_t ctlSmpSlot(const uint8_t* smp, uint32_t slot) {
    if (slot >= SQLUL_SMP_SLOTS) return 0;
    return (ctlSmpGet(smp, mapOffset(slot)) >> pairShift(slot)) & 3u;
}

void ctlSmpSetSlot(uint8_t* smp, uint32_t slot, uint32_t bits) {
    if (slot >= SQLUL_SMP_SLOTS) return;
    const uint32_t word = ctlSmpGet(smp, mapOffset(slot)) & ~(3u << pairShift(slot));
    ctlSmpPut(smp, mapOffset(slot), word | ((bits & 3u) << pairShift(slot)));
}

void ctlSmpClearRestartBits(uint8_t* smp) {
    for (uint32_t off = kMapWord * 4; off < SQLUL_SMP_SIZE; off += 4) ctlSmpPut(smp, off, ctlSmpGet(smp, off) & 0x55555555u);
}

uint32_t ctlSmpChecksum(const uint8_t* smp) {
    uint32_t sum = 0;
    for (uint32_t off = 4; off < SQLUL_SMP_SIZE; off += 4) sum ^= ctlSmpGet(smp, off);
    return sum;
}

void ctlSmpStampChecksum(uint8_t* smp) { ctlSmpPut(smp, 0, ctlSmpChecksum(smp)); }

int ctlSmpChecksumHolds(const uint8_t* smp) { return ctlSmpGet(smp, 0) == ctlSmpChecksum(smp); }
