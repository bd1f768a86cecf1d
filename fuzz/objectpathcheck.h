// One object path through the provider's two path parsers, compared with a
// reference parser written here from the parsers' rules: the class name,
// whether the key is written, the key's bytes (narrow) or units (wide), and
// that a path longer than 261 characters writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ObjectPathCheck {
    std::string failure;  // empty when both parsers agree with the reference
};

// The input's bytes are UTF-16 units, little-endian, up to the first zero unit.
ObjectPathCheck checkObjectPathInput(const std::uint8_t* data, std::size_t size);
