// What the row formats need of the value types of tables/valuetypes.def
// beyond their names (kvtnumbers.h): the stored width of each.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
// The stored width of a value type (the table's bytes column): 0 for a type
// whose width is its declared length, or an unknown code.
constexpr uint32_t kvtValueTypeBytes(uint32_t type) {
    switch (type) {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    case code:                                                                                     \
        return bytes;
#define KVT_TYPENAME(...)
#define KVT_NUMBER(...)
#include "valuetypes.def"
#undef KVT_VALUETYPE
#undef KVT_TYPENAME
#undef KVT_NUMBER
    }
    return 0;
}
#endif
