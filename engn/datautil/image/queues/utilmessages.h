// The records that a backup's, a restore's and a load's threads exchange
// through their queues: the message kinds (tables/utilmessages.def) and
// the layouts of the records that a media controller sends and receives.
// Every record starts with the same four words; its length word counts the
// whole record (see sqluWriteMsg for how it travels). Buffer addresses
// travel inside one process only, through the queues of the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageformat.h"
#include "sqlca.h"

// The kinds, by the names of the table: sqluKind::SQLU_TAIL_MSG is 20 (the
// records of those kinds have the same names as types).
namespace sqluKind {
enum : uint32_t {
#define SQLU_UTIL_MESSAGE(number, name) name = (number),
#include "utilmessages.def"
#undef SQLU_UTIL_MESSAGE
};
}  // namespace sqluKind

// The name of a kind ("SQLU_TAIL_MSG"), or null for a number outside the table.
const char* sqluMessageName(uint32_t kind);

// The action types of an operation (the word at +8 of a controller's messages).
enum sqluActionType : int32_t {
    SQLU_ACTION_BACKUP = 0,
    SQLU_ACTION_RESTORE = 1,
    SQLU_ACTION_LOAD = 2,
    SQLU_ACTION_UNLOAD = 3,
    SQLU_ACTION_LOAD_COPY_RESTORE = 4
};

// The four words every record starts with.
struct SQLU_MSG_HEAD {
    uint32_t length;  // the whole record's bytes
    uint32_t kind;    // sqluKind
    int32_t action;   // the operation's action type, or a free value
    uint32_t sender;  // the sender's thread id
};

// A control message without payload (kinds 2, 12, 41, 32, 33, 34): 20 bytes.
struct SQLU_CTL_MSG {
    SQLU_MSG_HEAD head;
    uint32_t reserved;
};

// An end message (kinds 3, 5, 6, 7, 23, 24): 176 bytes; a backup's media
// controller reports its counters in it.
struct SQLU_END_MSG {
    SQLU_MSG_HEAD head;
    uint8_t reserved[144];
    uint64_t bytesWritten;    // +160
    uint64_t buffersWritten;  // +168
};

// The agent's start of a media controller: up to 1624 bytes.
struct SQLU_INITIATE_MSG {
    SQLU_MSG_HEAD head;
    uint8_t mediaHeader[KVT_IMG_MEDIA_HEADER_WRITTEN];  // +16 the image's header template
    uint8_t reserved1[8];
    uint32_t vendorSessions;   // +528 handed to the vendor library
    uint32_t vendorValue;      // +532 handed to the vendor library
    uint32_t vendorInfo[2];    // +536, +540 OR-ed into the vendor information record
    uint32_t tailDetection;    // +544 2 disables tail detection on read
    uint32_t bufferSize;       // +548 the default transfer buffer size
    uint32_t reserved2;
    char deviceClass;          // +556
    char deviceName[520];      // +557
    char vendorLibrary[256];   // +1077 (the device name + 520)
    char vendorText[256];      // +1333 (the device name + 776): the vendor's file name
    uint8_t reserved3[3];
    const char* vendorOptions; // +1592 the request's options text for the library (in process)
    uint8_t reserved4[4];
    uint32_t database;         // +1604 the database the operation works on
    uint8_t reserved5[4];
    int16_t node;              // +1612 the node the image file name carries
    int16_t catalogNode;       // +1614 the catalog node of the image file name
    int16_t vendorPriority;    // +1616 handed to the vendor library
    uint8_t reserved6[6];
};

// The agent's next device for a media controller: up to 1780 bytes.
struct SQLU_NEW_DEVICE_MSG {
    SQLU_MSG_HEAD head;
    uint8_t reserved[541];
    char deviceName[1223];  // +557 (216 bytes are copied)
};

// A media controller's parameters, media type and sequence number
// messages (kinds 14, 15, 16): 276 bytes.
struct SQLU_DEVICE_MSG {
    SQLU_MSG_HEAD head;
    char deviceType;       // +16 ('?' in SQLU_PARMSOK_MSG)
    char reserved;
    int16_t sequence;      // +18 -1, or the sequence number just written
    char deviceName[256];  // +20 (SQLU_SEQUENCE_NO_MSG)
};
using SQLU_PARMSOK_MSG = SQLU_DEVICE_MSG;
using SQLU_MEDIA_TYPE_MSG = SQLU_DEVICE_MSG;
using SQLU_SEQUENCE_NO_MSG = SQLU_DEVICE_MSG;

