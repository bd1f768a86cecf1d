// Password texts under the system key: UTF-16 units taken as little-endian
// bytes, whatever the host's order, and enciphered or deciphered with the
// password cipher (cipher.h), the system key (readSystemKey) and a zero
// chaining block. Everything that stores passwords uses this one form; each
// caller frames its text itself (the service parameters encipher the units
// alone, the metadata library the units and one zero unit).
#pragma once

#include <string>
#include <string_view>

// The units as little-endian bytes, two per unit.
std::string littleEndianBytes(std::u16string_view units);
// The units of little-endian bytes; a last odd byte is dropped.
std::u16string unitsFromLittleEndian(std::string_view bytes);

// Enciphers (direction 1) or deciphers (direction 0) bytes in place. Returns
// 0, or the error number of reading the system key with reason set and the
// bytes unchanged. The calling thread keeps the schedule of the key it used
// last (wiped when the thread ends), so that a run of values builds it once.
int cipherWithSystemKey(int direction, std::string& bytes, std::string& reason);
// The same on the units' little-endian bytes, into out.
int cipherUnits(std::u16string_view units, int direction, std::u16string& out, std::string& reason);
