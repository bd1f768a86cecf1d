// The Ctrl SMP: a 512-byte page (128 words) in front of each group of 1920
// saved allocation page slots. Words: 0 checksum (XOR of words 1-127), 1 ID,
// 2 slots for terminate only, 3 for restart only, 4 for both, 6-7 the SMP's
// own offset in the file; from word 8, the 2-bit slot map (entry i in word
// 8 + i/16, the restart bit high, the terminate bit low).
#pragma once

#include <stdint.h>

#define SQLUL_SMP_SIZE 512u
#define SQLUL_SMP_SLOTS 1920u

// The two bits of a slot.
#define SQLUL_SMP_RESTART 2u
#define SQLUL_SMP_TERMINATE 1u

uint32_t ctlSmpGet(const uint8_t* smp, uint32_t offset);
void ctlSmpPut(uint8_t* smp, uint32_t offset, uint32_t value);
uint64_t ctlSmpOwnOffset(const uint8_t* smp);
void ctlSmpSetOwnOffset(uint8_t* smp, uint64_t offset);

// The counts (offsets 8, 12, 16) and the ID (4).
#define SQLUL_SMP_ID 4u
#define SQLUL_SMP_TERMINATE_ONLY 8u
#define SQLUL_SMP_RESTART_ONLY 12u
#define SQLUL_SMP_BOTH 16u

// The slot's two bits (SQLUL_SMP_RESTART | SQLUL_SMP_TERMINATE).
uint32_t ctlSmpSlot(const uint8_t* smp, uint32_t slot);
void ctlSmpSetSlot(uint8_t* smp, uint32_t slot, uint32_t bits);
// Clears every restart bit of the map (each word ANDed with 0x55555555).
void ctlSmpClearRestartBits(uint8_t* smp);
uint32_t ctlSmpChecksum(const uint8_t* smp);
void ctlSmpStampChecksum(uint8_t* smp);
// 1 when the stored checksum is the computed one.
int ctlSmpChecksumHolds(const uint8_t* smp);
