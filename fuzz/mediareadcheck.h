// One input for the media reader's readers of a medium, and the properties
// they keep.
//
// Byte 0 picks the unit of the tail search (4096, 8192, 65536, 4194304 or
// a multiple of 4096 from the byte), byte 1 the reader's default transfer
// size, byte 2 the media header slot already read (0: none); the rest is a
// disk-file medium. The medium is read from a file through the reader's
// header read (eye-catcher, upgrade, transfer-size rule, sequence check
// against the slot array); then it is given, in an allocation of its own
// exact size, as one read buffer to the tail search. Every answer must be
// a code of the media layer; a header taken must hold a usable transfer
// size and a chosen size that is a whole number of it; the tail search
// never makes the length longer, and cuts it to whole units unless it found
// the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MediaReadCheck {
    bool headerTaken = false;  // the header read answered 0
    bool tailFound = false;
    std::string failure;       // empty when every property held
};

MediaReadCheck checkMediaReadInput(const std::uint8_t* data, std::size_t size);
