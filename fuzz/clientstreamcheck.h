// One input for the client-data reader of a load (push mode) and the
// properties it keeps.
//
// Byte 0 picks the announced transfer size (0 and 255 are taken as given:
// 0 and above the largest allowed), byte 1 the reader's read size, byte 2
// the number of files the reader asks for (1 to 4), byte 3 bit 0 the
// client's byte order; the rest is the client's calls, each a 16-bit
// little-endian length and that many bytes (the last one cut where the
// input ends). The calls go through sqlulRemInit, sqlulRemSetBuffer,
// sqlulRemParseChunkHeader and sqlulRemWriteQueue to a reader thread that
// reads the files with sqlulRemNextFile and sqlulRemGetData. Every answer
// must be 0, the end of a file, 0x860F0005, 0x860F000A, -3012 or -3005 (a
// stream that stops short is interrupted); no file gets more bytes than
// the calls brought; the sanitizers watch every copy. The same bytes also
// go as CLI segments through the CLI load's data buffer
// (clisegmentcheck.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ClientStreamCheck {
    bool fileRead = false;  // some file reached its end
    bool refused = false;   // some call or file was refused with -3012
    bool cliFilled = false; // the CLI data buffer took a segment
    std::string failure;    // empty when every property held
};

ClientStreamCheck checkClientStreamInput(const std::uint8_t* data, std::size_t size);
