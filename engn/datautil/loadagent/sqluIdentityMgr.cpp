// The identity manager's reset.
#include "sqluIdentityMgr.h"

// Overwrites pool and caches without freeing them, so it suits a fresh object; returns this for
// chaining.
sqluIdentityMgr* sqluIdentityMgr::init() {
    pool = nullptr;
    setUp = 0;
    commonArea = nullptr;
    identityFlag = 0;
    columnNumber = -1;
    identitySetting = 0;
    attribute1 = 0;
    attribute2 = 0;
    attribute3 = 0;
    cacheCount = 0;
    mode = 0;
    caches = nullptr;
    return this;
}
