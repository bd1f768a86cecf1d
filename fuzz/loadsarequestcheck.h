// One input for the receiving side of the load sub-agent's request (its
// senders and secret, the load request descriptor with its load
// parameters, options, row counters, media list and loading list), and
// the rules the answers must keep.
//
// Byte 0 picks the mode. Mode 0: the rest as a flat stream into a fresh
// request; mode 1: the flat form of a built request with the rest of the
// bytes as edits (pairs of a 16-bit offset and a byte). Every answer is 0,
// the stream's code (0x820f0002), the descriptor's set-up code
// (0x870f0024), -3011, -2032 or the pool's; nothing is read past the
// stream; the node's record read from a received loading list is one of
// the list's; the pool holds afterwards what it held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LoadSARequestCheck {
    int mode = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

LoadSARequestCheck checkLoadSARequestInput(const std::uint8_t* data, std::size_t size);
// The seeds of the corpus: a built request's flat form (mode 0) and edits of it (mode 1).
std::vector<std::vector<std::uint8_t>> loadSARequestSeeds();
