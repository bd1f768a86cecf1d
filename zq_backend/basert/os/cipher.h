// The password cipher: DES (16 rounds) with one system key, in cipher block
// chaining mode, in place, on a buffer of any length. A trailing part
// shorter than a block is combined with a key stream (the encipherment of
// the last ciphertext block, or of the chaining block when there is no
// whole block), so the length never changes. Stored passwords depend on this
// exact byte format. Nothing here traces; nothing keeps state between calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ZQRC.h"

// The DES S-boxes combined with the permutation P, in the order S1, S3, S5,
// S7, S2, S4, S6, S8: entry i is P applied to S-box output for the 6-bit
// input i, placed at its nibble, the word then rotated right by one bit.
using SbTable = std::array<std::array<std::uint32_t, 64>, 8>;
extern const SbTable sbtab;

// For each of the 32 enciphering schedule words, the 24 key bits (numbered
// 0 to 55 over the key's non-parity bits, 7 * byte + bit from the top) that
// supply its subkey bits at 31..26, 23..18, 15..10, 7..2, in that order.
using KselTable = std::array<std::uint32_t, 768>;
extern const KselTable kseltab;

// Fills the 64-word key schedule of the 8-byte key: words 0 to 31 encipher
// (two per round), words 32 to 63 decipher (the same pairs, rounds reversed).
// The lowest bit of each key byte (parity) is ignored.
void initktab(const unsigned char* key, std::uint32_t* ktab);

// Enciphers (direction not 0) or deciphers (direction 0) the first length
// bytes of buffer in place, chaining from the 8-byte block chain, which is
// left unchanged. Bytes beyond length are not touched.
void encstring(int direction, const std::uint32_t* ktab, const unsigned char* chain,
               unsigned length, unsigned char* buffer);

// Hooks around the metadata library's enciphering and deciphering: they
// change nothing and succeed.
ZQRC preprocessencstring(unsigned long* length, unsigned char* buffer);
ZQRC postprocessencstring(unsigned long* length, unsigned char* buffer);

// Exchanges the two bytes of each whole 16-bit unit among the first length
// bytes; a last odd byte stays.
void swapbytes(unsigned long length, unsigned char* buffer);

// The system key, shared by everything that enciphers passwords. Read from
// the file named by $ZQ_SYSTEM_KEY_FILE (16 hexadecimal digits, first byte
// first; the file must belong to this process's user, or root, and be
// closed to group and others); the built-in default when the variable is
// unset. Returns 0, or an error number with key unchanged and reason set:
// EACCES (file open to others or owned by another user), EINVAL (not 16
// hexadecimal digits), or the error of opening or reading the file.
int readSystemKey(unsigned char key[8], std::string* reason = nullptr);
