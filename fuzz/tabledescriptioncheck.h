// One input for the sample program's table-description reader, and the
// properties it must keep: the reading ends, every outcome is a table (a
// name as written after a head of the input, columns made of the input's
// own lines, a statement of the reader's form) or a reported problem, and
// no more blocks come out than the input has heads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when every property held, else what failed.
std::string checkTableDescriptions(const std::uint8_t* data, std::size_t size);
