#include "lobspace.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bitmaps.h"
#include "dmlog.h"
#include "objectpages.h"

namespace kvt::lob {

namespace {

// The probes of the LOB manager's diagnostic entries.
enum Probe : uint32_t { kProbeControl = 10, kProbeBitmap = 20, kProbeHeader = 30 };

struct Control {
    ObjectPage page;
    LobControl control;
    Control(SQLD_TCB& table, bool exclusive) : page(table, table.lobAllocDesc, 0, exclusive) {}
};

int readControl(sqle_agent_privatecb* agent, SQLD_TCB& table, Control& c) {
    if (c.page.rc()) return c.page.rc();
    if (decodeControl(c.page.body(), table.lobAllocDesc.pageSize, c.control))
        return damagedObject(agent, table, SQLB_OBJ_LOB_ALLOC, 0, "its control page fails its checks");
    return 0;
}

// A bitmap page fixed to change, its header read (merging what an ended unit freed).
struct Bitmap {
    ObjectPage page;
    BitmapHeader header;
    BitmapGeometry g;
    Bitmap(SQLD_TCB& table, uint32_t number, bool exclusive)
        : page(table, table.lobAllocDesc, number, exclusive), g(bitmapGeometry(table.lobAllocDesc.pageSize)) {
        header.page = number;
    }
    uint8_t* used() { return page.body() + kBitmapHeader; }
    uint8_t* freed() { return used() + g.mapBytes; }
};

int readBitmap(sqle_agent_privatecb* agent, SQLD_TCB& table, Bitmap& b, uint64_t unit, bool exclusive = true) {
    if (b.page.rc()) return b.page.rc();
    if (decodeBitmapHeader(b.page.body(), b.g, b.header.page, b.header))
        return damagedObject(agent, table, SQLB_OBJ_LOB_ALLOC, b.header.page, "a bitmap page fails its checks");
    // The unit that freed blocks here has ended when it is not this one: a
    // rollback would have put the page back as it was before.
    if (exclusive && b.header.freeingUnit && b.header.freeingUnit != unit) {
        mergeFreed(b.used(), b.freed(), b.g.mapBytes);
        b.header.used = countBits(b.used(), b.g.blocksPerPage);
        b.header.freeingUnit = 0;
    }
    return 0;
}

int writeBitmap(Bitmap& b) {
    b.header.used = countBits(b.used(), b.g.blocksPerPage);
    encodeBitmapHeader(b.header, b.page.body());
    return b.page.changed();
}

// Marks [first, first + count) used or freed across the bitmap pages;
// `pages` gets the pages it changed.
int markRun(sqle_agent_privatecb* agent, SQLD_TCB& table, uint64_t first, uint64_t count, bool take, uint64_t unit,
            std::vector<uint32_t>& pages) {
    const BitmapGeometry g = bitmapGeometry(table.lobAllocDesc.pageSize);
    while (count) {
        const uint32_t number = uint32_t((first - g.firstDataBlock) / g.blocksPerPage) + 1;
        const uint32_t at = uint32_t((first - g.firstDataBlock) % g.blocksPerPage);
        const uint32_t n = uint32_t(std::min<uint64_t>(count, g.blocksPerPage - at));
        Bitmap b(table, number, true);
        if (int rc = readBitmap(agent, table, b, unit)) return rc;
        if (take) {
            setBits(b.used(), at, n, true);
        } else if (unit) {
            setBits(b.freed(), at, n, true);  // kept until the unit has ended
            b.header.freeingUnit = unit;
        } else {
            setBits(b.used(), at, n, false);
        }
        if (int rc = writeBitmap(b)) return rc;
        pages.push_back(number);
        first += n;
        count -= n;
    }
    return 0;
}

// The first run of `blocks` free blocks below the high-water mark, across
// bitmap pages; a free run that reaches the mark counts as found with
// `grow` the blocks it lacks. Blocks that an ended unit freed count as free
// (their bits are merged when the run is taken).
int searchFree(sqle_agent_privatecb* agent, SQLD_TCB& table, uint64_t highWater, uint32_t blocks, uint64_t unit,
               uint64_t& first, uint64_t& grow) {
    const BitmapGeometry g = bitmapGeometry(table.lobAllocDesc.pageSize);
    uint64_t runStart = highWater, runLength = 0;
    grow = blocks;
    first = highWater;
    if (highWater <= g.firstDataBlock) return 0;
    const uint32_t pages = uint32_t((highWater - g.firstDataBlock + g.blocksPerPage - 1) / g.blocksPerPage);
    for (uint32_t number = 1; number <= pages; ++number) {
        Bitmap b(table, number, false);
        if (int rc = readBitmap(agent, table, b, unit, false)) return rc;
        const bool freedAreFree = b.header.freeingUnit && b.header.freeingUnit != unit;
        const uint64_t start = firstBlockOf(g, number);
        const uint32_t limit = uint32_t(std::min<uint64_t>(g.blocksPerPage, highWater - start));
        // A page whose every block is in use (and none freed by an ended
        // unit) holds no run: a growing object's full pages are passed over
        // whole rather than bit by bit at every allocation.
        if (!freedAreFree && limit == g.blocksPerPage && b.header.used == g.blocksPerPage) {
            runLength = 0;
            continue;
        }
        const uint8_t* used = b.used();
        const uint8_t* freed = b.freed();
        for (uint32_t i = 0; i < limit; ++i) {
            const uint8_t busyByte = freedAreFree ? uint8_t(used[i >> 3] & ~freed[i >> 3])
                                                  : uint8_t(used[i >> 3] | freed[i >> 3]);
            if ((i & 7) == 0 && i + 8 <= limit && busyByte == 0xFF) {
                runLength = 0;
                i += 7;
                continue;
            }
            if ((busyByte >> (i & 7)) & 1) {
                runLength = 0;
                continue;
            }
            if (runLength++ == 0) runStart = start + i;
            if (runLength == blocks) {
                first = runStart;
                grow = 0;
                return 0;
            }
        }
    }
    if (runLength) {  // a free tail: the mark moves by what it lacks
        first = runStart;
        grow = blocks - runLength;
    }
    return 0;
}

int formatSpace(SQLD_TCB& table) {
    {
        ObjectPage header(table, table.lobDesc, 0, true);
        if (header.rc()) return header.rc();
        encodeDataHeader(table.lobDesc.pageSize, header.body());
        if (int rc = header.changed()) return rc;
    }
    ObjectPage control(table, table.lobAllocDesc, 0, true);
    if (control.rc()) return control.rc();
    LobControl c;
    c.pageSize = table.lobAllocDesc.pageSize;
    c.units = bitmapGeometry(c.pageSize).firstDataBlock;  // the header page's blocks
    encodeControl(c, control.body());
    return control.changed();
}

}  // namespace

int damagedObject(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t kind, uint32_t page, const char* why) {
    kvt::dm::logError(kvt::dm::kReadPage, kProbeBitmap,
                      "Table " + std::to_string(table.poolId) + "." + std::to_string(table.tableId) + ", object kind " +
                          std::to_string(kind) + ", page " + std::to_string(page) + ": " + why);
    sqldMarkObjInErr(agent, &table, kind, 2048, kvt::dm::kComponent, kvt::dm::kReadPage, page);
    return SQLD_BAD_LOB_OBJECT;
}

int openLobSpace(sqle_agent_privatecb* agent, SQLD_TCB& table) {
    bool madeData = false, madeAlloc = false;
    if (int rc = ensureObject(table, table.lobDesc, SQLB_OBJ_LOB, madeData)) return rc;
    if (int rc = ensureObject(table, table.lobAllocDesc, SQLB_OBJ_LOB_ALLOC, madeAlloc)) return rc;
    if (table.lobDesc.pageSize != table.lobAllocDesc.pageSize) return SQLB_REQUEST_NOT_VALID;
    uint32_t pages = 0;
    if (int rc = sqlbGetObjSize(table.state->globals, &table.lobAllocDesc, table.lobAllocDesc.pageSize, &pages))
        return rc;
    if (pages == 0) {
        if (int rc = formatSpace(table)) return rc;
        // Made durable at once: a LOB object without its first pages is damaged.
        if (int rc = sqlbFlushObject(&table.lobDesc, SQLB_FLUSH_WRITE, table.state->globals)) return rc;
        return sqlbFlushObject(&table.lobAllocDesc, SQLB_FLUSH_WRITE, table.state->globals);
    }
    Control c(table, false);
    if (int rc = readControl(agent, table, c)) return rc;
    ObjectPage header(table, table.lobDesc, 0, false);
    if (header.rc()) return header.rc();
    if (checkDataHeader(header.body(), table.lobDesc.pageSize))
        return damagedObject(agent, table, SQLB_OBJ_LOB, 0, "its first-page header fails its checks");
    return 0;
}

int lobBlocksInUse(SQLD_TCB& table, uint64_t& blocks) {
    Control c(table, false);
    if (int rc = readControl(nullptr, table, c)) return rc;
    blocks = c.control.blocks();
    return 0;
}

int allocateBlocks(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t blocks, uint32_t& first) {
    const uint64_t unit = currentUnit(agent);
    Control c(table, true);
    if (int rc = readControl(agent, table, c)) return rc;
    const uint64_t mark = c.control.blocks();
    uint64_t at = 0, grow = 0;
    if (int rc = searchFree(agent, table, mark, blocks, unit, at, grow)) return rc;
    if (mark + grow > uint64_t(SQLB_MAX_POOL_PAGE) * (c.control.pageSize / SQLD_LOB_BLOCK)) return SQLD_MAX_PAGE_REACHED;
    std::vector<uint32_t> pages;
    if (int rc = markRun(agent, table, at, blocks, true, unit, pages)) return rc;
    if (grow) {
        c.control.units = uint32_t((mark + grow) / c.control.blocksPerUnit);
        encodeControl(c.control, c.page.body());
        if (int rc = c.page.changed()) return rc;
        pages.push_back(0);
    }
    first = uint32_t(at);
    noteChangedPages(agent, table.lobAllocDesc, pages);
    noteChanged(agent, table.lobDesc);
    return 0;
}

int findFreeBlocks(SQLD_TCB& table, uint32_t blocks, uint32_t& first) {
    Control c(table, false);
    if (int rc = readControl(nullptr, table, c)) return rc;
    uint64_t at = 0, grow = 0;
    if (int rc = searchFree(nullptr, table, c.control.blocks(), blocks, 0, at, grow)) return rc;
    first = uint32_t(at);
    return 0;
}

int releaseBlocks(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t first, uint32_t blocks) {
    Control c(table, true);  // allocators wait while the run goes back
    if (int rc = readControl(agent, table, c)) return rc;
    if (uint64_t(first) + blocks > c.control.blocks()) return SQLD_BAD_LOB_DESCRIPTOR;
    std::vector<uint32_t> pages;
    if (int rc = markRun(agent, table, first, blocks, false, currentUnit(agent), pages)) return rc;
    noteChangedPages(agent, table.lobAllocDesc, pages);
    return 0;
}

}  // namespace kvt::lob
