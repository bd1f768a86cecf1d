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

namespace {

// The schedule of the system key a thread used last. Building a schedule
// costs more than ciphering a password, and a list of definitions deciphers
// several values per row; the key is still read on every call, so a changed
// key file takes effect at once. Wiped when its thread ends.
struct LastSchedule {
    bool valid = false;
    unsigned char key[8] = {};
    std::uint32_t schedule[64] = {};
    ~LastSchedule() { explicit_bzero(this, sizeof *this); }
};
thread_local LastSchedule t_last;

}  // namespace

int cipherWithSystemKey(int direction, std::string& bytes, std::string& reason) {
    unsigned char key[8];
    if (int err = readSystemKey(key, &reason)) return err;
    LastSchedule& last = t_last;
    if (!last.valid || std::memcmp(key, last.key, sizeof key) != 0) {
        initktab(key, last.schedule);
        std::memcpy(last.key, key, sizeof key);
        last.valid = true;
    }
    explicit_bzero(key, sizeof key);  // the copy on the stack is not left behind
    const unsigned char chain[8] = {};
    encstring(direction, last.schedule, chain, static_cast<unsigned>(bytes.size()),
              reinterpret_cast<unsigned char*>(bytes.data()));
    return 0;
}

int cipherUnits(std::u16string_view units, int direction, std::u16string& out, std::string& reason) {
    std::string bytes = littleEndianBytes(units);
    if (int err = cipherWithSystemKey(direction, bytes, reason)) return err;
    out = unitsFromLittleEndian(bytes);
    return 0;
}
