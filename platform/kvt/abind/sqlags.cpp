// The keyword symbol table: lookup by text through the buckets that the
// table's own hash function gives, and by number through the number index.
#include <cstring>

#include "kvtexport.h"
#include "sqlag.h"

extern "C" KVT_EXPORT int32_t sqlags_hasher(const char* text, int32_t length, int32_t bucket_count) {
    if (bucket_count < 1) return 0;
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; text != nullptr && i < length; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash % static_cast<uint32_t>(bucket_count));
}

namespace {

const sqlags_symbol* byText(const sqlags_symbol_table& symbols, const char* text, int32_t length) {
    const sqlags_table& table = *symbols.table;
    if (text == nullptr || length < 0 || table.buckets == nullptr || symbols.hasher == nullptr) return nullptr;
    const int32_t bucket = symbols.hasher(text, length, table.bucket_count);
    if (bucket < 0 || bucket >= table.bucket_count) return nullptr;
    const uint16_t wanted = static_cast<uint16_t>(length);
    for (const sqlags_symbol* s = table.buckets[bucket]; s != nullptr; s = s->next)
        if (static_cast<uint16_t>(s->length) == wanted && std::memcmp(s->text, text, wanted) == 0) return s;
    return nullptr;
}

const sqlags_symbol* byNumber(const sqlags_table& table, int32_t number) {
    if (table.by_number == nullptr || number < 0 || number >= table.symbol_count) return nullptr;
    return table.by_number[number];
}

}  // namespace

extern "C" KVT_EXPORT int sqlags_find_symbol(const sqlags_symbol_table* table, int32_t /*reserved*/, const char* text,
                                             int32_t length, int32_t number, const sqlags_symbol** found,
                                             int32_t mode) {
    if (found == nullptr) return SQLAGP_BAD_TABLES;
    *found = nullptr;
    if (table == nullptr || table->table == nullptr) return SQLAGP_BAD_TABLES;
    *found = mode == 1 ? byNumber(*table->table, number) : byText(*table, text, length);
    return *found != nullptr ? 0 : 1;
}
