// One input for the field texts of the load's readers, and the rules their
// answers must keep.
//
// Byte 0 picks the reader: 0 a date, time or timestamp field (byte 1 the
// kind, 1 to 3; then the format text up to a NUL, compiled by the modifier
// parser, and the field); 1 the same field with a format record made of the
// input's bytes, as one that came from another partition; 2 the numeric
// classifier; 3 decimal text into packed decimal; a byte from 0xF0 a LOB
// file location ('name.offset.length/') resolved under an empty LOB path. Each text stands alone in
// a buffer of exactly its length, so that a read past it is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FieldTextCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

FieldTextCheck checkFieldTextInput(const std::uint8_t* data, std::size_t size);
