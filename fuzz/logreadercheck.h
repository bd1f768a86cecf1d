// One input for the readers of the log's and the journals' bytes, and the
// properties they must keep.
//
// Byte 0 picks what the rest is. Bits 0-1: 0 log pages (the rest cut into
// 4096-byte pages, the last filled with zeros), 1 a log control file, 2 a
// before-image journal, 3 the body of a page-image record. Bit 2 seals the log pages: each gets its number in
// the chain, its used count taken from its own bytes (at most 4080) and its
// checksum, so that the reader reaches the records.
//
// Properties: no reader reads outside its input (the sanitizers see it).
// Records come in position order, each of a kind of logrecords.def, its
// body its length less the header, inside the pages read; the scan's end
// lies within them. A control file read back is written again as the same
// fields. A journal read back, its entries written again, gives the bytes
// it was read from, up to where its reader stopped. A page image read back
// is written again as the bytes it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LogReaderCheck {
    bool accepted = false;  // records, a control or journal entries were read
    std::string failure;    // empty when every property held
};

LogReaderCheck checkLogReaderInput(const std::uint8_t* data, std::size_t size);
