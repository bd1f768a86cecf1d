#include "passwordcipher.h"

#include <cstdint>
#include <cstring>

#include "cipher.h"

std::string littleEndianBytes(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(2 * units.size());
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

std::u16string unitsFromLittleEndian(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return units;
}

int cipherWithSystemKey(int direction, std::string& bytes, std::string& reason) {
    unsigned char key[8];
    if (int err = readSystemKey(key, &reason)) return err;
    std::uint32_t schedule[64];
    initktab(key, schedule);
    const unsigned char chain[8] = {};
    encstring(direction, schedule, chain, static_cast<unsigned>(bytes.size()),
              reinterpret_cast<unsigned char*>(bytes.data()));
    // The key and its schedule are not left behind in memory.
    explicit_bzero(key, sizeof key);
    explicit_bzero(schedule, sizeof schedule);
    return 0;
}

int cipherUnits(std::u16string_view units, int direction, std::u16string& out, std::string& reason) {
    std::string bytes = littleEndianBytes(units);
    if (int err = cipherWithSystemKey(direction, bytes, reason)) return err;
    out = unitsFromLittleEndian(bytes);
    return 0;
}
