// The rules the partition file header's reader, checker, detector and skip
// and the map file's parser keep for arbitrary bytes.
//
// Byte 0 picks the use: bit 0 the bytes as a map file's text (then nothing
// else), bit 1 the expected node 1 instead of 0, bit 2 positional checks.
// The rest is the data, in a block of exactly its size. sqlu_header_read
// with verification must answer 0 or one of the header's refusals; 0 gives a
// header length within the data, and the detector then finds a header; the
// skip steps over at most the data, ending after a line end, and the put
// back restores the buffer (a header read is not always one the skip finds:
// it looks for the marker's whole text); an accepted map text holds numbers 0 to 999.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PartHeaderCheck {
    int result = 0;       // the reader's answer
    std::string failure;  // empty when every rule held
};

PartHeaderCheck checkPartHeaderInput(const std::uint8_t* data, std::size_t size);
