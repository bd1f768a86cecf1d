// One input for the receiving side of the requests a catalog or init
// sub-agent takes from another node, and the rules its answer must keep.
//
// Byte 0 picks the request: even, the init request (resource bits, the
// node the load was issued on, the load request as a child made on
// receipt); odd, the catalog request (check flag, that node, the load
// request). The rest is the flat form received into a fresh request. Every
// answer is 0, the stream's code (0x820f0002), -3011, -2032 or the pool's;
// nothing is read past the stream; the pool holds afterwards what it held
// before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CoordRequestCheck {
    int kind = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

CoordRequestCheck checkCoordRequestInput(const std::uint8_t* data, std::size_t size);
// The seeds of the corpus: a filled init request and a filled catalog
// request as a coordinator sends them, each behind its kind byte.
std::vector<std::vector<std::uint8_t>> coordRequestSeeds();
