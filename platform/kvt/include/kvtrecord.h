// Records of bytes read and written field by field: a field is its offset
// and width within the record; the bounded accessors below write
// little-endian numbers and zero-ended texts, and refuse a field that does
// not lie within the buffer's size or whose width is not the value's, so
// that two sides read one layout whatever their compilers do with structs.
// The command line's records (clprecords.h) and the page store's records
// (tables/storagerecords.def) are read with them.
//
// A put or get answers 0, or -1 (nothing written or read). Texts are cut to
// leave a zero byte within the field (and within the buffer, where a record
// holds only the first part of a field); the rest of the field is
// zero-filled.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef struct kvtRecordField {
    uint32_t offset;
    uint32_t width;
} kvtRecordField;

// 1 when `width` bytes at `offset` lie within `size`.
static inline int kvtFieldFits(size_t size, uint32_t offset, uint32_t width) {
    return offset <= size && width <= size - offset;
}

static inline int kvtPutUint(uint8_t* record, size_t size, kvtRecordField field, uint32_t width, uint64_t value) {
    if (field.width != width || !kvtFieldFits(size, field.offset, width)) return -1;
    for (uint32_t i = 0; i < width; ++i) record[field.offset + i] = (uint8_t)(value >> (8 * i));
    return 0;
}

static inline int kvtGetUint(const uint8_t* record, size_t size, kvtRecordField field, uint32_t width,
                             uint64_t* value) {
    if (field.width != width || !kvtFieldFits(size, field.offset, width)) return -1;
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= (uint64_t)record[field.offset + i] << (8 * i);
    *value = v;
    return 0;
}

static inline int kvtPut8(uint8_t* r, size_t size, kvtRecordField f, uint8_t v) { return kvtPutUint(r, size, f, 1, v); }
static inline int kvtPut16(uint8_t* r, size_t size, kvtRecordField f, uint16_t v) { return kvtPutUint(r, size, f, 2, v); }
static inline int kvtPut32(uint8_t* r, size_t size, kvtRecordField f, uint32_t v) { return kvtPutUint(r, size, f, 4, v); }
static inline int kvtPut64(uint8_t* r, size_t size, kvtRecordField f, uint64_t v) { return kvtPutUint(r, size, f, 8, v); }

// kvtGet8, kvtGet16 and kvtGet32: the number of the field's width.
#define KVT_RECORD_GET(bits)                                                                        \
    static inline int kvtGet##bits(const uint8_t* r, size_t size, kvtRecordField f, uint##bits##_t* v) { \
        uint64_t w = 0;                                                                             \
        int rc = kvtGetUint(r, size, f, (bits) / 8, &w);                                            \
        if (rc == 0) *v = (uint##bits##_t)w;                                                        \
        return rc;                                                                                  \
    }
KVT_RECORD_GET(8)
KVT_RECORD_GET(16)
KVT_RECORD_GET(32)
#undef KVT_RECORD_GET
static inline int kvtGet64(const uint8_t* r, size_t size, kvtRecordField f, uint64_t* v) {
    return kvtGetUint(r, size, f, 8, v);
}

// The part of the field that lies within the buffer: its width, cut at the
// buffer's end; 0 when the field starts past it.
static inline uint32_t kvtFieldRoom(size_t size, kvtRecordField field) {
    if (field.offset >= size) return 0;
    size_t room = size - field.offset;
    return room < field.width ? (uint32_t)room : field.width;
}

// Writes `length` bytes of `text` (cut to leave a zero within the room) and
// zero-fills the rest of the field's room.
static inline int kvtPutText(uint8_t* record, size_t size, kvtRecordField field, const char* text, size_t length) {
    uint32_t room = kvtFieldRoom(size, field);
    if (room == 0) return -1;
    if (length > room - 1) length = room - 1;
    memcpy(record + field.offset, text, length);
    memset(record + field.offset + length, 0, room - length);
    return 0;
}

// Copies the field's text, up to its zero or the field's room, into `out`
// of `outSize` bytes (cut to fit, always terminated); answers its length or -1.
static inline int kvtGetText(const uint8_t* record, size_t size, kvtRecordField field, char* out, size_t outSize) {
    uint32_t room = kvtFieldRoom(size, field);
    if (room == 0 || outSize == 0) return -1;
    size_t length = 0;
    while (length < room && record[field.offset + length] != 0) ++length;
    if (length > outSize - 1) length = outSize - 1;
    memcpy(out, record + field.offset, length);
    out[length] = 0;
    return (int)length;
}
