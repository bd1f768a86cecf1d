// DES in cipher block chaining mode over the C library of the machine's
// cipher suite (libcrypto's DES): the transform that the satellite
// password blocks are stored in and that their readers decipher.
#pragma once

#include <cstddef>
#include <cstdint>

namespace satpromote {

// Enciphers (or deciphers) `length` bytes, a multiple of 8, from `in` into
// `out` (they may not overlap) under the 8-byte key as it stands (the low
// bit of each byte is the parity bit and plays no part), chained from `iv`.
// The key schedule lives on the caller's stack and is wiped.
void desCbcEncipher(const std::uint8_t key[8], const std::uint8_t iv[8], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t length);
void desCbcDecipher(const std::uint8_t key[8], const std::uint8_t iv[8], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t length);

}  // namespace satpromote
