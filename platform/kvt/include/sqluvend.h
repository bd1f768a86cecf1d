// The vendor backup library interface: the records and the five entry
// points that a library of a storage product exports, by which the media
// controllers write and read one object per medium. The records are native
// (they carry pointers) and live in the calling process only; a library is
// built against this header alone (platform/peers/testvendor is one).
//
// Calls, each answering a result of tables/vendorresults.def (0 success):
//   sqluvint (init input, init output, return record): opens an object
//   sqluvput / sqluvget (handle, data record, return record): moves bytes
//   sqluvend (action, handle, init output, return record): ends the object,
//     action 0 keeps it, 2 abandons it (a written object is removed)
//   sqluvdel (init input, delete input, return record): removes an image
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVT_VENDOR_RESULT(name, result, code, reason, meaning) enum { name = (result) };
#include "vendorresults.def"
#undef KVT_VENDOR_RESULT
#define KVT_VENDOR_OK 0

// The interface level the engine speaks, and its parts.
#define SQLU_VENDOR_LEVEL "SQL08015"

// What the library tells of a failure: its own code and a description (for
// the storage manager's class 'A' it starts with two decimal numbers, a line
// and a code). Zeroed before each call.
typedef struct SQLU_VENDOR_RETURN {
    int32_t code;
    char description[36];
} SQLU_VENDOR_RETURN;

// The information record's slots, in order; texts are zero-terminated.
enum sqluVendorSlot {
    SQLU_VSLOT_LEVEL = 0,       // "SQL08015"
    SQLU_VSLOT_VERSION = 1,     // its characters 4-5
    SQLU_VSLOT_RELEASE = 2,     // its characters 6-7
    SQLU_VSLOT_LEVEL_MOD = 3,   // its character 8
    SQLU_VSLOT_ACTION = 4,      // "W" writing, "R" reading
    SQLU_VSLOT_FILENAME = 5,    // a name the agent gives
    SQLU_VSLOT_INSTANCE = 7,
    SQLU_VSLOT_MODE = 8,        // the request's two mode words OR-ed, "%d" below 16 else "%#x"
    SQLU_VSLOT_DATABASE = 9,
    SQLU_VSLOT_ALIAS = 10,
    SQLU_VSLOT_TIMESTAMP = 11,  // the image's 14 digits
    SQLU_VSLOT_SEQUENCE = 12,   // the object's sequence number in decimal
    SQLU_VSLOT_BUFFER_SIZE = 14,  // a number: the transfer buffer size
    SQLU_VSLOT_OWNER_1 = 17,    // texts of the database's configuration
    SQLU_VSLOT_OWNER_2 = 18,
    SQLU_VSLOT_OWNER_3 = 19,
    SQLU_VSLOT_OWNER_4 = 20,    // upper-cased when not empty
    SQLU_VSLOT_NODE = 21,       // a number: the node
    SQLU_VENDOR_SLOTS = 22
};

// The information record: one zero-filled block of SQLU_VENDOR_INFO_SIZE
// bytes, the slot table first, then the texts the slots point to. Slots 14
// and 21 hold numbers; the others point to texts or are null.
#define SQLU_VENDOR_INFO_SIZE 4267
typedef union SQLU_VENDOR_SLOT {
    const char* text;
    uintptr_t number;
} SQLU_VENDOR_SLOT;
typedef struct SQLU_VENDOR_INFO {
    SQLU_VENDOR_SLOT slot[SQLU_VENDOR_SLOTS];
    char texts[SQLU_VENDOR_INFO_SIZE - SQLU_VENDOR_SLOTS * sizeof(SQLU_VENDOR_SLOT)];
} SQLU_VENDOR_INFO;
// Where the texts the engine's database services fill begin, and the four
// texts of slots 17 to 20 (byte offsets into the block).
#define SQLU_VENDOR_INFO_DBPART 320
#define SQLU_VENDOR_INFO_OWNER_1 1695
#define SQLU_VENDOR_INFO_OWNER_2 1775
#define SQLU_VENDOR_INFO_OWNER_3 1840
#define SQLU_VENDOR_INFO_OWNER_4 1905
#define SQLU_VENDOR_INFO_OWNER_SIZE 65

// The init input of sqluvint (and the first input of sqluvdel).
typedef struct SQLU_VENDOR_INIT_IN {
    SQLU_VENDOR_INFO* info;
    uint32_t vendorValue1;   // the agent's first value for the library
    uint32_t sessionValue;   // the INITIATE's word at +532
    uint32_t sessionCount;   // the INITIATE's word at +528
    uint32_t vendorValue2;   // the agent's second value
    const char* options;     // the request's options text for the library, or null
    int16_t priority;        // the INITIATE's 16-bit value at +1616
} SQLU_VENDOR_INIT_IN;

// What a library tells of the image it opened: objectCount at +24 is the
// number of objects there are to read (0 when it cannot tell).
typedef struct SQLU_VENDOR_OBJECTS {
    char product[24];
    int32_t objectCount;
    int32_t reserved;
} SQLU_VENDOR_OBJECTS;

// The init output: filled by sqluvint, passed back to sqluvend.
typedef struct SQLU_VENDOR_INIT_OUT {
    SQLU_VENDOR_OBJECTS* objects;
    void* handle;  // the library's handle of the opened object
} SQLU_VENDOR_INIT_OUT;

// One transfer: the object's number (reads: the sequence number less 1),
// the bytes asked for, the bytes moved (set by the library), the buffer.
typedef struct SQLU_VENDOR_DATA {
    int32_t objectNumber;
    uint32_t requested;
    uint32_t actual;
    void* buffer;
} SQLU_VENDOR_DATA;

// The second input of sqluvdel.
typedef struct SQLU_VENDOR_DEL_IN {
    int32_t reserved;
} SQLU_VENDOR_DEL_IN;

// The entry points' types, by the names a library exports.
typedef int (*sqluvint_fn)(SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc);
typedef int (*sqluvget_fn)(void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc);
typedef int (*sqluvput_fn)(void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc);
typedef int (*sqluvend_fn)(int32_t action, void* handle, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc);
typedef int (*sqluvdel_fn)(SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_DEL_IN* del, SQLU_VENDOR_RETURN* rc);

// sqluvend's actions.
#define SQLU_VENDOR_END_KEEP 0
#define SQLU_VENDOR_END_ABORT_OPEN 1
#define SQLU_VENDOR_END_ABANDON 2

#ifdef __cplusplus
static_assert(sizeof(SQLU_VENDOR_RETURN) == 40, "the return record keeps its 40 bytes");
static_assert(sizeof(SQLU_VENDOR_INFO) >= SQLU_VENDOR_INFO_SIZE && sizeof(SQLU_VENDOR_INFO) < SQLU_VENDOR_INFO_SIZE + 8,
              "the information record is one block (rounded up to its pointers' alignment)");
static_assert(__builtin_offsetof(SQLU_VENDOR_OBJECTS, objectCount) == 24, "the object count lies at +24");
static_assert(SQLU_VENDOR_SLOTS * sizeof(SQLU_VENDOR_SLOT) <= SQLU_VENDOR_INFO_DBPART, "the slots precede the texts");
}  // extern "C"
#endif
