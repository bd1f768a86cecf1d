// Test helpers: packed bytes from the units a message holds, and back.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The bytes of units in the machine's order, as the packing buffer holds them.
inline Bytes bytesOf(std::u16string_view units) {
    Bytes bytes(units.size() * 2);
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// The units that bytes hold (an odd last byte is dropped).
inline std::u16string unitsOf(const Bytes& bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

// Units with a readable trace for test failures.
inline std::string printable(std::u16string_view units) {
    std::string out;
    for (char16_t c : units) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return out;
}
