// The LOB manager's calls: a value created and appended piece by piece
// into the run of blocks its create allocated (holes skipped and given
// back to the file system), read back by descriptor, deleted.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "kvtexport.h"
#include "kvtfault.h"
#include "loadslots.h"
#include "lobformat.h"
#include "lobspace.h"
#include "objectpages.h"

namespace kvt::lob {

namespace {

// The value a work area is creating: its descriptor, the bytes placed so
// far and the block they end in (whose bytes are kept until it is whole).
struct Creating {
    bool active = false;
    bool load = false;
    LobDescriptor desc;
    uint8_t* out = nullptr;
    uint64_t position = 0;
    uint8_t tail[SQLD_LOB_BLOCK] = {};
    uint32_t tailBytes = 0;
    bool tailData = false;  // the tail holds bytes that are not a hole
    uint64_t unstarted = 0;  // bytes written since their write-back was last started
};

// The write-back of a value's bytes starts every so many bytes, so the
// device is busy with them while the rest is placed and the commit's sync
// finds little left to write (64 MiB values commit about a tenth sooner
// than with a start every 8 MiB).
constexpr uint64_t kWriteBackEvery = 256u << 10;

Creating* creatingOf(SQLDX_LOB_WORKAREA* area) { return static_cast<Creating*>(area->state); }

int usableArea(SQLDX_LOB_WORKAREA* area) {
    if (!area || !area->table || !area->state) return SQLB_REQUEST_NOT_VALID;
    return area->table->state ? 0 : SQLB_REQUEST_NOT_VALID;
}

int writeBlocks(SQLDX_LOB_WORKAREA* area, const Creating& c, uint64_t block, uint32_t count, const void* data) {
    KVT_KILLPOINT("lob.write");
    if (c.load) {
        const KVT_LOB_LOAD_CALLBACKS cb = loadCallbacks();
        if (!cb.writeLob) return missingCallback("sqlul_load_write_lob");
        return cb.writeLob(area, uint32_t(block), count * SQLD_LOB_BLOCK, data);
    }
    // Through the system's cache: the commit's sync of the object makes the
    // value durable in one pass, as a large value streams out meanwhile.
    return writeUnits(*area->table, area->table->lobDesc, SQLB_UNIT_BLOCKS, block, count, data, SQLB_IO_BUFFERED);
}

// The tail block is whole (or the value ends in it): written, or punched
// when it holds only a hole.
int flushTail(SQLDX_LOB_WORKAREA* area, Creating& c) {
    if (c.tailBytes == 0) return 0;
    const uint64_t block = c.desc.firstBlock + (c.position - c.tailBytes) / SQLD_LOB_BLOCK;
    int rc = 0;
    if (c.tailData) {
        std::memset(c.tail + c.tailBytes, 0, SQLD_LOB_BLOCK - c.tailBytes);
        rc = writeBlocks(area, c, block, 1, c.tail);
    } else if (!c.load) {
        rc = punchObject(*area->table, area->table->lobDesc, block * SQLD_LOB_BLOCK, SQLD_LOB_BLOCK);
    }
    c.tailBytes = 0;
    c.tailData = false;
    return rc;
}

// Places `length` bytes (data null: a hole) at the value's position.
int place(SQLDX_LOB_WORKAREA* area, Creating& c, const uint8_t* data, uint64_t length) {
    while (length) {
        const bool midBlock = c.tailBytes || length < SQLD_LOB_BLOCK;
        if (midBlock) {
            const uint32_t n = uint32_t(std::min<uint64_t>(length, SQLD_LOB_BLOCK - c.tailBytes));
            if (data) std::memcpy(c.tail + c.tailBytes, data, n);
            else std::memset(c.tail + c.tailBytes, 0, n);
            c.tailData |= data != nullptr;
            c.tailBytes += n;
            c.position += n;
            length -= n;
            if (data) data += n;
            if (c.tailBytes == SQLD_LOB_BLOCK)
                if (int rc = flushTail(area, c)) return rc;
            continue;
        }
        // Whole blocks straight from the caller's bytes, or a hole.
        const uint64_t blocks = length / SQLD_LOB_BLOCK;
        const uint64_t block = c.desc.firstBlock + c.position / SQLD_LOB_BLOCK;
        int rc = 0;
        if (data) {
            rc = writeBlocks(area, c, block, uint32_t(blocks), data);
            data += blocks * SQLD_LOB_BLOCK;
            c.unstarted += blocks * SQLD_LOB_BLOCK;
            if (rc == 0 && !c.load && c.unstarted >= kWriteBackEvery) {
                startWriteBack(*area->table, area->table->lobDesc);
                c.unstarted = 0;
            }
        } else if (!c.load) {
            rc = punchObject(*area->table, area->table->lobDesc, block * SQLD_LOB_BLOCK, blocks * SQLD_LOB_BLOCK);
        }
        if (rc) return rc;
        c.position += blocks * SQLD_LOB_BLOCK;
        length -= blocks * SQLD_LOB_BLOCK;
    }
    return c.position == c.desc.length ? flushTail(area, c) : 0;
}

int checkedDescriptor(SQLD_TCB& table, const void* descriptor, LobDescriptor& d) {
    uint64_t blocks = 0;
    if (int rc = lobBlocksInUse(table, blocks)) return rc;
    return decodeDescriptor(static_cast<const uint8_t*>(descriptor), table.lobDesc.pageSize / SQLD_LOB_BLOCK, blocks,
                            d);
}

int readBlocks(SQLD_TCB& table, uint64_t block, uint32_t count, uint8_t* into) {
    return readUnits(table, table.lobDesc, SQLB_UNIT_BLOCKS, block, count, into);
}

}  // namespace

}  // namespace kvt::lob

