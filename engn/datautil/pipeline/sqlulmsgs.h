// Inter-EDU messages: the records that travel on the load's queues and
// the table of queue roles, the one
// place that says who reads which queue and which kinds a reader accepts.
//
// A record is {length, kind, sender kind 2, sender id, body}. The length
// word is the number of bytes that follow it. Records stay in the process:
// pointer fields are pointer-sized, so a buffer-address message is 20
// bytes after its length word on 64 bits. Receivers dispatch on the kind,
// never on the length, and read into areas of SQLU_MSG_AREA_SIZE bytes
// whose first word holds the capacity.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlulcb.h"
#include "utilmessages.h"

#ifdef __cplusplus
extern "C" {
#endif

// The kinds are those of the utilities' message table (sqluKind, with
// sqluMessageName), shared with the media controllers; the records start
// with the same four words (SQLU_MSG_HEAD, whose action word is the sender
// kind 2 of a load). Written here straight to the queues, a record's
// length word counts the bytes after it, as the layer's does.

// Write priorities and the read option of the load's queues.
#define SQLU_MSG_PRIORITY_CONTROL 15
#define SQLU_MSG_PRIORITY_BUFFER 7
#define SQLU_MSG_READ_OPTION 37
// A receive area's capacity (its first word).
#define SQLU_MSG_AREA_SIZE 1776
// The number of kinds.
#define SQLU_MSG_KINDS (sqluKind::SQLU_END_OF_ENDDATA_MSG + 1)

struct SQLU_TBUF;

// A transfer buffer handed on by address: 20 bytes after the length word.
typedef struct SQLU_TBUF_ADDR_MSG {
    SQLU_MSG_HEAD head;
    struct SQLU_TBUF* buffer;
} SQLU_TBUF_ADDR_MSG;

// The end of an EDU (end of load, EDU end): a status word in the 160-byte payload.
typedef struct SQLU_EDU_END_MSG {
    SQLU_MSG_HEAD head;
    int32_t code;
    char area[156];
} SQLU_EDU_END_MSG;

// The initiate and new-device body of a load, positions counted from the length word.
#define SQLU_INIT_MEDIA_AREA_AT 16
#define SQLU_INIT_TARGET_KIND_AT 536
#define SQLU_INIT_START_VALUE_AT 544
#define SQLU_INIT_BUFFER_SIZE_AT 548
#define SQLU_INIT_DEVICE_AT 552
#define SQLU_INIT_MEDIA_TYPE_AT 556
#define SQLU_INIT_MEDIA_NAME_AT 557
#define SQLU_INIT_MEDIA_NAME_SIZE 521
#define SQLU_INIT_PART1_AT 1077     // other media types: the entry's two 256-byte parts
#define SQLU_INIT_PART2_AT 1333     // also the second copy of an 'I' name
#define SQLU_INIT_DB_PATH_AT 1604
#define SQLU_INIT_ENGINE_WORD_AT 1612
#define SQLU_INIT_DB_WORD_AT 1614
#define SQLU_INIT_TOTAL 1624

#pragma pack(push, 4)
typedef struct SQLU_LOAD_INIT_MSG {
    SQLU_MSG_HEAD head;
    char mediaArea[512];
    int32_t reserved1[2];
    int32_t targetKind;   // 4 a media writer, 0 the media reader
    int32_t reserved2;
    int32_t startValue;   // 2 media reader start, 3 internal start, 1 media writer
    int32_t bufferSize;
    int32_t deviceIndex;
    char mediaType;
    char names[SQLU_INIT_DB_PATH_AT - SQLU_INIT_MEDIA_NAME_AT];  // the media name and its parts
    char* dbPathCopy;     // SQLU_DB_PATH_COPY_SIZE bytes from the default pool; the receiver frees it
    uint16_t engineWord;
    uint16_t dbWord;
    int32_t reserved3[2];
} SQLU_LOAD_INIT_MSG;
#pragma pack(pop)

// A receive area.
typedef union SQLU_MSG_AREA {
    int32_t capacity;
    SQLU_MSG_HEAD head;
    SQLU_CTL_MSG ctl;          // a bare message; a terminate's reason in its word
    SQLU_TBUF_ADDR_MSG bufaddr;
    SQLU_EDU_END_MSG end;
    SQLU_WARNING_MSG warning;
    SQLU_ERROR_MSG error;
    SQLU_LOAD_INIT_MSG init;
    uint8_t bytes[SQLU_MSG_AREA_SIZE];
} SQLU_MSG_AREA;

// ---------------------------------------------------------- queue roles

// Which queue a queue object is, by its role in the load.
typedef enum sqlu_queue_role {
    SQLU_QROLE_UNKNOWN = 0,
    SQLU_QROLE_AGENT,      // the agent's queue
    SQLU_QROLE_EDU_OWN,    // an EDU's own queue (media reader, media writers, formatters)
    SQLU_QROLE_MR,         // mrQ
    SQLU_QROLE_FRM_IN,     // a formatter's input queue
    SQLU_QROLE_FRM_RET,    // a formatter's return queue
    SQLU_QROLE_RID,        // the RIDder's input queue
    SQLU_QROLE_RID_SCAN,   // the RIDder's second input queue
    SQLU_QROLE_FREE,       // the free-buffer queue
    SQLU_QROLE_BM,         // the buffer manipulators' shared queue
    SQLU_QROLE_BM_OWN,     // a buffer manipulator's private queue
    SQLU_QROLE_COPY,       // the load copy queue
    SQLU_QROLE_COUNT
} sqlu_queue_role;

typedef struct SQLU_QUEUE_ROLE {
    sqlu_queue_role role;
    const char* name;
    const char* readBy;
    const char* writtenBy;
    uint64_t getAccepts;     // the kinds (bit 1 << kind) the buffer get accepts on this queue
    int32_t emptyBuffers;    // 1: a buffer without data may arrive here
} SQLU_QUEUE_ROLE;

// The role's row of the table.
const SQLU_QUEUE_ROLE* sqlulQueueRoleInfo(sqlu_queue_role role);
// The role of a queue record of the load, found by its name in the EDU
// table (the agent's queue, the media reader's, the plain queues and the
// EDUs' own); SQLU_QROLE_UNKNOWN for a queue the load does not have. With
// `index`, the formatter's or buffer manipulator's number.
sqlu_queue_role sqlulQueueRole(const sqlucacb* cacb, const SQLU_QUEUE_REC* queue, int32_t* index);

// Fills the header of a record: length (bytes after the length word),
// kind, sender kind 2 and the sender id.
void sqlulMsgHeader(SQLU_MSG_HEAD* head, int32_t totalSize, uint32_t kind, uint32_t senderId);
// The agent's EDU id, the sender id of the agent's messages.
uint32_t sqlulAgentId(const sqlucacb* cacb);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(SQLU_CTL_MSG) - 4 == 16, "a bare control message's length word is 16");
static_assert(sizeof(SQLU_TBUF_ADDR_MSG) - 4 == 12 + sizeof(void*), "a buffer message carries one address");
static_assert(sizeof(SQLU_EDU_END_MSG) == sizeof(SQLU_END_MSG), "an end message's length word is 172");
static_assert(sizeof(SQLU_LOAD_INIT_MSG) == SQLU_INIT_TOTAL && sizeof(SQLU_INITIATE_MSG) == SQLU_INIT_TOTAL,
              "the initiate record of the load and of the media controllers");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, mediaArea) == SQLU_INIT_MEDIA_AREA_AT, "media area");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, targetKind) == SQLU_INIT_TARGET_KIND_AT, "target kind");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, startValue) == SQLU_INIT_START_VALUE_AT &&
                  offsetof(SQLU_INITIATE_MSG, tailDetection) == SQLU_INIT_START_VALUE_AT, "start value");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, bufferSize) == SQLU_INIT_BUFFER_SIZE_AT &&
                  offsetof(SQLU_INITIATE_MSG, bufferSize) == SQLU_INIT_BUFFER_SIZE_AT, "buffer size");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, deviceIndex) == SQLU_INIT_DEVICE_AT, "device index");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, mediaType) == SQLU_INIT_MEDIA_TYPE_AT &&
                  offsetof(SQLU_INITIATE_MSG, deviceClass) == SQLU_INIT_MEDIA_TYPE_AT, "media type");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, names) == SQLU_INIT_MEDIA_NAME_AT &&
                  offsetof(SQLU_INITIATE_MSG, deviceName) == SQLU_INIT_MEDIA_NAME_AT, "media name");
static_assert(offsetof(SQLU_INITIATE_MSG, vendorLibrary) == SQLU_INIT_PART1_AT &&
                  offsetof(SQLU_INITIATE_MSG, vendorText) == SQLU_INIT_PART2_AT, "the name's parts");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, dbPathCopy) == SQLU_INIT_DB_PATH_AT, "database path copy");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, engineWord) == SQLU_INIT_ENGINE_WORD_AT, "engine word");
static_assert(offsetof(SQLU_LOAD_INIT_MSG, dbWord) == SQLU_INIT_DB_WORD_AT, "database word");
static_assert(sizeof(SQLU_MSG_AREA) == SQLU_MSG_AREA_SIZE, "a receive area");
static_assert(sqluKind::SQLU_END_OF_ENDDATA_MSG == 42, "43 message kinds");
#endif
