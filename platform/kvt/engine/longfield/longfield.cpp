// The long-field manager's calls: a value placed in contiguous sectors of
// one segment (a new segment, and every E-th a new allocation page, when
// none has room), read back by descriptor, deleted. Page 0 is held
// exclusively while sectors are taken or given back, so writers of one
// table take turns; the allocation pages change under the agent's unit of
// work, the data goes only into sectors the unit took.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "bitmaps.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "lfformat.h"
#include "loadslots.h"
#include "lobspace.h"
#include "objectpages.h"

namespace kvt::longfield {

namespace {

using kvt::lob::ObjectPage;

struct Layout {
    SQLD_LF_GEOMETRY g{};
};

Layout* layoutOf(SQLD_LF_WORKAREA* area) { return static_cast<Layout*>(area->state); }

int usableArea(SQLD_LF_WORKAREA* area) {
    if (!area || !area->table || !area->table->state || !area->state) return SQLB_REQUEST_NOT_VALID;
    return 0;
}

// An allocation page held for the call, its data header read.
struct AllocPage {
    ObjectPage page;
    AllocHeader header;
    AllocPage(SQLD_TCB& table, uint32_t number, bool exclusive) : page(table, table.longDesc, number, exclusive) {}
    uint8_t* entry(const SQLD_LF_GEOMETRY& g, uint32_t segment) { return page.body() + entryOffset(g, segment); }
};

// The AllocPage constructor cannot return an error, so a page has to pass through here before its
// header or entries are used.
int readAlloc(SQLD_LF_WORKAREA* area, AllocPage& p, uint32_t number) {
    if (p.page.rc()) return p.page.rc();
    if (decodeAllocHeader(p.page.body(), p.header))
        return kvt::lob::damagedObject(area->agent, *area->table, SQLB_OBJ_LONG, number,
                                       "an allocation page's data header fails its checks");
    return 0;
}

// Sectors an ended unit freed on the page become free.
void mergeEnded(const SQLD_LF_GEOMETRY& g, AllocPage& p, uint32_t first, uint32_t count, uint64_t unit) {
    if (!p.header.freeingUnit || p.header.freeingUnit == unit) return;
    for (uint32_t n = first; n < first + count; ++n) {
        uint8_t* e = p.entry(g, n);
        kvt::lob::mergeFreed(e, e + 8, 8);
    }
    p.header.freeingUnit = 0;
}

int notifyLoad(SQLD_LF_WORKAREA* area, uint32_t page, bool made) {
    const KVT_LOB_LOAD_CALLBACKS cb = kvt::lob::loadCallbacks();
    if (!cb.nextAllocPage) return kvt::lob::missingCallback("sqlulNextAllocPg");
    return cb.nextAllocPage(area->loadCommon, area, page, made ? 1 : 0);
}

// Takes `sectors` contiguous sectors: `sector` the first, object-relative.
int takeSectors(SQLD_LF_WORKAREA* area, bool load, uint32_t sectors, uint64_t& sector) {
    SQLD_TCB& table = *area->table;
    const SQLD_LF_GEOMETRY& g = layoutOf(area)->g;
    const uint64_t unit = kvt::lob::currentUnit(area->agent);
    AllocPage zero(table, 0, true);
    if (int rc = readAlloc(area, zero, 0)) return rc;
    const uint32_t segments = zero.header.segments;
    for (uint32_t group = 0; group * g.segmentsPerGroup < segments; ++group) {
        const uint32_t firstSegment = group * g.segmentsPerGroup;
        // With 90 segments a group and 100 in all, group 1 starts at segment 90 and has 10 entries
        // to look at.
        const uint32_t count = std::min(g.segmentsPerGroup, segments - firstSegment);
        std::optional<AllocPage> other;
        if (group) {
            other.emplace(table, allocPageOf(g, firstSegment), true);
            if (int rc = readAlloc(area, *other, allocPageOf(g, firstSegment))) return rc;
        }
        AllocPage& p = group ? *other : zero;
        mergeEnded(g, p, firstSegment, count, unit);
        for (uint32_t n = firstSegment; n < firstSegment + count; ++n) {
            uint8_t* e = p.entry(g, n);
            uint32_t at = 0;
            if (!kvt::lob::findClearRun(e, e + 8, SQLD_LF_SEGMENT_SECTORS, sectors, at)) continue;
            kvt::lob::setBits(e, at, sectors, true);
            encodeAllocHeader(p.header, g, p.page.body());
            if (int rc = p.page.changed()) return rc;
            sector = firstSectorOf(g, n) + at;
            return 0;
        }
    }
    // A new segment n; every E-th one starts a group with its allocation page.
    const uint32_t n = segments;
    if (n >= kMaxSegments) return SQLD_MAX_PAGE_REACHED;
    KVT_KILLPOINT("lob.allocpage");
    std::optional<AllocPage> fresh;
    // Segments past the first group have their entry on a later allocation page: with 90 a group,
    // segment 95 uses the page that segment 90 started. For the first group `fresh` stays empty
    // and page 0 holds the entry.
    if (n >= g.segmentsPerGroup) {
        const uint32_t number = allocPageOf(g, n);
        fresh.emplace(table, number, true);
        if (int rc = readAlloc(area, *fresh, number)) return rc;
        // A page that starts its group begins with an empty header, so no freeing unit read from
        // it is carried over.
        if (n % g.segmentsPerGroup == 0) fresh->header = AllocHeader{};
    }
    AllocPage& p = fresh ? *fresh : zero;
    uint8_t* e = p.entry(g, n);
    // Whatever the entry's bytes held before, the segment starts with only the new value's sectors
    // marked.
    std::memset(e, 0, SQLD_LF_ENTRY_SIZE);
    kvt::lob::setBits(e, 0, sectors, true);
    if (fresh) {
        encodeAllocHeader(p.header, g, p.page.body());
        if (int rc = p.page.changed()) return rc;
    }
    // Page 0's count is raised after the entry is filled in. The other calls stop at this count,
    // so the new segment is out of their reach until then.
    zero.header.segments = n + 1;
    encodeAllocHeader(zero.header, g, zero.page.body());
    if (int rc = zero.page.changed()) return rc;
    if (load) {
        // `made` is true only for the first segment of a later group; page 0 itself is never
        // reported as new.
        if (int rc = notifyLoad(area, allocPageOf(g, n), fresh && n % g.segmentsPerGroup == 0)) return rc;
    }
    sector = firstSectorOf(g, n);
    return 0;
}

int writeSectors(SQLD_LF_WORKAREA* area, bool load, uint64_t sector, uint32_t sectors, const uint8_t* bytes) {
    KVT_KILLPOINT("lob.write");
    if (load) {
        const KVT_LOB_LOAD_CALLBACKS cb = kvt::lob::loadCallbacks();
        if (!cb.writeLongField) return kvt::lob::missingCallback("sqlul_load_write_lf");
        return cb.writeLongField(area, uint32_t(sector), sectors * SQLD_LF_SECTOR, bytes);
    }
    return kvt::lob::writeUnits(*area->table, area->table->longDesc, SQLB_UNIT_SECTORS, sector, sectors, bytes,
                                SQLB_IO_WRITE_THROUGH);
}

// Page 0 is needed for the segment count, which decodeDescriptor uses to refuse sectors past the
// object's end. The shared hold ends with this call, so a caller that goes on to change the pages
// has to take them again.
int checkedDescriptor(SQLD_LF_WORKAREA* area, const void* descriptor, LongDescriptor& d) {
    AllocPage zero(*area->table, 0, false);
    if (int rc = readAlloc(area, zero, 0)) return rc;
    return decodeDescriptor(static_cast<const uint8_t*>(descriptor), &layoutOf(area)->g, zero.header.segments, d);
}

}  // namespace

}  // namespace kvt::longfield