using namespace kvt::lob;

extern "C" KVT_EXPORT int sqldxInitWorkArea(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t options,
                                            SQLDX_LOB_WORKAREA* area) {
    if (!table || !area || !table->state) return SQLB_REQUEST_NOT_VALID;
    *area = SQLDX_LOB_WORKAREA{};
    area->agent = agent;
    area->table = table;
    area->options = options;
    if (int rc = openLobSpace(agent, *table)) return rc;
    area->state = new (std::nothrow) Creating;
    return area->state ? 0 : SQLO_NO_MEMORY;
}

extern "C" KVT_EXPORT int sqldxTermWorkArea(SQLDX_LOB_WORKAREA* area) {
    if (!area) return SQLB_REQUEST_NOT_VALID;
    delete creatingOf(area);
    area->state = nullptr;
    return 0;
}

extern "C" KVT_EXPORT int sqldxCreateLob(SQLDX_LOB_WORKAREA* area, uint32_t storeMode, uint32_t column, uint32_t length,
                                         uint32_t totalLength, const void* data, uint32_t options, void* descriptor) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor || length > totalLength) return SQLB_REQUEST_NOT_VALID;
    if (totalLength > SQLD_LOB_MAX_LENGTH) return SQLD_VALUE_TOO_LONG;
    Creating& c = *creatingOf(area);
    c = Creating{};
    auto* out = static_cast<uint8_t*>(descriptor);
    if (totalLength == 0) {  // the system default area's empty descriptor
        encodeDescriptor(LobDescriptor{}, out);
        return 0;
    }
    c.load = storeMode == SQLD_STORE_LOAD;
    if (c.load && !loadCallbacks().writeLob) return missingCallback("sqlul_load_write_lob");
    SQLD_TCB& table = *area->table;
    // A load's allocations are outside any unit of work (as the long-field manager's).
    std::optional<kvt::dm::ChangeScope> scope;
    if (!c.load) scope.emplace(area->agent, table);
    if (scope && scope->rc()) return scope->rc();
    const bool compact = options & SQLD_LOB_COMPACT;
    c.desc.flags = uint8_t(kStored | (options & SQLD_LOB_LOGGED ? kLogged : 0) | (compact ? kCompact : 0));
    c.desc.column = uint16_t(column);
    c.desc.length = totalLength;
    c.desc.blocks = blocksFor(totalLength, compact);
    uint32_t first = 0;
    if (int rc = allocateBlocks(area->agent, table, c.desc.blocks, first)) return rc;
    c.desc.firstBlock = first;
    c.out = out;
    c.active = true;
    encodeDescriptor(c.desc, out);
    if (int rc = place(area, c, static_cast<const uint8_t*>(data), length)) return rc;
    c.active = c.position < c.desc.length;
    return 0;
}

