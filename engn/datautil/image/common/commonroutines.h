// Small routines that backup, restore and their buffer manipulators share:
// a path split into folder and file name, a database's entry of the system
// database directory, a name upper-cased in the process code page, and the
// table-space list of an image converted into the restore's entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqle.h"
#include "sqlofolder.h"
#include "sqlolatch.h"

// The code of a name that cannot be upper-cased.
inline constexpr int32_t SQLUD_UPPER_FAILED = -2003;

// Splits `path` with the layer's path parser: `directory` (SQLO_DRIVE_SIZE +
// SQLO_FOLDER_SIZE bytes) gets the drive and the folder, `fileName`
// (SQLO_NAME_SIZE + 1 bytes) the last part; either may be null. A bare file
// name gives an empty directory. Answers the parser's result.
int sqludSplitPath(const char* path, char* directory, char* fileName);

// Opens a scan of the system database directory (or the local one on
// `path`), fetches the entry of `dbName`, copies its 1384 bytes into
// `*entry` and closes the scan again on every path after the open. Answers
// the scan's sqlcode: 0 when found.
int32_t sqludGetSysDbEntry(const char* path, uint16_t* handle, const char* dbName, struct sqledinfo** entry);

// The local database directory a system directory entry points at: its
// path field, or the instance root when that field is blank (a path longer
// than it); "" when neither can be had.
void sqludLocalDirectoryPath(const struct sqledinfo& entry, char* path, size_t size);

// Upper-cases a zero-terminated text in place in the process code page:
// 0, or -2003 with the text unchanged when the code page is unknown or the
// conversion fails.
int32_t sqludToUpper(char* text);

// One table space of the image in the restore's table-space list. The
// fields from `name` to `value6` lie as the 48-byte entry of the image.
struct SQLU_POOL_LIST_ENTRY {
    char name[20];
    int16_t poolId;
    uint32_t value1;  // class bits
    uint32_t value2;  // definition flags AND 0xF0
    uint32_t value3;  // identity LSN, 32-bit part
    int16_t value4;   // identity LSN, 16-bit part
    uint32_t value5;  // page count
    uint32_t value6;  // a further value, copied as it comes
    SQLO_LATCH latch;
    uint8_t state1;         // absent: a current table space the image does not hold
    uint8_t state2;         // handled through the incremental chain
    uint8_t state3;         // first image: the chain's first image held its data
    uint32_t pagesInImage;  // filled by the restore
    uint8_t notRestored;    // the skip mark: this image does not restore it
    void* chainEntry;       // its entry of the ".BRI" (SQLUD_BRI_ENTRY), or none
};
static_assert(offsetof(SQLU_POOL_LIST_ENTRY, poolId) == 20 && offsetof(SQLU_POOL_LIST_ENTRY, value1) == 24 &&
              offsetof(SQLU_POOL_LIST_ENTRY, value4) == 36 && offsetof(SQLU_POOL_LIST_ENTRY, value6) == 44 &&
              offsetof(SQLU_POOL_LIST_ENTRY, latch) == 48);

// Converts `count` entries of an image of `levelWord` (64-byte entries of
// level 0x600, 72-byte ones of 0x800 and 0x900, 48-byte ones from 0xA00)
// from `source`, which holds count entries of that size, into
// `destination`; each latch is set up free and the state bytes become 0, 0
// and 1. Level 0x600 entries have no page count or further value (0).
void sqludConvertPoolList(SQLU_POOL_LIST_ENTRY* destination, const uint8_t* source, uint16_t levelWord,
                          uint32_t count);
