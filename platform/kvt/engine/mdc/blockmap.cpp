// The block map's calls: the search for free blocks, a block's bits set or
// cleared, a block appended, the map cut back; each change inside savepoint
// 2 with its log record, its map page journaled in the agent's unit.
#include <cstring>
#include <mutex>
#include <optional>

#include "blockmapformat.h"
#include "datapage.h"
#include "kvtexport.h"
#include "lobspace.h"
#include "objectpages.h"
#include "sqldbmap.h"
#include "sqlp.h"
#include "txnlog.h"

namespace kvt::mdc {

namespace {

using kvt::lob::ObjectPage;

constexpr uint8_t kComponent = 10;  // the first byte of the records' bodies
enum RecordType : uint8_t { kBitsRecord = 8, kAppendRecord = 9, kShrinkRecord = 10 };

// entriesPerPage is 0 until sqldbInitWork has learned the page size. The test matters because
// sqldb_searchMap divides by it.
int usable(SQLDB_WORK* work) {
    if (!work || !work->table || !work->table->state || !work->entriesPerPage) return SQLB_REQUEST_NOT_VALID;
    return 0;
}

// A map page held for the call, its header read and checked.
struct MapPage {
    ObjectPage page;
    MapHeader header;
    MapPage(SQLD_TCB& table, uint32_t number, bool exclusive) : page(table, table.blockMapDesc, number, exclusive) {
        header.number = number;
    }
    uint8_t* entries() { return page.body() + SQLDB_ENTRIES_AT; }
};

int readMap(SQLDB_WORK* work, MapPage& p) {
    if (p.page.rc()) return p.page.rc();
    if (decodeMapHeader(p.page.body(), work->table->blockMapDesc.pageSize, p.header.number, p.header))
        return kvt::lob::damagedObject(work->agent, *work->table, SQLB_OBJ_BLOCK_MAP, p.header.number,
                                       "a block-map page's counts do not fit it");
    return 0;
}

// The blocks the map holds: whole pages before the last, and its entries.
int countBlocks(SQLDB_WORK* work, MapPage& zero, uint32_t& blocks) {
    blocks = 0;
    work->mapPages = zero.header.mapPages;
    if (zero.header.mapPages < 2) return 0;
    MapPage last(*work->table, zero.header.mapPages - 1, false);
    if (int rc = readMap(work, last)) return rc;
    blocks = (zero.header.mapPages - 2) * work->entriesPerPage + last.header.entries;
    return 0;
}

// Savepoint 2 around one change, unless the caller holds one.
class Savepoint {
public:
    // Takes no savepoint when the agent has no log or its unit already has one. In the second case
    // a failure is only reported, and whoever holds the savepoint has to take the change back.
    explicit Savepoint(sqle_agent_privatecb* agent) : agent_(agent) {
        const kvt::txn::Unit* unit = kvt::txn::unitOf(agent, false);
        if (!kvt::txn::logOfAgent(agent) || (unit && unit->savepoint)) return;
        rc_ = sqlpSpReq(agent, SQLP_SAVEPOINT_UTILITY);
        owned_ = rc_ == 0;
    }
    int rc() const { return rc_; }
    bool logged() const { return kvt::txn::logOfAgent(agent_) != nullptr; }
    // Ends it; a failed change (the destructor's, once the caller's pages
    // are released) takes back what the savepoint covers.
    int end(int rc) {
        if (!owned_) return rc;
        owned_ = false;
        if (rc) {
            sqlpSpRb(agent_, SQLP_SAVEPOINT_UTILITY);
            return rc;
        }
        return sqlpSpEnd(agent_, SQLP_SAVEPOINT_UTILITY, 0);
    }
    // Ends it with nothing changed, answering `rc`.
    int keep(int rc) {
        end(0);
        return rc;
    }
    // Still owned here means that the caller left without calling end, so the change is rolled
    // back. Declare a Savepoint before the pages it covers: destructors run in reverse order,
    // which releases the pages before the rollback.
    ~Savepoint() { end(SQLP_SAVEPOINT_NOT_VALID); }

private:
    sqle_agent_privatecb* agent_;
    int rc_ = 0;
    bool owned_ = false;
};

// A record of the block map: {10, type, pool, object, 2 bytes unset, words}.
int logRecord(SQLDB_WORK* work, const Savepoint& sp, uint32_t kind, uint8_t type, std::initializer_list<uint32_t> words) {
    if (!sp.logged()) return 0;
    uint8_t body[24] = {};
    body[0] = kComponent;
    body[1] = type;
    kvt::dm::put16(body + 2, work->table->blockMapDesc.poolId);
    kvt::dm::put16(body + 4, work->table->blockMapDesc.objectId);
    uint32_t at = 8;
    for (uint32_t w : words) {
        kvt::dm::put32(body + at, w);
        at += 4;
    }
    SQLP_LR_PART part{0, 0, at, body};
    return sqlpWriteLR(work->agent, kind == SQLP_LR_MDC_EXTENT_RELEASE ? 0 : 1, 0, kind, 0, at, &part, at, nullptr);
}

int formatZero(SQLD_TCB& table) {
    ObjectPage zero(table, table.blockMapDesc, 0, true);
    if (zero.rc()) return zero.rc();
    MapHeader h;
    h.mapPages = 1;
    encodeMapHeader(h, zero.body());
    return zero.changed();
}

int changeBits(SQLDB_WORK* work, uint32_t block, uint8_t bits, bool on) {
    MapPage zero(*work->table, 0, false);
    if (int rc = readMap(work, zero)) return rc;
    const uint32_t number = mapPageOf(block, work->entriesPerPage);
    if (number >= zero.header.mapPages) return SQLD_RECORD_NOT_FOUND;
    // Once page 0 is released the map may shrink before the entry's page is taken. truncate leaves
    // dropped pages with 0 entries, so the entry test below still refuses such a block.
    zero.page.release();
    // The savepoint comes first: the page's image in the journal then belongs to it.
    Savepoint sp(work->agent);
    if (sp.rc()) return sp.rc();
    MapPage p(*work->table, number, true);
    if (int rc = readMap(work, p)) return sp.keep(rc);
    const uint32_t entry = entryOf(block, work->entriesPerPage);
    if (entry >= p.header.entries) return sp.keep(SQLD_RECORD_NOT_FOUND);
    uint8_t* e = p.entries() + entry;
    const uint8_t now = on ? uint8_t(*e | bits) : uint8_t(*e & ~bits);
    if (now == *e) return sp.end(0);
    // The word holds the block number above its low 8 bits and the resulting byte in them: block 5
    // ending up as 0x03 gives 0x503. The record is written before the page is touched, so a failed
    // write leaves the entry as it was.
    int rc = logRecord(work, sp, SQLP_LR_MDC_BLOCK_MAP, kBitsRecord, {block << 8 | now});
    if (rc == 0) rc = sqldb_updateBlkOnPage(p.page.bytes(), work->table->blockMapDesc.pageSize, entry, on ? bits : 0,
                                            on ? 0 : bits, nullptr);
    if (rc == 0) rc = p.page.changed();
    kvt::lob::noteChanged(work->agent, work->table->blockMapDesc);
    // A failure is taken back when the savepoint ends, after the pages are released.
    return rc ? rc : sp.end(0);
}

int append(SQLDB_WORK* work, uint8_t bits, uint32_t& block) {
    Savepoint sp(work->agent);
    if (sp.rc()) return sp.rc();
    MapPage zero(*work->table, 0, true);  // appenders take turns
    if (int rc = readMap(work, zero)) return sp.keep(rc);
    uint32_t blocks = 0;
    if (int rc = countBlocks(work, zero, blocks)) return sp.keep(rc);
    // The new block's number is the old count. When the last page is full this points one page
    // past it: 1000 blocks at 1000 a page give page 2 while mapPages is 2, and the count then
    // becomes 3. An empty map goes the same way, from 1 to 2.
    const uint32_t number = mapPageOf(blocks, work->entriesPerPage);
    MapPage p(*work->table, number, true);
    int rc = readMap(work, p);
    if (rc == 0) rc = logRecord(work, sp, SQLP_LR_MDC_EXTENT_ALLOC, kAppendRecord, {blocks});
    if (rc == 0) {
        p.entries()[entryOf(blocks, work->entriesPerPage)] = bits;
        p.header.entries = entryOf(blocks, work->entriesPerPage) + 1;
        encodeMapHeader(p.header, p.page.body());
        rc = p.page.changed();
    }
    if (rc == 0 && number == zero.header.mapPages) {  // a new map page
        zero.header.mapPages = number + 1;
        encodeMapHeader(zero.header, zero.page.body());
        rc = zero.page.changed();
        work->mapPages = zero.header.mapPages;
    }
    kvt::lob::noteChanged(work->agent, work->table->blockMapDesc);
    // Set on failure too, so it means something only when the answer is 0.
    block = blocks;
    // A failure is taken back when the savepoint ends, after the pages are released.
    return rc ? rc : sp.end(0);
}

// `first` is also the number of blocks kept; at or past the end there is nothing to do. Map pages
// past the cut are emptied and no longer counted, but this call does not shrink the object.
int truncate(SQLDB_WORK* work, uint32_t first) {
    Savepoint sp(work->agent);
    if (sp.rc()) return sp.rc();
    MapPage zero(*work->table, 0, true);
    if (int rc = readMap(work, zero)) return sp.keep(rc);
    uint32_t blocks = 0;
    if (int rc = countBlocks(work, zero, blocks)) return sp.keep(rc);
    if (first >= blocks) return sp.end(0);
    const uint32_t per = work->entriesPerPage;
    // From the first dropped entry to the last. With 1000 entries a page, 2500 blocks and `first`
    // 1000, that is page 2 entry 0 to page 3 entry 499.
    int rc = logRecord(work, sp, SQLP_LR_MDC_EXTENT_RELEASE, kShrinkRecord,
                       {mapPageOf(first, per), entryOf(first, per), mapPageOf(blocks - 1, per), entryOf(blocks - 1, per)});
    // The page that keeps the first dropped block keeps the entries before it.
    const uint32_t keepPages = first == 0 ? 1 : mapPageOf(first - 1, per) + 1;
    for (uint32_t number = mapPageOf(first, per); rc == 0 && number < zero.header.mapPages; ++number) {
        MapPage p(*work->table, number, true);
        if ((rc = readMap(work, p))) break;
        const uint32_t from = number == mapPageOf(first, per) ? entryOf(first, per) : 0;
        std::memset(p.entries() + from, 0, per - from);
        p.header.entries = from;
        encodeMapHeader(p.header, p.page.body());
        rc = p.page.changed();
    }
    if (rc == 0) {
        zero.header.mapPages = keepPages;
        encodeMapHeader(zero.header, zero.page.body());
        rc = zero.page.changed();
        work->mapPages = keepPages;
    }
    kvt::lob::noteChanged(work->agent, work->table->blockMapDesc);
    // A failure is taken back when the savepoint ends, after the pages are released.
    return rc ? rc : sp.end(0);
}

std::mutex& slotsMutex() {
    static std::mutex m;
    return m;
}
KVT_BLOCKMAP_LOAD_CALLBACKS& slots() {
    static KVT_BLOCKMAP_LOAD_CALLBACKS s{};
    return s;
}

}  // namespace

}  // namespace kvt::mdc

