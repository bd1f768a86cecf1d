// The identity manager of a load whose table has an identity column: the
// generated-column manager allocates it from the load's pool, resets it
// with init and then sets it up; the formatters draw identity values from
// its caches, one per formatter.
#pragma once

#include <stdint.h>

#include "sqlomem.h"

struct sqlucacb;

struct sqluIdentityMgr {
    SQLO_MEM_POOL pool;
    int32_t setUp;             // 1 once set up
    struct sqlucacb* commonArea;
    int32_t identityFlag;      // 1 when the identity setting is positive
    int32_t columnNumber;      // the identity column (-1: none)
    int32_t identitySetting;   // from the table descriptor: positive when values are generated
    int32_t attribute1;        // the descriptor's three identity attribute words
    int32_t attribute2;
    int16_t attribute3;
    int32_t cacheCount;        // formatter caches
    int32_t mode;
    void* caches;              // one per formatter

    // Every field 0 or null, the column number -1; cannot fail.
    sqluIdentityMgr* init();
};
