// One input for the receiving side of a load request descriptor's tree,
// its catalog information, node lists and generated-column section
// included, and the rules the answers must keep.
//
// Byte 0 picks the mode. Mode 0: the rest as a flat stream into a fresh
// `LdReqDesc`; mode 1: into a fresh `sqluTableInfo`; mode 2: the flat form
// of a built descriptor tree with the rest of the bytes as edits (pairs of
// a 16-bit offset and a byte), received into a fresh descriptor. Then the
// dump and the failed-node routines run over what arrived (a failed-node
// mask from the input's first bytes). Every answer is 0, the stream's code
// (0x820f0002), -3011, -2032 or the pool's; the failed-node routines
// answer 0, -1229 or -3011; nothing is read past the stream; the pool
// holds afterwards what it held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TableInfoCheck {
    int mode = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

TableInfoCheck checkTableInfoInput(const std::uint8_t* data, std::size_t size);
// The seeds of the corpus: a built descriptor tree's flat form (modes 0
// and 2) and a filled catalog information's (mode 1).
std::vector<std::vector<std::uint8_t>> tableInfoSeeds();