using namespace kvt::mdc;

extern "C" KVT_EXPORT int sqldbInitWork(struct sqle_agent_privatecb* agent, SQLD_TCB* table, SQLDB_WORK* work) {
    if (!table || !work || !table->state) return SQLB_REQUEST_NOT_VALID;
    *work = SQLDB_WORK{};
    work->agent = agent;
    work->table = table;
    bool made = false;
    if (int rc = kvt::lob::ensureObject(*table, table->blockMapDesc, SQLB_OBJ_BLOCK_MAP, made)) return rc;
    work->entriesPerPage = entriesPerPage(table->blockMapDesc.pageSize);
    uint32_t pages = 0;
    if (int rc = sqlbGetObjSize(table->state->globals, &table->blockMapDesc, table->blockMapDesc.pageSize, &pages))
        return rc;
    // The size decides, not `made`, so an object that exists but has no pages yet is formatted as
    // well. This happens without a savepoint or a log record, and the page is flushed at once.
    if (pages == 0) {
        if (int rc = formatZero(*table)) return rc;
        if (int rc = sqlbFlushObject(&table->blockMapDesc, SQLB_FLUSH_WRITE, table->state->globals)) return rc;
    }
    MapPage zero(*table, 0, false);
    if (int rc = readMap(work, zero)) return rc;
    work->mapPages = zero.header.mapPages;
    return 0;
}

