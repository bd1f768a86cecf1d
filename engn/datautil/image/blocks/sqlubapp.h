// The request's application control block of a backup ("SQLUBACB") or a
// restore ("SQLURACB"): one native record that the entry points fill and
// the agent copies into its control block. The fields keep their order; the
// record holds native pointers, so its size field gives its native length
// (a 32-bit build's record is 1172 bytes).
#pragma once

#include <cstdint>

#include "sqlu.h"  // the media and table-space lists of a request

struct SQLU_BAPP_CB {
    char eyecatcher[8] = {};        // "SQLUBACB" or "SQLURACB"
    uint32_t size = sizeof(SQLU_BAPP_CB);
    sqlu_tablespace_bkrst_list* tablespaceList = nullptr;  // restore: the table-space list
    sqlu_media_list* mediaList = nullptr;
    uint32_t options = 0;           // the whole options word (descriptor-area entry)
    uint32_t bufferPages = 0;       // one transfer buffer in 4096-byte pages; 0 the configured default
    uint32_t online = 0;            // 1 online
    uint32_t backupType = 0;        // backup: 0 database, 3 table spaces; restore: 0, 4, 5, 6
    uint32_t incremental = 0;       // 0 full, 0x10 incremental, 0x30 delta
    uint32_t compress = 0;          // 1: through the compression library
    uint32_t excludeLibrary = 0;    // 1: the compression library is not stored in the image
    int32_t callerAction = 0;
    uint32_t bufferCount = 0;
    uint32_t withoutRollforward = 0;  // restore
    uint32_t optionFlagA = 0;         // restore
    uint32_t optionFlagB = 0;         // restore
    uint32_t jobValue = 0;
    uint32_t vendorOptionsLength = 0;
    const void* vendorOptions = nullptr;
    char name[9] = {};              // copied into the media header
    char sourceAlias[9] = {};       // restore
    char targetAlias[9] = {};       // restore
    char dbAlias[9] = {};           // the database to back up (restore: to look up)
    char imageTimestamp[15] = {};   // restore
    char string1[256] = {};         // restore
    char string2[256] = {};         // restore
    char logTarget[256] = {};       // restore
    char comprLibrary[256] = {};    // the compression library's name or path ("" the default)
    uint32_t comprOptionsLength = 0;
    const char* comprOptions = nullptr;  // handed to the library unchanged
};