using namespace kvt::longfield;

extern "C" KVT_EXPORT int sqldlGeometry(uint32_t pageSize, SQLD_LF_GEOMETRY* geometry) {
    return geometry ? geometryOf(pageSize, *geometry) : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT uint32_t sqldlAllocPageOf(const SQLD_LF_GEOMETRY* g, uint32_t segment) {
    return allocPageOf(*g, segment);
}

extern "C" KVT_EXPORT uint32_t sqldlSegmentPageOf(const SQLD_LF_GEOMETRY* g, uint32_t segment) {
    return segmentPageOf(*g, segment);
}

// The area is cleared first, so one still in use has to be terminated before it comes here again.
// The layout is attached before page 0 is checked: if that last check fails, the area still owns
// the layout and sqldlTermWorkArea has to release it.
extern "C" KVT_EXPORT int sqldlInitWorkArea(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t options,
                                            SQLD_LF_WORKAREA* area) {
    if (!table || !area || !table->state) return SQLB_REQUEST_NOT_VALID;
    *area = SQLD_LF_WORKAREA{};
    area->agent = agent;
    area->table = table;
    area->options = options;
    bool made = false;
    if (int rc = kvt::lob::ensureObject(*table, table->longDesc, SQLB_OBJ_LONG, made)) return rc;
    auto layout = std::make_unique<Layout>();
    if (int rc = geometryOf(table->longDesc.pageSize, layout->g)) return rc;
    area->state = layout.release();
    AllocPage zero(*table, 0, false);
    return readAlloc(area, zero, 0);
}

extern "C" KVT_EXPORT int sqldlTermWorkArea(SQLD_LF_WORKAREA* area) {
    if (!area) return SQLB_REQUEST_NOT_VALID;
    delete layoutOf(area);
    // A null state makes a second call harmless and lets usableArea refuse the area from now on.
    area->state = nullptr;
    return 0;
}

extern "C" KVT_EXPORT int sqldlInsertData(SQLD_LF_WORKAREA* area, uint32_t storeMode, uint32_t column, uint32_t length,
                                          const void* data, void* descriptor) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor || (!data && length)) return SQLB_REQUEST_NOT_VALID;
    if (length > SQLD_LF_MAX_LENGTH) return SQLD_VALUE_TOO_LONG;
    const bool load = storeMode == SQLD_STORE_LOAD;
    if (load) {
        // Both callbacks are checked before any sector is taken, so a load without them fails with
        // the allocation pages unchanged.
        const KVT_LOB_LOAD_CALLBACKS cb = kvt::lob::loadCallbacks();
        if (!cb.writeLongField) return kvt::lob::missingCallback("sqlul_load_write_lf");
        if (!cb.nextAllocPage) return kvt::lob::missingCallback("sqlulNextAllocPg");
    }
    // A load keeps the allocation pages itself (it syncs them at its
    // consistency points and puts them back when it is terminated): its
    // formatters change them outside any unit of work, so that they neither
    // journal them nor wait for each other's unit on the table.
    std::optional<kvt::dm::ChangeScope> scope;
    if (!load) scope.emplace(area->agent, *area->table);
    if (scope && scope->rc()) return scope->rc();
    // A value of 0 bytes still takes a sector.
    const uint32_t sectors = std::max<uint32_t>(1, (length + SQLD_LF_SECTOR - 1) / SQLD_LF_SECTOR);
    uint64_t sector = 0;
    if (int rc = takeSectors(area, load, sectors, sector)) return rc;
    kvt::lob::noteChanged(area->agent, area->table->longDesc);
    // Sized for a full segment, which the longest value needs: 32700 bytes round up to 64 sectors.
    // The zeros matter because whole sectors are written: a value of 513 bytes takes two, and the
    // remaining 511 bytes go out as zeros.
    uint8_t bytes[SQLD_LF_SEGMENT_SECTORS * SQLD_LF_SECTOR] = {};
    if (length) std::memcpy(bytes, data, length);
    if (int rc = writeSectors(area, load, sector, sectors, bytes)) return rc;
    LongDescriptor d;
    d.length = length;
    // Fits 32 bits: there are at most 2^24 segments of 64 sectors, so even with the allocation
    // pages counted in, sector numbers stay little above 2^30.
    d.firstSector = uint32_t(sector);
    d.sectors = uint16_t(sectors);
    d.column = uint16_t(column);
    d.flags = kStored;
    // Written last, so a failed call leaves the caller's descriptor untouched.
    encodeDescriptor(d, static_cast<uint8_t*>(descriptor));
    return 0;
}

