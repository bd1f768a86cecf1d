// The restore of a load copy during rollforward: the load copy control
// block (LCCB) as the engine builds it from a load's commit record, its
// check before use, and the choice of the copy's media from the block or
// from the user's copy location file (the KVTLOADREC setting).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The LCCB: the engine's 208-byte head, then the load's copy entry.
#define SQLUD_LCCB_HEAD 208u
#define SQLUD_LCCB_POOL_COUNT_AT 64u
#define SQLUD_LCCB_POOLS_AT 68u
#define SQLUD_LCCB_POOL_SLOT 22u
#define SQLUD_LCCB_LSN_AT 0u      // the load commit's LSN (6 bytes)
#define SQLUD_LCCB_LENGTH_AT 200u
#define SQLUD_LCCB_SCHEMA_AT 214u
#define SQLUD_LCCB_TABLE_AT 245u
#define SQLUD_LCCB_OBJECTS_AT 376u
#define SQLUD_LCCB_HEADER_AT 820u
#define SQLUD_LCCB_MEDIA_TYPE_AT 1332u
#define SQLUD_LCCB_MEDIA_COUNT_AT 1336u
#define SQLUD_LCCB_ENTRIES_AT 1344u
#define SQLUD_LCCB_FIXED 1352u  // the head and the entry's fixed part
#define SQLUD_LCCB_MAX_POOLS 6u
#define SQLUD_LCCB_OBJECT_SLOT 72u
#define SQLUD_LCCB_HEADER_SIZE 512u

// The copy location file's limits, and the media entries of the restore.
#define SQLUD_CPY_LINE_MAX 255u
#define SQLUD_CPY_MAX_LOCATIONS 999u
#define SQLUD_CPY_ENTRY 520u
#define SQLUD_CPY_ENTRY_TEXT_AT 4u
#define SQLUD_CPY_LIST_CAPACITY 20u

// The results of the location file's look-up.
enum sqludCpyFileResult : int32_t {
    SQLUD_CPY_NOT_FOUND = 0,
    SQLUD_CPY_FOUND = 1,
    SQLUD_CPY_OPEN_FAILED = -1,
    SQLUD_CPY_KEY_OUT_OF_ORDER = -2,
    SQLUD_CPY_BAD_VALUE = -3,
    SQLUD_CPY_NO_MEMORY = -4,
    SQLUD_CPY_UNEXPECTED_END = -7,
    SQLUD_CPY_READ_FAILED = -8,
};

// The error classes of a failed look-up.
enum sqludCpyErrorClass : int32_t {
    SQLUD_CPY_CLASS_CALLER = 17,
    SQLUD_CPY_CLASS_ENTRY = 18,
    SQLUD_CPY_CLASS_READ = 20,
    SQLUD_CPY_CLASS_LOCATIONS = 22,
};

// The media of a copy: its type and its 520-byte entries (the location
// text at +4, terminated within the entry).
struct SQLUD_CPY_MEDIA {
    char type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> entries;
};

// What the location file gave for the copy of an LCCB.
struct SQLUD_CPY_LOOKUP {
    int32_t result = SQLUD_CPY_NOT_FOUND;  // sqludCpyFileResult
    int32_t errorClass = 0;
    int32_t systemError = 0;               // errno of a failed open
    SQLUD_CPY_MEDIA media;
    uint32_t buffers = 0;                  // 0: the default
    uint32_t sessions = 0;                 // 0: not given
};

// What the restore runs with (the media chosen, buffers, sessions).
struct SQLUD_CPY_CHOICE {
    SQLUD_CPY_LOOKUP lookup;
    SQLUD_CPY_MEDIA media;
    uint32_t defaultSessions = 1;
    uint32_t sessions = 1;
    uint32_t buffers = 0;
};

// 0 when the LCCB of `length` bytes can be used: its table-space count and
// descriptors within six, its variable part within the block, its texts
// terminated within their fields, its media entries within the block;
// else -2038 (a damaged block is never read past).
int32_t sqludCheckLccb(const uint8_t* lccb, uint32_t length);
// The texts the location file's entries are matched against.
struct SQLUD_CPY_KEYS {
    std::string timestamp, schema, table, database, instance;
};
SQLUD_CPY_KEYS sqludCpyKeys(const uint8_t* lccb);
// Looks the copy up in the file at `path` (opened without following a
// link, only when it is a regular file).
SQLUD_CPY_LOOKUP sqludCpyReadLocationFile(const char* path, const SQLUD_CPY_KEYS& keys, uint32_t defaultSessions);
// The media of the restore: the file's (the KVTLOADREC setting's, or
// `path` when given) when it names the copy, else the LCCB's; sessions
// and buffers by the rules of the choice.
SQLUD_CPY_CHOICE sqludCpyChooseMedia(const uint8_t* lccb, uint32_t configuredSessions, const char* path = nullptr);
