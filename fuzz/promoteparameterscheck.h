// Random parameter areas through promote's parameter reader and writer:
// 25 entries (or a few less) whose types, lengths, indicators and values
// come from the input, every value in an area of exactly its room, so that
// a read or write past one is seen. The reader answers 0, 400 or 600 with
// a step code of its own, every text it keeps fits its field, each script
// it sizes has its declared capacity, and the writer stays within every
// area it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PromoteParametersCheck {
    std::string failure;  // empty when every property held
    int accepted = 0, refused = 0;
};

PromoteParametersCheck checkPromoteParameters(const std::uint8_t* data, std::size_t size);
