// One input for the parsers of transfer rows of a load from a cursor, and
// the rules their answers keep.
//
// Byte 0 picks a target table (four shapes: numbers and text, every fixed
// type, LOBs inline and by locator, NOT NULL columns); byte 1 seeds the
// points at which the rest of the bytes are cut into consecutive transfer
// buffers, each in an allocation of exactly its size. The parser reads
// every row it can (sqlulxrb, sqluixrr to the end, sqluixre); every answer
// is 0, 100, 3108 or -3031 (-3012 for a locator the engine does not hold);
// nothing is read past a buffer or a value's storage; at most one row per
// six bytes comes out. A byte 0 of 0xF0 or more makes the rest a describe
// output's attribute area instead, read column by column and copied with
// each option: the reads answer 0 or 0x80000001, the copies 0 or
// 0x8B0F0000, nothing is read past the area or written past a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TransferRowsCheck {
    int rows = 0;      // rows parsed whole
    int refused = 0;   // rows skipped or buffers refused
    std::string failure;  // empty when every rule held
};

TransferRowsCheck checkTransferRowsInput(const std::uint8_t* data, std::size_t size);
// The seeds: well-formed rows of each table shape, as the row formatter
// writes them.
std::vector<std::vector<std::uint8_t>> transferRowsSeeds();