extern "C" KVT_EXPORT int sqldxAppendLob(SQLDX_LOB_WORKAREA* area, uint32_t, uint32_t, uint32_t length,
                                         const void* data, void* descriptor) {
    if (int rc = usableArea(area)) return rc;
    Creating& c = *creatingOf(area);
    if (!c.active || (descriptor && descriptor != c.out) || c.position + length > c.desc.length)
        return SQLD_LOB_PAST_LENGTH;
    if (int rc = place(area, c, static_cast<const uint8_t*>(data), length)) {
        c.active = false;
        return rc;
    }
    c.active = c.position < c.desc.length;
    return 0;
}

extern "C" KVT_EXPORT int sqldxReadLob(SQLDX_LOB_WORKAREA* area, const void* descriptor, uint32_t offset,
                                       uint32_t length, void* buffer) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor || (!buffer && length)) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& table = *area->table;
    LobDescriptor d;
    if (int rc = checkedDescriptor(table, descriptor, d)) return rc;
    if (uint64_t(offset) + length > d.length) return SQLD_LOB_PAST_LENGTH;
    auto* into = static_cast<uint8_t*>(buffer);
    uint64_t at = offset;
    const uint64_t end = uint64_t(offset) + length;
    uint8_t edge[SQLD_LOB_BLOCK];
    while (at < end) {
        const uint64_t block = d.firstBlock + at / SQLD_LOB_BLOCK;
        const uint32_t within = uint32_t(at % SQLD_LOB_BLOCK);
        if (within || end - at < SQLD_LOB_BLOCK) {
            if (int rc = readBlocks(table, block, 1, edge)) return rc;
            const uint32_t n = uint32_t(std::min<uint64_t>(SQLD_LOB_BLOCK - within, end - at));
            std::memcpy(into, edge + within, n);
            into += n;
            at += n;
            continue;
        }
        const uint64_t blocks = (end - at) / SQLD_LOB_BLOCK;
        if (int rc = readBlocks(table, block, uint32_t(blocks), into)) return rc;
        into += blocks * SQLD_LOB_BLOCK;
        at += blocks * SQLD_LOB_BLOCK;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqldxLobDelete(SQLDX_LOB_WORKAREA* area, const void* descriptor) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& table = *area->table;
    LobDescriptor d;
    if (int rc = checkedDescriptor(table, descriptor, d)) return rc;
    if (d.empty()) return 0;
    kvt::dm::ChangeScope scope(area->agent, table);
    if (scope.rc()) return scope.rc();
    return releaseBlocks(area->agent, table, d.firstBlock, d.blocks);
}

extern "C" KVT_EXPORT int sqldxFindFreeSpace(SQLDX_LOB_WORKAREA* area, uint32_t blocks, uint32_t* firstBlock) {
    if (int rc = usableArea(area)) return rc;
    if (!firstBlock || blocks == 0) return SQLB_REQUEST_NOT_VALID;
    return findFreeBlocks(*area->table, blocks, *firstBlock);
}

extern "C" KVT_EXPORT int sqldxDescriptorLength(const void* descriptor, uint32_t* length, int* empty) {
    if (!descriptor || !length) return SQLB_REQUEST_NOT_VALID;
    LobDescriptor d;
    // Without the object at hand only the descriptor's own bytes are checked.
    if (int rc = decodeDescriptor(static_cast<const uint8_t*>(descriptor), 0, UINT64_MAX, d)) return rc;
    *length = d.length;
    if (empty) *empty = d.empty() ? 1 : 0;
    return 0;
}

extern "C" KVT_EXPORT uint32_t sqldxPieceChunk(uint64_t total, uint32_t sizeWord) {
    uint64_t chunk = std::min<uint64_t>(3 * total, SQLD_LOB_MAX_CHUNK);
    if (sizeWord > 512) chunk = std::min<uint64_t>(chunk, (uint64_t(sizeWord) - 512) / 4096 * 4096);
    else chunk = 0;
    return uint32_t(std::max<uint64_t>(chunk, SQLD_LOB_MIN_CHUNK));
}
