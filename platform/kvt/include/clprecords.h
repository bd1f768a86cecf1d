// The command line's records (tables/clprecords.def): the command control
// block, the option record and its option block, the message line and the
// command window record. Each is a byte buffer, written and read field by
// field through the bounded accessors below, so that the front end and its
// back-end peer read one layout whatever their compilers do with structs.
//
// A put or get answers 0, or -1 (nothing written or read) when the field
// does not lie within the buffer's size or the value's width differs from
// the field's. Texts are cut to leave a zero byte within the field (and
// within the buffer, where a record holds only the first part of a field);
// the rest of the field is zero-filled.
//
// Address words (a block slot's second word, list addresses in cmd_parms)
// never hold a pointer: 0 is no address; CLP_ADDRESS_SLOT | n refers to
// block slot n (1 to 15); CLP_ADDRESS_OFFSET | k refers to offset k of
// cmd_parms. The front end keeps the real blocks in a side table and never
// reads an address word of a record it received.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef struct kvtRecordField {
    uint32_t offset;
    uint32_t width;
} kvtRecordField;

#define KVT_FIELD(field, record, offset, width, meaning) \
    static const kvtRecordField CLPF_##field = {offset, width};
#define KVT_PASSWORD(field, command, offset, width, meaning)
#include "clprecords.def"
#undef KVT_PASSWORD
#undef KVT_FIELD

// A password field of a command's parameter record: its command id, its
// offset from the start of cmd_parms and its width.
typedef struct kvtPasswordField {
    int32_t command;
    uint32_t offset;
    uint32_t width;
} kvtPasswordField;

#define KVT_FIELD(field, record, offset, width, meaning)
#define KVT_PASSWORD(field, command, offset, width, meaning) {command, offset, width},
static const kvtPasswordField kvtClpPasswordFields[] = {
#include "clprecords.def"
};
#undef KVT_PASSWORD
#undef KVT_FIELD
#define KVT_CLP_PASSWORD_FIELDS (sizeof kvtClpPasswordFields / sizeof kvtClpPasswordFields[0])

// The parameter records of the instance and administration commands
// (tables/clpadmin.def): each field's place within cmd_parms, CLPP_<field>,
// and the codes they hold.
#define KVT_PARM(field, commands, offset, width, meaning) static const kvtRecordField CLPP_##field = {offset, width};
#define KVT_NUMBER(name, value, meaning) enum { name = value };
#include "clpadmin.def"
#undef KVT_NUMBER
#undef KVT_PARM

#define CLP_CMDCB_SIZE 117772u
#define CLP_OPTREC_SIZE 1092u
#define CLP_OPTBLOCK_SIZE 1079u   // the block's fields; UPDATE COMMAND OPTIONS copies 1080 bytes
#define CLP_MSGLINE_SIZE 65552u
#define CLP_CMDWIN_SIZE 8u
#define CLP_BLOCK_SLOTS 15
#define CLP_BLOCK_SLOT_SIZE 8u    // a slot: the block's size, then its address word
#define CLP_SQLCODE_OFFSET 408u   // within cmdcb
#define CLP_SQLSTATE_OFFSET 527u  // within cmdcb

#define CLP_ADDRESS_SLOT 0x80000000u
#define CLP_ADDRESS_OFFSET 0x40000000u
#define CLP_ADDRESS_VALUE 0x3FFFFFFFu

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

// The field of block slot `slot` (0 to 14): its size word or its address word.
static inline kvtRecordField kvtBlockSlotSize(int slot) {
    kvtRecordField f = {CLPF_cmdcb_blocks.offset + (uint32_t)slot * CLP_BLOCK_SLOT_SIZE, 4};
    return f;
}
static inline kvtRecordField kvtBlockSlotAddress(int slot) {
    kvtRecordField f = {CLPF_cmdcb_blocks.offset + (uint32_t)slot * CLP_BLOCK_SLOT_SIZE + 4, 4};
    return f;
}
