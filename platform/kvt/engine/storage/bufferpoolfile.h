// The buffer pools of a database (bufpool.bpf, tables/storagerecords.def
// BPF and BPE): name, id, page size and frames of each, -1 frames meaning
// BUFFPAGE of db.cfg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::storage {

// The most frames a buffer pool takes (4 GB of 4 KB pages).
inline constexpr int32_t kMaxBufferPoolFrames = 1 << 20;

struct BufferPoolDef {
    std::string name;
    uint16_t id = 1;
    uint32_t pageSize = 4096;
    int32_t pages = -1;

    bool operator==(const BufferPoolDef&) const = default;
};

// The default of a new database: one buffer pool of 4096-byte pages.
BufferPoolDef defaultBufferPool();

std::vector<uint8_t> encodeBufferPools(const std::vector<BufferPoolDef>& pools);
// SQLB_POOL_TABLE_NOT_VALID (and `why`) for a file that fails its checksum
// or holds what no writer stores (ids twice, names twice or too long, page
// sizes that are none, frames below 1 other than -1 or above
// kMaxBufferPoolFrames).
int decodeBufferPools(const uint8_t* data, size_t length, std::vector<BufferPoolDef>& pools, std::string& why);

}  // namespace kvt::storage