// Finds `count` free blocks in a row but reserves nothing: until the caller changes their bits,
// the next search can return the same ones. Page 0 stays held shared throughout, which keeps out
// append and truncate, as both take it exclusively.
extern "C" KVT_EXPORT int sqldb_searchMap(SQLDB_WORK* work, uint32_t kind, uint32_t, uint32_t count, uint32_t* block) {
    if (int rc = usable(work)) return rc;
    if (kind != SQLDB_SEARCH_FREE || count == 0 || !block) return SQLB_REQUEST_NOT_VALID;
    MapPage zero(*work->table, 0, false);
    if (int rc = readMap(work, zero)) return rc;
    uint32_t blocks = 0;
    if (int rc = countBlocks(work, zero, blocks)) return rc;
    const uint32_t per = work->entriesPerPage;
    // From the position to the end, then from the start: runs within a map page.
    for (uint32_t round = 0; round < 2; ++round) {
        const uint32_t from = round == 0 ? std::min(work->searchFrom, blocks) : 0;
        const uint32_t to = round == 0 ? blocks : std::min(work->searchFrom, blocks);
        // With 1000 entries a page, 2500 blocks and searchFrom 1200, round 0 reads pages 2 and 3
        // from block 1200 on, and round 1 reads pages 1 and 2 and stops before 1200. A `to` of 0
        // gives the bound 0, which skips the loop and avoids the wrap in to - 1.
        for (uint32_t number = from / per + 1; number <= (to ? (to - 1) / per + 1 : 0); ++number) {
            MapPage p(*work->table, number, false);
            if (int rc = readMap(work, p)) return rc;
            const uint32_t first = (number - 1) * per;
            uint32_t run = 0;
            for (uint32_t e = from > first ? from - first : 0; e < p.header.entries && first + e < to; ++e) {
                run = p.entries()[e] == SQLDB_FREE ? run + 1 : 0;
                // With `count` 3 and entries 7 to 9 free on page 2, the run reaches 3 at entry 9,
                // and the first block is 1000 + 9 + 1 - 3 = 1007.
                if (run < count) continue;
                *block = first + e + 1 - count;
                work->searchFrom = *block;
                return 0;
            }
        }
    }
    return SQLD_NO_FREE_SPACE;
}

