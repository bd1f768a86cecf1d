// One input for a restore's two outside blocks, and the properties kept.
//
// Byte 0 picks the block: bit 0 clear, a pool block of an image's pool
// table (65536 bytes) handed to sqlbRestorePoolDef at the position byte 1
// gives (0 to 3); set, a db.cfg block (4096 bytes) handed to sqlf_restore.
// The rest of the input is the block (zeros where it ends). Bit 1 seals
// it: a pool block gets its marker, the position as its id and its
// checksum; a db.cfg block its mark and CRC, so that the fields behind them
// are read.
//
// Each goes to a fresh database folder. A block that is refused answers a
// code and leaves pools.tbl (or db.cfg) as it was and no new file; an
// accepted pool block leaves a database that opens again with the pool,
// an accepted db.cfg block a file that reads as that block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PoolBlockCheck {
    bool accepted = false;
    std::string failure;  // empty: the properties held
};

PoolBlockCheck checkPoolBlockInput(const uint8_t* data, size_t size);
