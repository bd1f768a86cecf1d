/* A library that exports a forward under a name the C library defines, as a
   careless export list would: the export check must refuse it. */
#include <stdint.h>

uint16_t htons(uint16_t value) { return (uint16_t)((value << 8) | (value >> 8)); }
