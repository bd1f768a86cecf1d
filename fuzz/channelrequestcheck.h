// One input for the readers of a node's UTILITY and CONNECT bodies, and the
// properties they must keep.
//
// Byte 0 picks what the rest is: bit 0 set a CONNECT body (also ACTIVATE's
// and RESTART's); else bit 1 set a database body, bits 2-3 choosing CREATEDB,
// DROPDB, DEACTIVATE (an alias) or QUIESCE; else a UTILITY body (a
// flattened request block).
//
// Properties: no reader reads outside its input (the sanitizers see it). A
// request accepted is sized before it is built and built within that size;
// written again, it gives the input's bytes; its triplet 0 is the sqlca;
// its answer written and read back gives the same sqlca and outputs, and
// fits one frame. A CONNECT accepted has an alias of 1 to 8 bytes and texts
// that fit their fields; a refused one leaves no password behind. A
// database body accepted names 1 to 8 bytes and, written again, gives the
// input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ChannelRequestCheck {
    bool accepted = false;  // a request or a CONNECT was read
    std::string failure;    // empty when every property held
};

ChannelRequestCheck checkChannelRequestInput(const std::uint8_t* data, std::size_t size);
