// The command line's records (tables/clprecords.def): the command control
// block, the option record and its option block, the message line and the
// command window record. Each is a byte buffer, written and read field by
// field through the bounded accessors of kvtrecord.h, so that the front end
// and its back-end peer read one layout whatever their compilers do with
// structs.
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

#include "kvtrecord.h"

#define KVT_LIST_PASSWORD(field, command, slot, entry, kind, offset, width, meaning)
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

// A password inside the entries of a command's attached list: the entries
// of block `slot`, `entry` bytes each after the block's first word, whose
// first 32-bit word is `kind`, hold a password at `offset` of the entry.
typedef struct kvtListPasswordField {
    int32_t command;
    int32_t slot;
    uint32_t entry;
    uint32_t kind;
    uint32_t offset;
    uint32_t width;
} kvtListPasswordField;

#undef KVT_LIST_PASSWORD
#define KVT_FIELD(field, record, offset, width, meaning)
#define KVT_PASSWORD(field, command, offset, width, meaning)
#define KVT_LIST_PASSWORD(field, command, slot, entry, kind, offset, width, meaning) \
    {command, slot, entry, kind, offset, width},
static const kvtListPasswordField kvtClpListPasswordFields[] = {
#include "clprecords.def"
};
#undef KVT_LIST_PASSWORD
#undef KVT_PASSWORD
#undef KVT_FIELD
#define KVT_CLP_LIST_PASSWORD_FIELDS (sizeof kvtClpListPasswordFields / sizeof kvtClpListPasswordFields[0])

// The parameter records of the SQL statements (tables/clpsql.def) and of
// the instance and administration commands (tables/clpadmin.def): each
// field's place within cmd_parms, CLPP_<field>, and the codes they hold.
#define KVT_PARM(field, commands, offset, width, meaning) static const kvtRecordField CLPP_##field = {offset, width};
#define KVT_NUMBER(name, value, meaning) enum { name = value };
#include "clpsql.def"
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

// The field of block slot `slot` (0 to 14): its size word or its address word.
static inline kvtRecordField kvtBlockSlotSize(int slot) {
    kvtRecordField f = {CLPF_cmdcb_blocks.offset + (uint32_t)slot * CLP_BLOCK_SLOT_SIZE, 4};
    return f;
}
static inline kvtRecordField kvtBlockSlotAddress(int slot) {
    kvtRecordField f = {CLPF_cmdcb_blocks.offset + (uint32_t)slot * CLP_BLOCK_SLOT_SIZE + 4, 4};
    return f;
}
