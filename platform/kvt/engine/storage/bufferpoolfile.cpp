/*
 * Turns a list of buffer pool definitions into the byte image kept on disk, and back again: a
 * header with marker, count and checksum, then one fixed-size entry for each pool. Encoding checks
 * nothing, so a caller with untested definitions encodes them and runs the decoder over the
 * result, as kvtStorageCreateBufferPool does. Decoding goes from the shape of the file to the
 * rules on its values, and last encodes what it read and compares the two images. The caller's
 * list is filled only once all of that has passed.
 */
#include "bufferpoolfile.h"

#include <cstring>
#include <set>

#include "crc32c.h"
#include "kvtnumbers.h"
#include "records.h"

namespace kvt::storage {

namespace {

constexpr char kMarker[4] = {'K', 'V', 'T', 'B'};
constexpr uint32_t kMaxPools = 64;
constexpr uint32_t kMaxNameLength = 18;

// The checksum is taken with its own field at zero, so the field is cleared before the sum runs
// over the whole image; sealing an image twice gives the same value.
void seal(std::vector<uint8_t>& data) {
    kvtPut32(data.data(), data.size(), SQLBF_bpf_checksum, 0);
    kvtPut32(data.data(), data.size(), SQLBF_bpf_checksum, crc32c(0, data.data(), data.size()));
}

// Returns the name of the first rule broken, or an empty string for a valid list. The count is
// judged last: an empty list passes the loop and comes back as "buffer pool count".
std::string checkPools(const std::vector<BufferPoolDef>& pools) {
    std::set<uint16_t> ids;
    std::set<std::string> names;
    for (const BufferPoolDef& p : pools) {
        if (p.id == 0 || !ids.insert(p.id).second) return "buffer pool id";
        if (p.name.empty() || p.name.size() > kMaxNameLength || !names.insert(p.name).second) return "buffer pool name";
        if (!validPageSize(p.pageSize)) return "page size";
        if (p.pages != -1 && (p.pages < 1 || p.pages > kMaxBufferPoolFrames)) return "frames";
    }
    return pools.empty() || pools.size() > kMaxPools ? "buffer pool count" : "";
}

}  // namespace

BufferPoolDef defaultBufferPool() { return {"DEFAULT4K", 1, 4096, -1}; }

std::vector<uint8_t> encodeBufferPools(const std::vector<BufferPoolDef>& pools) {
    std::vector<uint8_t> data(kBufferPoolFileHeader + pools.size() * kBufferPoolEntrySize);
    std::memcpy(data.data(), kMarker, sizeof kMarker);
    kvtPut32(data.data(), data.size(), SQLBF_bpf_count, static_cast<uint32_t>(pools.size()));
    for (size_t i = 0; i < pools.size(); ++i) {
        uint8_t* entry = data.data() + kBufferPoolFileHeader + i * kBufferPoolEntrySize;
        kvtPutText(entry, kBufferPoolEntrySize, SQLBF_bpe_name, pools[i].name.data(), pools[i].name.size());
        kvtPut16(entry, kBufferPoolEntrySize, SQLBF_bpe_id, pools[i].id);
        kvtPut32(entry, kBufferPoolEntrySize, SQLBF_bpe_page_size, pools[i].pageSize);
        kvtPut32(entry, kBufferPoolEntrySize, SQLBF_bpe_pages, static_cast<uint32_t>(pools[i].pages));
    }
    seal(data);
    return data;
}

int decodeBufferPools(const uint8_t* data, size_t length, std::vector<BufferPoolDef>& pools, std::string& why) {
    pools.clear();
    uint32_t count = 0;
    // The count is bounded before it sizes anything, and the length must match it exactly: three
    // entries need the header plus 3 * kBufferPoolEntrySize bytes. A file cut short or with bytes
    // behind it fails here, which keeps the loop below inside the data.
    if (length < kBufferPoolFileHeader || std::memcmp(data, kMarker, sizeof kMarker) != 0 ||
        kvtGet32(data, length, SQLBF_bpf_count, &count) != 0 || count > kMaxPools ||
        length != kBufferPoolFileHeader + size_t(count) * kBufferPoolEntrySize) {
        why = "not a buffer pool file of whole entries";
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    std::vector<BufferPoolDef> read;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kBufferPoolFileHeader + size_t(i) * kBufferPoolEntrySize;
        BufferPoolDef p;
        uint32_t pages = 0;
        p.name = textOf(entry, SQLBF_bpe_name);
        kvtGet16(entry, kBufferPoolEntrySize, SQLBF_bpe_id, &p.id);
        kvtGet32(entry, kBufferPoolEntrySize, SQLBF_bpe_page_size, &p.pageSize);
        kvtGet32(entry, kBufferPoolEntrySize, SQLBF_bpe_pages, &pages);
        p.pages = static_cast<int32_t>(pages);
        read.push_back(p);
    }
    why = checkPools(read);
    // Re-encoded, the file must read the same: its checksum and every byte
    // that the fields do not name (zero) included.
    if (why.empty()) {
        std::vector<uint8_t> again = encodeBufferPools(read);
        if (std::memcmp(again.data(), data, length) != 0) why = "checksum or bytes that no writer stores";
    }
    if (!why.empty()) return SQLB_POOL_TABLE_NOT_VALID;
    pools = std::move(read);
    return 0;
}

}  // namespace kvt::storage