// The length is stored before the room is checked, so a call that ends in SQLO_AREA_TOO_SMALL has
// still told the caller how much is needed.
extern "C" KVT_EXPORT int sqldlReadData(SQLD_LF_WORKAREA* area, const void* descriptor, void* buffer, uint32_t room,
                                        uint32_t* length) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor || !length) return SQLB_REQUEST_NOT_VALID;
    LongDescriptor d;
    if (int rc = checkedDescriptor(area, descriptor, d)) return rc;
    *length = d.length;
    if (d.empty() || d.length == 0) return 0;
    if (room < d.length || !buffer) return SQLO_AREA_TOO_SMALL;
    // Whole sectors are read, which can be more than the caller's buffer holds, so they land here
    // first and only the value's own bytes are copied out.
    uint8_t bytes[SQLD_LF_SEGMENT_SECTORS * SQLD_LF_SECTOR];
    if (int rc = kvt::lob::readUnits(*area->table, area->table->longDesc, SQLB_UNIT_SECTORS, d.firstSector, d.sectors,
                                     bytes))
        return rc;
    std::memcpy(buffer, bytes, d.length);
    return 0;
}

extern "C" KVT_EXPORT int sqldldl(SQLD_LF_WORKAREA* area, const void* descriptor) {
    if (int rc = usableArea(area)) return rc;
    if (!descriptor) return SQLB_REQUEST_NOT_VALID;
    LongDescriptor d;
    if (int rc = checkedDescriptor(area, descriptor, d)) return rc;
    if (d.empty()) return 0;
    kvt::dm::ChangeScope scope(area->agent, *area->table);
    if (scope.rc()) return scope.rc();
    const SQLD_LF_GEOMETRY& g = layoutOf(area)->g;
    uint32_t segment = 0, at = 0;
    // The result needs no test: checkedDescriptor has already placed this sector inside a segment.
    segmentOfSector(g, d.firstSector, segment, at);
    const uint64_t unit = kvt::lob::currentUnit(area->agent);
    AllocPage zero(*area->table, 0, true);  // writers wait while the sectors go back
    if (int rc = readAlloc(area, zero, 0)) return rc;
    std::optional<AllocPage> other;
    const uint32_t number = allocPageOf(g, segment);
    if (number) {
        other.emplace(*area->table, number, true);
        if (int rc = readAlloc(area, *other, number)) return rc;
    }
    AllocPage& p = number ? *other : zero;
    const uint32_t first = segment - segment % g.segmentsPerGroup;
    // The header has one place for a freeing unit. Sectors an earlier unit freed are merged before
    // this unit's number goes in, or they would pass for this unit's.
    mergeEnded(g, p, first, std::min(g.segmentsPerGroup, zero.header.segments - first), unit);
    uint8_t* e = p.entry(g, segment);
    // Within a unit the in-use bits stay set and only the freed map changes, so the sectors cannot
    // be taken again yet. Without a unit there is no end to wait for, and they are free at once.
    if (unit) {
        kvt::lob::setBits(e + 8, at, d.sectors, true);  // free once the unit has ended
        p.header.freeingUnit = unit;
    } else {
        kvt::lob::setBits(e, at, d.sectors, false);
    }
    encodeAllocHeader(p.header, g, p.page.body());
    kvt::lob::noteChanged(area->agent, area->table->longDesc);
    return p.page.changed();
}

