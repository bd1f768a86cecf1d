// A block of a load's list file as the index build writes it: RID (kind 1)
// or DLR (kind 2) entries for a table's pool and id, checksummed.
#pragma once

#include <cstring>
#include <vector>

#include "sqluldel.h"
#include "sqlulridder.h"

namespace deletetest {

inline std::vector<uint8_t> listBlock(int dlr, const std::vector<sqlulDelEntry>& entries, uint32_t count = ~0u,
                                      uint16_t pool = 7, uint16_t table = 9) {
    const auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
    std::vector<uint8_t> b(SQLU_RIDFILE_BLOCK, 0);
    std::memcpy(b.data() + 4, &pool, 2);
    std::memcpy(b.data() + 6, &table, 2);
    put32(b.data() + 8, dlr ? 2 : 1);
    put32(b.data() + (dlr ? 16 : 12), count == ~0u ? uint32_t(entries.size()) : count);
    uint8_t* e = b.data() + (dlr ? 20 : 16);
    for (const sqlulDelEntry& x : entries) {
        put32(e, x.rid);
        put32(e + 4, x.value);
        if (dlr) put32(e + 8, x.reason);
        e += dlr ? 12 : 8;
    }
    uint32_t sum = 0;
    for (size_t at = 4; at < b.size(); at += 4) {
        uint32_t w = 0;
        std::memcpy(&w, b.data() + at, 4);
        sum ^= w;
    }
    put32(b.data(), sum);
    return b;
}

}  // namespace deletetest