// Changes the byte and no more: logging it and marking the page changed are the caller's part, as
// in changeBits. Clearing comes before setting, so a bit in both masks ends up set: 0x05 with
// clear 0x04 and set 0x02 becomes 0x03.
extern "C" KVT_EXPORT int sqldb_updateBlkOnPage(uint8_t* page, uint32_t pageSize, uint32_t entry, uint8_t set,
                                                uint8_t clear, uint8_t* old) {
    if (!page) return SQLB_REQUEST_NOT_VALID;
    MapHeader h;
    const uint32_t number = kvt::dm::get32(page + SQLB_PAGE_HEADER_SIZE + 4);
    if (decodeMapHeader(page + SQLB_PAGE_HEADER_SIZE, pageSize, number, h) || entry >= h.entries)
        return SQLD_RECORD_NOT_FOUND;
    uint8_t* e = page + SQLB_PAGE_HEADER_SIZE + SQLDB_ENTRIES_AT + entry;
    if (old) *old = *e;
    *e = uint8_t((*e & ~clear) | set);
    return 0;
}

extern "C" KVT_EXPORT int sqldb_updateBitsForBlockNum(SQLDB_WORK* work, uint32_t block, uint8_t bits, int on) {
    if (int rc = usable(work)) return rc;
    kvt::dm::ChangeScope scope(work->agent, *work->table);
    if (scope.rc()) return scope.rc();
    return changeBits(work, block, bits, on != 0);
}

