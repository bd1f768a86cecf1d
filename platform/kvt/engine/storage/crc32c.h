// CRC-32C (the Castagnoli polynomial), the checksum of the page store's
// pages and records: the processor's instruction where it has one, a
// table otherwise; both give one result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt::storage {

// Continues `crc` (0 to start) over `length` bytes.
uint32_t crc32c(uint32_t crc, const void* data, size_t length);
// The table's result alone, for the tests that compare the two.
uint32_t crc32cTable(uint32_t crc, const void* data, size_t length);
// Whether crc32c uses the instruction.
bool crc32cInHardware();

}  // namespace kvt::storage
