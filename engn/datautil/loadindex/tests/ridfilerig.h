// Test support of the ".rid" file: its entries {row id, index id} as a
// set, every block checked on the way.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sqlulridder.h"

namespace ixtest {

struct RidEntry {
    uint32_t rid, indexId;
    friend std::ostream& operator<<(std::ostream& o, const RidEntry& e) { return o << e.rid << "/" << e.indexId; }
    bool operator<(const RidEntry& o) const { return rid != o.rid ? rid < o.rid : indexId < o.indexId; }
    bool operator==(const RidEntry& o) const { return rid == o.rid && indexId == o.indexId; }
};

// The entries of the ".rid" files under `folder`.
inline std::set<RidEntry> ridEntries(const std::string& folder) {
    std::set<RidEntry> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
        if (f.path().extension() != ".rid") continue;
        std::ifstream in(f.path(), std::ios::binary);
        std::vector<uint8_t> block(SQLU_RIDFILE_BLOCK);
        while (in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()))) {
            uint32_t count = 0;
            EXPECT_EQ(sqluCheckRIDBlock(block.data(), 0, &count), 0) << f.path();
            std::memcpy(&count, block.data() + 12, 4);
            for (uint32_t i = 0; i < count && i < SQLU_RIDFILE_ENTRIES; ++i) {
                RidEntry e{};
                std::memcpy(&e.rid, block.data() + 16 + 8 * i, 4);
                std::memcpy(&e.indexId, block.data() + 20 + 8 * i, 4);
                out.insert(e);
            }
        }
    }
    return out;
}

}  // namespace ixtest