extern "C" KVT_EXPORT int sqldbAppendBlock(SQLDB_WORK* work, uint8_t bits, uint32_t* block) {
    if (int rc = usable(work)) return rc;
    if (!block) return SQLB_REQUEST_NOT_VALID;
    kvt::dm::ChangeScope scope(work->agent, *work->table);
    if (scope.rc()) return scope.rc();
    return append(work, bits, *block);
}

extern "C" KVT_EXPORT int sqldbBlockBits(SQLDB_WORK* work, uint32_t block, uint8_t* bits) {
    if (int rc = usable(work)) return rc;
    if (!bits) return SQLB_REQUEST_NOT_VALID;
    // Page 0 stays held while the map page is read, so truncate cannot drop that page in between.
    MapPage zero(*work->table, 0, false);
    if (int rc = readMap(work, zero)) return rc;
    const uint32_t number = mapPageOf(block, work->entriesPerPage);
    if (number >= zero.header.mapPages) return SQLD_RECORD_NOT_FOUND;
    MapPage p(*work->table, number, false);
    if (int rc = readMap(work, p)) return rc;
    const uint32_t entry = entryOf(block, work->entriesPerPage);
    if (entry >= p.header.entries) return SQLD_RECORD_NOT_FOUND;
    *bits = p.entries()[entry];
    return 0;
}

extern "C" KVT_EXPORT int sqldbBlockCount(SQLDB_WORK* work, uint32_t* blocks) {
    if (int rc = usable(work)) return rc;
    if (!blocks) return SQLB_REQUEST_NOT_VALID;
    MapPage zero(*work->table, 0, false);
    if (int rc = readMap(work, zero)) return rc;
    return countBlocks(work, zero, *blocks);
}

extern "C" KVT_EXPORT int sqldbTruncate(SQLDB_WORK* work, uint32_t first) {
    if (int rc = usable(work)) return rc;
    kvt::dm::ChangeScope scope(work->agent, *work->table);
    if (scope.rc()) return scope.rc();
    return truncate(work, first);
}

extern "C" KVT_EXPORT void kvtBlockMapSetLoadCallbacks(const KVT_BLOCKMAP_LOAD_CALLBACKS* callbacks) {
    std::lock_guard<std::mutex> g(slotsMutex());
    // The set is replaced as a whole under the mutex, so a copy taken by kvtBlockMapLoadCallbacks
    // never mixes two sets. A null argument clears the slots.
    slots() = callbacks ? *callbacks : KVT_BLOCKMAP_LOAD_CALLBACKS{};
}

extern "C" KVT_EXPORT void kvtBlockMapLoadCallbacks(KVT_BLOCKMAP_LOAD_CALLBACKS* callbacks) {
    if (!callbacks) return;
    std::lock_guard<std::mutex> g(slotsMutex());
    *callbacks = slots();
}
