// One input for the page store's open path, and the properties it must keep.
//
// Byte 0 picks what the input is. Bits 3-4 name the file: 0 the pool table
// or a container, 1 bufpool.bpf, 2 an SMS pool's objects.tbl, each beside
// the other files of a database of a DMS and an SMS pool. Bit 0 (with file
// 0): clear, a pool table (pools.tbl); set, the head of the DMS pool's
// first container (its tag and its object table's extent). Bit 1 seals the
// input: the markers, counts and checksums are written over it, so that the
// fields behind them are read. For a pool table, bit 2 takes the rest of
// the input as the file itself; otherwise byte 1 gives the blocks (1 to 3),
// each of which starts with the next 1288 bytes of the input (zeros where
// it ends) and is zero after them. For a container, the rest of the input
// is laid over its first 64 bytes (the tag), then over its object table's
// first copy. For the other two files the rest of the input is the file;
// bufpool.bpf goes through its reader and writer alone, as the frames it
// names may be more memory than a check may take.
//
// The database opens, or is refused with the store's code for a file that
// fails its checks (and one diagnostic entry); it never crashes. An opened
// database answers for every pool, closes, and opens again with the same
// pool table; a pool table that the reader takes is written back the same
// by the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PoolTableCheck {
    bool accepted = false;  // the database opened
    std::string failure;    // empty when every property held
};

PoolTableCheck checkPoolTableInput(const std::uint8_t* data, std::size_t size);
