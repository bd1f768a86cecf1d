// One input for the load's delete phase and the rules its answers keep.
//
// Byte 0 picks the reader: 0 a RID file, 1 a DLR file (the rest, block by
// block of 4096 bytes through the block reader, then the merge of what it
// took, and each row's violation text with its link-column list read
// back), 2 a row record of a fixture table (byte 1 bit 0: the table's rows
// are value compressed; the rest the record, in a buffer of exactly its
// size) through the exception-row builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdint>

struct DeletePhaseCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

DeletePhaseCheck checkDeletePhaseInput(const std::uint8_t* data, std::size_t size);
// An input of reader 2 holding a row of the fixture table as the data
// manager builds it (its key `key`, a null DECIMAL when `withNull`).
std::string deletePhaseRecordInput(bool compressed, int32_t key, bool withNull);