// A media controller's error: 292 bytes.
struct SQLU_ERROR_MSG {
    SQLU_MSG_HEAD head;
    uint8_t reserved[8];
    int32_t condition;    // +24
    char text[128];       // +28 at most 127 characters and a zero
    struct sqlca ca;      // +156 sqlcode -2038, tokens as given (else the condition in decimal)
};

// A media controller's warning: 284 bytes.
struct SQLU_WARNING_MSG {
    SQLU_MSG_HEAD head;
    int32_t warningClass;  // +16 the condition when it lies in 95..98, else 99
    char text[128];        // +20
    struct sqlca ca;       // +148 sqlcode the condition, the tokens given
};

// The class of a warning: the condition in 95..98, else 99.
int32_t sqluWarningClass(int32_t condition);

// A transfer buffer's address (kind 19). The address has the process's
// native width: the record is 24 bytes here.
struct SQLU_BUF_ADDR_MSG {
    SQLU_MSG_HEAD head;
    struct SQLU_XFER_BUFFER* buffer;  // +16
};
using SQLU_BUFADDR_MSG = SQLU_BUF_ADDR_MSG;

// The tail record a media reader found (kind 20): 40 bytes.
struct SQLU_TAIL_MSG {
    SQLU_MSG_HEAD head;
    uint8_t tail[KVT_IMG_TAIL];  // +16
};

// A medium's header read by a media reader (kind 13): 668 bytes.
struct SQLU_MEDIA_HEADER_MSG {
    SQLU_MSG_HEAD head;
    SQLU_MEDIA_HEADER mediaHeader;  // +16
    uint32_t bufferSize;            // +528 the chosen transfer buffer size
    uint8_t reserved[136];
};

static_assert(sizeof(SQLU_MSG_HEAD) == 16 && sizeof(SQLU_CTL_MSG) == 20);
static_assert(sizeof(SQLU_END_MSG) == 176 && offsetof(SQLU_END_MSG, bytesWritten) == 160 &&
              offsetof(SQLU_END_MSG, buffersWritten) == 168);
static_assert(sizeof(SQLU_INITIATE_MSG) == 1624 && offsetof(SQLU_INITIATE_MSG, vendorValue) == 532 &&
              offsetof(SQLU_INITIATE_MSG, tailDetection) == 544 && offsetof(SQLU_INITIATE_MSG, bufferSize) == 548 &&
              offsetof(SQLU_INITIATE_MSG, deviceClass) == 556 && offsetof(SQLU_INITIATE_MSG, deviceName) == 557 &&
              offsetof(SQLU_INITIATE_MSG, vendorLibrary) == 557 + 520 &&
              offsetof(SQLU_INITIATE_MSG, vendorText) == 557 + 776 &&
              offsetof(SQLU_INITIATE_MSG, vendorSessions) == 528 && offsetof(SQLU_INITIATE_MSG, vendorOptions) == 1592 &&
              offsetof(SQLU_INITIATE_MSG, database) == 1604 && offsetof(SQLU_INITIATE_MSG, node) == 1612 &&
              offsetof(SQLU_INITIATE_MSG, vendorPriority) == 1616);
static_assert(sizeof(SQLU_NEW_DEVICE_MSG) == 1780 && offsetof(SQLU_NEW_DEVICE_MSG, deviceName) == 557);
static_assert(sizeof(SQLU_DEVICE_MSG) == 276 && offsetof(SQLU_DEVICE_MSG, sequence) == 18 &&
              offsetof(SQLU_DEVICE_MSG, deviceName) == 20);
static_assert(sizeof(SQLU_ERROR_MSG) == 292 && offsetof(SQLU_ERROR_MSG, condition) == 24 &&
              offsetof(SQLU_ERROR_MSG, text) == 28 && offsetof(SQLU_ERROR_MSG, ca) == 156);
static_assert(sizeof(SQLU_WARNING_MSG) == 284 && offsetof(SQLU_WARNING_MSG, text) == 20 &&
              offsetof(SQLU_WARNING_MSG, ca) == 148);
static_assert(sizeof(SQLU_TAIL_MSG) == 40 && sizeof(SQLU_MEDIA_HEADER_MSG) == 668 &&
              offsetof(SQLU_MEDIA_HEADER_MSG, bufferSize) == 528);
