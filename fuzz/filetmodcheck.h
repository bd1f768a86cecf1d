// One input for the modifier parse, the format compiler and the text
// services, and the rules their answers must keep.
//
// Byte 0 picks what runs on the rest (in a buffer of exactly its length, so
// that a read past the text is caught): 0 the modifier parse under every
// file type and code-page kinds 0, 1 and 14; 1 a format after DATEFORMAT=,
// TIMEFORMAT= and TIMESTAMPFORMAT=; 2 the tokenizer under kinds 0, 1, 9 and
// 14; 3 the split of a qualified name; 4 the quoting of an identifier
// (byte 1 the output size, byte 2 the enclose flag). Only the codes each
// routine may answer are allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileTModCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

FileTModCheck checkFileTModInput(const std::uint8_t* data, std::size_t size);
