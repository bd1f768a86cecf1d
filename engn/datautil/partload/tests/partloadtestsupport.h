// Blocks as a sender writes them, and a pool whose bytes in use tell a leak.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlomem.h"
#include "sqlusBufferFormat.h"

namespace partloadtest {

// A tag of six words followed by `data`.
inline std::string block(int32_t sender, int32_t flags, int32_t dataBytes, int32_t recordBytes, int32_t lastComplete,
                         int32_t trailer, const std::string& data = "") {
    const int32_t words[SQLUS_TAG_WORDS] = {sender, flags, dataBytes, recordBytes, lastComplete, trailer};
    std::string out(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE);
    return out + data;
}
// A block of whole records: every byte counted, the last one a record end.
inline std::string records(int32_t sender, const std::string& data) {
    const int32_t n = int32_t(data.size());
    return block(sender, SQLUS_TAG_COMPLETE_RECORD, n, n, n - 1, 0, data);
}
inline std::string endMark(int32_t sender) { return block(sender, SQLUS_TAG_END_MARK, 0, 0, 0, 0); }

class TestPool {
public:
    TestPool() { EXPECT_EQ(sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool), 0); }
    ~TestPool() { (void)sqlofpol(pool); }
    uint64_t used() const {
        uint64_t size = 0, bytes = 0;
        (void)sqloGetPoolInfo(pool, &size, &bytes);
        return bytes;
    }
    SQLO_MEM_POOL pool = nullptr;
};

}  // namespace partloadtest
