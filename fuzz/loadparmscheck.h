// One input for the load parameter object and its neighbours, and the
// rules their answers must keep.
//
// Byte 0 picks the mode. Mode 0: a request block from the bytes (byte 1
// the base, 45 or 9, byte 2 the flag, a 16-bit triplet count, then each
// triplet as a 16-bit length, 0xFFFF for an absent one, and its bytes),
// built into a `sqluLoadParms`, sent, received into a second object and
// sent again: both sends must give the same bytes. Modes 1 to 3: the rest
// of the bytes as a flat stream into the receiving side of a
// `sqluLoadParms`, a `sqluModifierSection` or a `sqluDataControlInfo`.
// Every answer is 0, -2032, -3011, the stream's code (0x820f0002) or the
// pool's; a build may also meet the installation path's codes; no
// allocation meets the pool's limit, and the pool holds afterwards what it
// held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadParmsCheck {
    int mode = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

LoadParmsCheck checkLoadParmsInput(const std::uint8_t* data, std::size_t size);
