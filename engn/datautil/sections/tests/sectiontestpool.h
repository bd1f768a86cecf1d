// A pool of the tests' own, whose bytes in use tell a leak.
#pragma once

#include <gtest/gtest.h>

#include "kvtfault.h"
#include "sqlomem.h"

class SectionPool {
public:
    SectionPool() { EXPECT_EQ(sqlogmpol2(nullptr, 77, -1, 0, 0, 0, &pool), 0); }
    ~SectionPool() {
        kvtFaultReset();
        (void)sqlofpol(pool);
    }
    uint64_t used() const {
        uint64_t size = 0, bytes = 0;
        (void)sqloGetPoolInfo(pool, &size, &bytes);
        return bytes;
    }
    SQLO_MEM_POOL pool = nullptr;
};
