// The compression library interface: the two information records and the
// eight entry points that a compression library exports, by which the
// buffer manipulators of a backup compress the data they write and those of
// a restore decompress it. A library is built against this header alone
// (platform/peers/compr is one); datautil reaches the entry points only
// through its guarded callers.
//
// COMPR_KVTINFO is byte-exact up to offset 92; the options pointer and the
// restore's saved block follow as native fields, so on 64 bits the record
// is longer than the 104 bytes of a 32-bit build and its size field says
// so. COMPR_PIINFO holds no pointer and is byte-exact. The handle a
// library's initialisation writes is native too (null: no context).
//
// Results (tables/comprresults.def): SQLUV_OK, SQLUV_BUFFER_TOO_SMALL,
// SQLUV_PARTIAL_BUFFER; anything else is a failure of the call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define SQLUCOMPR_ASSERT(c, m) static_assert(c, m)
#else
#define SQLUCOMPR_ASSERT(c, m) _Static_assert(c, m)
#endif

#define KVT_NUMBER(name, value, meaning) enum { name = (value) };
#include "comprresults.def"
#undef KVT_NUMBER

#define COMPR_KVTINFO_EYECATCHER "COMPR_KVTINFO  "
#define COMPR_PIINFO_EYECATCHER "COMPR_PIINFO   "
#define COMPR_RECORD_VERSION 1
// The platform code this system writes into media headers and hands here.
#define COMPR_PLATFORM_CODE 5

// What the system tells the library about the operation.
typedef struct COMPR_KVTINFO {
    char eyecatcher[16];        // "COMPR_KVTINFO  " and a NUL
    uint32_t version;           // 1
    uint32_t size;              // sizeof(COMPR_KVTINFO)
    char dbName[9];             // NUL-terminated, 8 characters at most
    char instance[9];
    uint16_t node;              // this partition
    uint16_t catalogNode;
    char timestamp[15];         // the image's 14 digits and a NUL
    char unset61[3];
    uint32_t bufferPages;       // the transfer buffer size in 4 KB pages
    uint32_t options;           // the option word of the caller's request
    uint32_t imageOptions;      // restore: the option word the image recorded
    uint32_t releaseLevel;      // the engine's release level
    uint32_t platform;          // COMPR_PLATFORM_CODE
    uint32_t reserved84;        // 0
    uint32_t optionsLength;     // bytes of the options text
    const char* optionsText;    // the options text, not terminated
    uint32_t savedBlockLength;  // restore: the saved block read from the image
    const void* savedBlock;
} COMPR_KVTINFO;

// What the library tells the system (backup only): the system writes the
// first three fields before InitCompression, the library the rest.
typedef struct COMPR_PIINFO {
    char eyecatcher[16];        // "COMPR_PIINFO   " and a NUL
    uint32_t version;           // 1
    uint32_t size;              // 40
    uint32_t checksumFlag;      // 0 or 1: Compress and Decompress write a checksum
    uint32_t partialFlag;       // 0 or 1: Compress may consume part of the source
    uint32_t sizeFirstFlag;     // 0 or 1: ask GetMaxCompressedSize first; keep compressed output
    uint32_t savedBlockLength;  // bytes GetSavedBlock writes
} COMPR_PIINFO;

SQLUCOMPR_ASSERT(offsetof(COMPR_KVTINFO, version) == 16 && offsetof(COMPR_KVTINFO, dbName) == 24 &&
                     offsetof(COMPR_KVTINFO, instance) == 33 && offsetof(COMPR_KVTINFO, node) == 42 &&
                     offsetof(COMPR_KVTINFO, catalogNode) == 44 && offsetof(COMPR_KVTINFO, timestamp) == 46 &&
                     offsetof(COMPR_KVTINFO, bufferPages) == 64 && offsetof(COMPR_KVTINFO, imageOptions) == 72 &&
                     offsetof(COMPR_KVTINFO, platform) == 80 && offsetof(COMPR_KVTINFO, optionsLength) == 88 &&
                     offsetof(COMPR_KVTINFO, optionsText) >= 92,
                 "COMPR_KVTINFO keeps its offsets up to 92");
SQLUCOMPR_ASSERT(sizeof(COMPR_PIINFO) == 40 && offsetof(COMPR_PIINFO, checksumFlag) == 24 &&
                     offsetof(COMPR_PIINFO, savedBlockLength) == 36,
                 "COMPR_PIINFO is 40 bytes");

typedef void* COMPR_HANDLE;

// The eight entry points, in the order the system resolves them.
typedef int (*COMPR_InitCompression_fn)(COMPR_KVTINFO* info, COMPR_PIINFO* piInfo, COMPR_HANDLE* handle);
typedef int (*COMPR_GetSavedBlock_fn)(COMPR_HANDLE handle, uint32_t blockLength, void* block);
// pageP2 is log2 of the page size (16 for 64 KB pages); checksum is null or
// the slot the library writes its checksum of the source bytes into.
typedef int (*COMPR_Compress_fn)(COMPR_HANDLE handle, const char* source, uint32_t sourceLength, uint32_t pageP2,
                                 char* target, uint32_t targetLength, uint32_t* consumed, uint32_t* produced,
                                 uint32_t* checksum);
typedef uint32_t (*COMPR_GetMaxCompressedSize_fn)(COMPR_HANDLE handle, uint32_t sourceLength);
typedef int (*COMPR_TermCompression_fn)(COMPR_HANDLE handle);
typedef int (*COMPR_InitDecompression_fn)(COMPR_KVTINFO* info, COMPR_HANDLE* handle);
// checksum is null or the slot the library writes its checksum of the
// produced bytes into.
typedef int (*COMPR_Decompress_fn)(COMPR_HANDLE handle, const char* source, uint32_t sourceLength, char* target,
                                   uint32_t targetLength, uint32_t* produced, uint32_t* checksum);
typedef int (*COMPR_TermDecompression_fn)(COMPR_HANDLE handle);

#undef SQLUCOMPR_ASSERT
#ifdef __cplusplus
}  // extern "C"
#endif
