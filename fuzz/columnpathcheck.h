// Random two-key paths through the column class's path scan, and random
// property sets of a column and its options through the column clauses:
// the scan never writes past its buffers and gives back the values of a
// well-formed path (empty when a value takes more than 128 bytes); each
// clause routine gives either a clause that begins with a blank (the
// options clause may be empty) or one of its parameter texts, never both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ColumnPathCheck {
    std::string failure;  // empty when every property held
};

// schema: the provider's schema file.
ColumnPathCheck checkColumnPathInput(const char* schema, const std::uint8_t* data, std::size_t size);
