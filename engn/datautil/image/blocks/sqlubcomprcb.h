// The compression state of a backup or restore: what the agent keeps for
// all its buffer manipulators (the library's path, the two information
// records, the flags buffer manipulator 0 read back) and what each buffer
// manipulator owns (its module, entry points, context and work buffer).
// The routines over them are the compr area's (sqlubcompr.h).
#pragma once

#include <cstdint>

#include "sqlomod.h"
#include "sqlucompr.h"

// The entry points in the order they are resolved.
enum sqlubComprEntry : int32_t {
    SQLUB_COMPR_INIT = 0,
    SQLUB_COMPR_SAVED_BLOCK = 1,
    SQLUB_COMPR_COMPRESS = 2,
    SQLUB_COMPR_MAX_SIZE = 3,
    SQLUB_COMPR_TERM = 4,
    SQLUB_COMPR_DINIT = 5,
    SQLUB_COMPR_DECOMPRESS = 6,
    SQLUB_COMPR_DTERM = 7,
    SQLUB_COMPR_ENTRIES = 8
};

// Kept in the agent block, shared by its buffer manipulators.
struct SQLU_COMPR_AGENT {
    char libraryPath[SQLO_MODULE_NAME_SIZE] = {};  // the chosen library (replaces the request's name)
    char* options = nullptr;        // the agent's private copy of the options text
    uint32_t optionsLength = 0;
    COMPR_KVTINFO info = {};
    COMPR_PIINFO piInfo = {};
    // Read back by buffer manipulator 0 after its InitCompression.
    uint8_t checksum = 0;
    uint8_t partial = 0;
    uint8_t storeCompressed = 0;
    uint8_t sizeFirst = 0;
    uint32_t savedBlockLength = 0;
    // Restore: what the image's COMPRESSION.USER.DATA and library object gave.
    uint32_t imageOptions = 0;
    uint32_t imageChecksum = 0;
    uint32_t imageSavedLength = 0;
    uint8_t* imageSavedBlock = nullptr;
    char storedLibrary[SQLO_MODULE_NAME_SIZE] = {};  // where the image's library was written ("" none)
};

// Owned by one buffer manipulator.
struct SQLU_COMPR_BM {
    SQLO_MODULE module = {};        // the loaded library; its name is the messages' token
    uint8_t moduleLoaded = 0;
    uint8_t contextOpen = 0;
    void* entry[SQLUB_COMPR_ENTRIES] = {};
    COMPR_HANDLE handle = nullptr;
    uint8_t* work = nullptr;        // the work area: one transfer buffer's size
    uint32_t workSize = 0;
    // The library's flags as this thread's InitCompression answered them
    // (every thread loads the same library with the same options).
    uint8_t checksumFlag = 0;
    uint8_t partialFlag = 0;
    uint8_t storeCompressed = 0;
    uint8_t sizeFirstFlag = 0;
    uint32_t savedBlockLength = 0;
    uint32_t* checksumSlot = nullptr;  // null, or one of the two words below
    uint32_t checksum = 0;          // backup: goes into each object header
    uint32_t decompressChecksum = 0;  // restore: compared with the header's
};
