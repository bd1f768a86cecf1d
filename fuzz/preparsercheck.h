// The rules the input pre-parser keeps for arbitrary data cut at arbitrary
// points.
//
// Byte 0 picks the file type ('1', '3', '4' or '6' by its low two bits) and
// bit 2 a positional record length of 1 + byte 1 % 64 (else 0: line ends);
// bytes 2 and 3 seed the cut points (buffers of 1 to 300 bytes, every one
// full but the last). Each buffer lies in a block of exactly the carry
// area's room and its own bytes. After every call: what passes is the head
// of the carried bytes and the buffer's, and the carry holds what follows
// it, so that passed plus carried bytes are all of them, unless the data
// ended there (an end-of-file character, IXF padding, a CLI end) or the
// call refused (then only -3090, -3091 or -999, and the data end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PreParserCheck {
    int calls = 0;
    int result = 0;
    std::string failure;
};

PreParserCheck checkPreParserInput(const std::uint8_t* data, std::size_t size);

// The same bytes as formatted data blocks under a record reader. Byte 0
// picks the reader (positional, positional lines, delimited) and the
// default-value switch, byte 1 the key columns (1 to 4, field numbers or
// start positions 0 to 7, widths 1 to 8), byte 2 a record length of 1 +
// byte 2 % 32; the rest is cut into blocks of 1 to 64 bytes, each flagged
// whole or as a piece of a longer record, then the end mark. Every record
// and key field a reader hands out lies in a slot's memory, the reader's
// scratch or record buffer, or a default; the answers are the readers' own.
PreParserCheck checkRecordReaderInput(const std::uint8_t* data, std::size_t size);