// Only looks: the pages are held shared, nothing is reserved, and sqldlInsertData makes its own
// search. Freed sectors that mergeEnded has not yet merged do not count as free here.
extern "C" KVT_EXPORT int sqldlFindFreeSpace(SQLD_LF_WORKAREA* area, uint32_t page, uint32_t sectors,
                                             uint32_t* firstSector) {
    if (int rc = usableArea(area)) return rc;
    const SQLD_LF_GEOMETRY& g = layoutOf(area)->g;
    if (!firstSector || sectors == 0 || sectors > SQLD_LF_SEGMENT_SECTORS || page % g.pagesPerGroup)
        return SQLB_REQUEST_NOT_VALID;
    AllocPage zero(*area->table, 0, false);
    if (int rc = readAlloc(area, zero, 0)) return rc;
    // With 4096-byte pages, page 721 is the second allocation page and its first segment is 90.
    const uint32_t firstSegment = page / g.pagesPerGroup * g.segmentsPerGroup;
    if (firstSegment >= zero.header.segments) return SQLD_NO_FREE_SPACE;
    std::optional<AllocPage> other;
    if (page) {
        other.emplace(*area->table, page, false);
        if (int rc = readAlloc(area, *other, page)) return rc;
    }
    AllocPage& p = page ? *other : zero;
    const uint32_t count = std::min(g.segmentsPerGroup, zero.header.segments - firstSegment);
    for (uint32_t n = firstSegment; n < firstSegment + count; ++n) {
        uint8_t* e = p.entry(g, n);
        uint32_t at = 0;
        if (kvt::lob::findClearRun(e, e + 8, SQLD_LF_SEGMENT_SECTORS, sectors, at)) {
            *firstSector = uint32_t(firstSectorOf(g, n) + at);
            return 0;
        }
    }
    return SQLD_NO_FREE_SPACE;
}

extern "C" KVT_EXPORT int sqldlDescriptorLength(const void* descriptor, uint32_t* length) {
    if (!descriptor || !length) return SQLB_REQUEST_NOT_VALID;
    LongDescriptor d;
    // Without the object at hand only the descriptor's own bytes are checked.
    if (int rc = decodeDescriptor(static_cast<const uint8_t*>(descriptor), nullptr, 0, d)) return rc;
    *length = d.length;
    return 0;
}
