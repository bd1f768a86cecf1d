// One input for the front of an IXF file and the record fetch after it, and
// the rules their answers must keep.
//
// Bytes 0 and 1 give the transfer-buffer size (1 to 8192), byte 2 the load's
// options (bit 0 FORCEIN, bit 1 a single-byte target of code page 850),
// byte 3 where the file is cut into a second input (0: not; else that share
// of 256 of its length). The rest is the file. sqluiirp reads the header,
// table and column records and makes the data areas; then sqluiign fetches
// records to the end of the input. Every answer must be a code of the
// readers' tables, at most 1024 columns and a bounded amount of memory taken,
// nothing read past a buffer (each stands alone in its own block) or
// written past the carry-over area, and every buffer handed back or held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IxfFrontCheck {
    int frontResult = 0;
    int fetchResult = 0;
    size_t dataRecords = 0;
    std::string failure;  // empty when every rule held
};

IxfFrontCheck checkIxfFrontInput(const std::uint8_t* data, std::size_t size);
