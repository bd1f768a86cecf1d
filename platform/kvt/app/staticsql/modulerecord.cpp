/*
 * Decodes the records that a module passes as untyped memory, by offset and width instead of
 * through a struct. The field table is expanded into constants at compile time, and readModule and
 * isRuntimeRecord pick their fields with them, returning copies that do not depend on the record.
 */
#include "modulerecord.h"

#include <cstdint>
#include <cstring>

#include "kvtrecord.h"
#include "sqla.h"

// Turns each entry of the included table into a constant named SQLA_ plus its field; record and
// meaning are dropped.
#define KVT_FIELD(field, record, offset, width, meaning) constexpr kvtRecordField SQLA_##field = {offset, width};
#include "sqlarecords.def"
#undef KVT_FIELD

// Stops the build when the table and the size constant disagree, as readModule accepts a record by
// that size.
static_assert(SQLA_mod_collection.offset + SQLA_mod_collection.width == SQLA_MODULE_RECORD_SIZE,
              "the module record ends with its collection");
static_assert(SQLA_rt_reserved.offset + SQLA_rt_reserved.width == SQLA_RUNTIME_RECORD_SIZE,
              "the runtime record ends with its four blanks");

namespace kvt::app::staticsql {

namespace {

std::string field(const uint8_t* record, kvtRecordField f) {
    return std::string(reinterpret_cast<const char*>(record) + f.offset, f.width);
}

std::string cut(std::string text) {
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::optional<ModuleId> readModule(const void* record) {
    if (!record) return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint16_t length = 0, collectionLength = 0;
    // The length first: nothing past it is read from a record that is no module record.
    if (kvtGet16(bytes, SQLA_mod_length.width, SQLA_mod_length, &length) != 0 || length != SQLA_MODULE_RECORD_SIZE)
        return std::nullopt;
    if (kvtGet16(bytes, length, SQLA_mod_collection_length, &collectionLength) != 0 ||
        collectionLength != SQLA_mod_collection.width)
        return std::nullopt;
    // The token keeps its blanks, since it is compared and shown with its full width.
    return ModuleId{cut(field(bytes, SQLA_mod_collection)), cut(field(bytes, SQLA_mod_package)),
                    field(bytes, SQLA_mod_token)};
}

bool isRuntimeRecord(const void* record) {
    if (!record) return false;
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint16_t wide = 0;
    return field(bytes, SQLA_rt_eyecatcher) == "SQLARTIN" &&
           kvtGet16(bytes, SQLA_RUNTIME_RECORD_SIZE, SQLA_rt_wide_size, &wide) == 0 && wide == 2;
}

}  // namespace kvt::app::staticsql
