// The placing thread's MDC stage: every record goes to the current extent
// of its cell (the cell table knows which cached extent that is), on the
// extent's current page or the next; a full extent, and the extents the
// cache writes out when buffers run short, go to the buffer manipulators,
// and the cell's next record starts a new extent. At the end of the data
// every cached extent is written and the table's pages are the highest
// page written.
//
// An extent the cache wrote out keeps its current page in the page cache
// (a pair); the cell's next record resumes the extent from that page, and
// the resumed buffer holds and writes only the pages from it to the
// extent's end. One buffer manipulator writes the buffers in the order sent,
// so the resumed pages reach the disk after the extent's first write. A
// cell whose pair the page cache gave up starts a new block.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ctllayout.h"
#include "mdcresume.h"
#include "sqlulCtrlFileMgr.h"
#include "sqldbmap.h"
#include "sqlp.h"
#include "sqluint.h"
#include "sqlulbm.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_mdc_cache.C";
// The cell entry's columns: its cached extent (slot + 1, 0 none), its pair
// in the page cache (pair + 1, 0 none), and the pair's extent and page.
constexpr int kSlotColumn = 1, kPairColumn = 2, kPairExtentColumn = 3, kPairPageColumn = 4;

// A pair of the page cache: where its current page lies, which cell and
// extent page it keeps.
struct Pair {
    uint8_t* first = nullptr;  // the pair's place in its page buffer; null: the block is on disk

    uint32_t extent = 0;       // the extent's first page
    int32_t page = 0;          // the current page's index in the extent
    std::vector<uint8_t> key;  // a row of the cell
    bool live = false;
};

uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

// The cached extents' cells' key bytes by slot, side by side in one array
// of a fixed stride (widened when a longer key comes): a row's look-up
// compares them without following a pointer to each.
class KeyArena {
public:
    uint32_t size() const { return uint32_t(lengths_.size()); }
    void add() {
        lengths_.push_back(kNone);
        bytes_.resize(lengths_.size() * stride_);
    }
    bool equals(uint32_t slot, const uint8_t* key, size_t n) const {
        return lengths_[slot] == n && std::memcmp(&bytes_[size_t(slot) * stride_], key, n) == 0;
    }
    bool equals(uint32_t slot, uint32_t other) const {
        return lengths_[other] != kNone && equals(slot, &bytes_[size_t(other) * stride_], lengths_[other]);
    }
    void assign(uint32_t slot, const std::vector<uint8_t>& key) {
        if (key.size() > stride_) widen(key.size());
        if (!key.empty()) std::memcpy(&bytes_[size_t(slot) * stride_], key.data(), key.size());
        lengths_[slot] = uint32_t(key.size());
    }
    // The slot's bytes are those keyBytes makes of the handle's key values
    // (compared without making them).
    bool matches(uint32_t slot, const sqluCellTableCB* h) const {
        const uint32_t n = lengths_[slot];
        if (n == kNone) return false;
        const uint8_t* at = &bytes_[size_t(slot) * stride_];
        const uint8_t* end = at + n;
        for (uint16_t d = 0; d < h->dims.count; ++d) {
            const sqlz_value& v = h->keyValues[d];
            if (end - at < 7) return false;
            const uint8_t head[7] = {uint8_t(v.type),  uint8_t(v.type >> 8),  uint8_t(v.length), uint8_t(v.length >> 8),
                                     uint8_t(v.flags), uint8_t(v.flags >> 8), uint8_t(v.data ? 1 : 0)};
            if (std::memcmp(at, head, 7) != 0) return false;
            at += 7;
            if (v.data && v.length > 0) {
                if (end - at < v.length || std::memcmp(at, v.data, size_t(v.length)) != 0) return false;
                at += v.length;
            }
        }
        return at == end;
    }
    void clear(uint32_t slot) { lengths_[slot] = kNone; }
    void reset() {
        bytes_ = {};
        lengths_ = {};
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    void widen(size_t n) {
        const size_t stride = std::max((n + 7) & ~size_t(7), stride_ * 2);
        std::vector<uint8_t> bytes(lengths_.size() * stride);
        for (size_t i = 0; i < lengths_.size(); ++i)
            if (lengths_[i] != kNone) std::memcpy(&bytes[i * stride], &bytes_[i * stride_], lengths_[i]);
        bytes_.swap(bytes);
        stride_ = stride;
    }
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> lengths_;
    size_t stride_ = 32;
};

// The cached extents' slots by their cells' key bytes: open addressing
// with linear probing over one array of words, each the low half of the
// key's hash and the slot + 1 (0 empty). The keys themselves are the
// caller's, by slot. A key that leaves moves its followers back, so the
// chains never hold a dead entry. A row's look-up reads one or two
// neighbouring words and its key's bytes.
class KeySlots {
public:
    // The slot + 1 of the key, or 0.
    uint32_t find(uint64_t h, const sqluCellTableCB* values, const KeyArena& keys) const {
        if (table_.empty()) return 0;
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const uint64_t e = table_[i];
            if (e == 0) return 0;
            const uint32_t slot1 = uint32_t(e);
            if (uint32_t(e >> 32) == uint32_t(h) && keys.matches(slot1 - 1, values)) return slot1;
        }
    }
    // The slot + 1 of the first key of the hash, or 0: a hint only.
    uint32_t hint(uint64_t h) const {
        if (table_.empty()) return 0;
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const uint64_t e = table_[i];
            if (e == 0 || uint32_t(e >> 32) == uint32_t(h)) return uint32_t(e);
        }
    }
    // The key's slot + 1, in place of any it had.
    void set(uint64_t h, uint32_t slot1, const KeyArena& keys) {
        if ((count_ + 1) * 2 > table_.size()) grow();
        size_t i = h & mask_;
        for (;; i = (i + 1) & mask_) {
            const uint64_t e = table_[i];
            if (e == 0) break;
            if (uint32_t(e >> 32) == uint32_t(h) && (uint32_t(e) == slot1 || keys.equals(uint32_t(e) - 1, slot1 - 1))) {
                table_[i] = entry(h, slot1);
                return;
            }
        }
        table_[i] = entry(h, slot1);
        ++count_;
    }
    // The slot's entry out, when the key still names it.
    void erase(uint64_t h, uint32_t slot1) {
        if (table_.empty()) return;
        size_t i = h & mask_;
        for (;; i = (i + 1) & mask_) {
            if (table_[i] == 0) return;
            if (table_[i] == entry(h, slot1)) break;
        }
        for (size_t j = (i + 1) & mask_; table_[j] != 0; j = (j + 1) & mask_) {
            const size_t home = size_t(table_[j] >> 32) & mask_;
            // The entry at j may fill the hole at i when its home is not in (i, j].
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                table_[i] = table_[j];
                i = j;
            }
        }
        table_[i] = 0;
        --count_;
    }
    void clear() {
        table_ = {};
        count_ = 0;
        mask_ = 0;
    }

private:
    static uint64_t entry(uint64_t h, uint32_t slot1) { return uint64_t(uint32_t(h)) << 32 | slot1; }
    void grow() {
        std::vector<uint64_t> old;
        old.swap(table_);
        table_.assign(std::max<size_t>(64, old.size() * 2), 0);
        mask_ = table_.size() - 1;
        for (const uint64_t e : old) {
            if (e == 0) continue;
            size_t i = size_t(e >> 32) & mask_;
            while (table_[i] != 0) i = (i + 1) & mask_;
            table_[i] = e;
        }
    }
    std::vector<uint64_t> table_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// What the stage keeps beside the cache: the cached extents by slot and
// each slot's cell (a row of it, the key of the cell table).
struct Ridder {
    SQLU_MDC_STAGE stage{};
    sqlucacb* cacb = nullptr;
    SQLU_PAGE_STATE* ps = nullptr;
    std::vector<SQLU_TBUF*> slots;
    std::vector<std::vector<uint8_t>> keys;
    std::vector<uint32_t> freeSlots;
    std::unordered_map<SQLU_TBUF*, uint32_t> slotOf;
    std::vector<Pair> pairs;
    std::vector<uint32_t> freePairs;
    std::unordered_map<const uint8_t*, uint32_t> pairAt;  // the live pairs in the page cache by place
    // The previous row's cell (its dimension values' bytes) and slot + 1:
    // the formatter hands a cell's rows on together, so most rows skip the
    // cell table's look-up.
    // The key bytes are made only for a cell's new slot: a row's look-up
    // compares its values with a slot's bytes (bytes just written would
    // be read back wider than written, which waits for every store before
    // them to reach the cache, the rows' page bytes among them).
    std::vector<uint8_t> key;
    uint64_t prevHash = 0;
    // The record whose values the cell table's key holds (null: another's).
    const SQLU_RECLIST_REC* keyOf = nullptr;
    uint64_t keyHash = 0;  // of `key`
    uint32_t prevSlot = 0;
    uint32_t rowSlot = 0;  // the slot + 1 of the extent the row went to
    // The next record's cell, found while the current one is placed: its
    // key bytes and their hash (then `key` and `keyHash` when it comes).
    const SQLU_RECLIST_REC* ahead = nullptr;
    uint64_t aheadHash = 0;
    // Where each slot's extent takes its next row (its descriptor, the
    // current page's head, the next slot's and record's bytes, the first
    // page's head and control records), for the look-ahead to fetch from
    // memory early. Only ever read as hints: a stale one costs a fetch.
    struct Lines {
        const uint8_t* at[6];
    };
    std::vector<Lines> slotLines;
    // The block each slot's extent last placed a row in, once it is in
    // `placedFrom` (UINT32_MAX none): most rows skip the map.
    std::vector<uint32_t> slotBlock;
    // The cached extents' slots + 1 by their cells' key bytes: a row of a
    // cell whose extent is cached finds it without the cell table (a miss
    // asks the table, which also tells cells equal under the collation).
    KeyArena slotKeys;
    std::vector<uint64_t> slotHashes;
    KeySlots slotByKey;
    // The extent the cache wrote out last (its pair is registered next).
    bool inInsert = false;
    std::vector<uint8_t> evictedKey;
    uint32_t evictedExtent = 0;
    // The blocks this load has placed a row in, each with the page of its
    // first such row: the block indexes take the keys of each block's first
    // row only (a block holds one cell), and whether the row being placed is
    // one. A block of an earlier load holds its rows below that page only.
    std::unordered_map<uint32_t, uint32_t> placedFrom;
    bool blockKeysDue = true;
    // The table has an index besides its block indexes: every row gives it
    // a key. Without one, only a block's first row gives keys.
    bool rowKeys = true;
    // The data is placed: only `placedFrom` is kept, for the rows read back
    // from the table while the page state lives.
    bool ended = false;
};

Ridder* ridderOf(SQLU_MDC_STAGE* s) { return static_cast<Ridder*>(s->context); }

// The rows an earlier attempt of the load placed, told apart from the
// table's where no placement of this attempt keyed them (a RESTART that
// only builds the indexes, or whose placement found every row loaded): the
// rows of the load's own blocks (0x10 besides 0x80, until the load's end
// clears it) and of the pages of earlier loads' blocks from those its
// resume list names on. Read once per load and thread.
struct LoadRows {
    const sqlulacb* acb = nullptr;
    const SQLD_TCB* table = nullptr;
    const sqle_agent_privatecb* agent = nullptr;
    uint8_t lsn[6] = {};
    bool ready = false;
    SQLDB_WORK work{};
    std::unordered_map<uint32_t, uint32_t> resumedFrom;  // block → its first page the load wrote
    uint32_t block = UINT32_MAX;
    bool own = false;
};
thread_local LoadRows t_loadRows;

bool placedByTheLoad(const sqlucacb* c, uint32_t rid) {
    const sqlulacb* acb = c->pLoadACB;
    SQLD_TCB* table = c->tableTCB;
    // A table whose blocks in use carry 0xF0 has no bit left that tells a load's block.
    if (!acb || !table || !table->extentSize || (table->flags2 & SQLD_TCB2_MDC_ALL_BITS)) return false;
    const uint32_t es = table->extentSize;
    LoadRows& l = t_loadRows;
    if (l.acb != acb || l.table != table || l.agent != c->pAgentCB || std::memcmp(l.lsn, acb->loadLSN, 6) != 0) {
        l.acb = acb;
        l.table = table;
        l.agent = c->pAgentCB;
        std::memcpy(l.lsn, acb->loadLSN, 6);
        l.block = UINT32_MAX;
        l.resumedFrom.clear();
        std::vector<sqlumdc::ResumedBlock> list;
        int rc = sqldbInitWork(c->pAgentCB, table, &l.work);
        if (rc == 0) rc = sqlumdc::readResumeList(sqlumdc::resumeFileName(c->pAgentCB, table), es, list);
        for (const sqlumdc::ResumedBlock& b : list) l.resumedFrom[b.block] = b.block * es + b.page;
        l.ready = rc == 0;
        if (rc) sqluReportErrToDiag("The load's blocks are not told from the table's", rc, 0, __LINE__, kModule);
    }
    if (!l.ready) return false;
    const uint32_t page = rid >> 8, block = page / es;
    if (const auto at = l.resumedFrom.find(block); at != l.resumedFrom.end()) return page >= at->second;
    if (block != l.block) {
        uint8_t bits = 0;
        if (sqldbBlockBits(&l.work, block, &bits) != 0) bits = 0;
        l.block = block;
        l.own = (bits & 0x80) && (bits & 0x10);
    }
    return l.own;
}

// Sets entry columns of the key's cell: {column, value} pairs.
int setEntry(Ridder* r, const std::vector<uint8_t>& key, std::initializer_list<std::pair<int, uint32_t>> columns) {
    uint32_t values[9] = {};
    uint8_t include[10] = {};
    for (const auto& [column, value] : columns) {
        values[column - 1] = value;
        include[column] = 1;
    }
    r->keyOf = nullptr;  // the update keys the entry's row
    return sqluCellTableUpdate(r->stage.cells, r->stage.agent, key.data(), uint32_t(key.size()), 0, values, include);
}

int setSlot(Ridder* r, const std::vector<uint8_t>& key, uint32_t value) {
    return setEntry(r, key, {{kSlotColumn, value}});
}

// The cache evicted an extent into a pair: the cell may resume from it.
int registerPair(SQLU_MDC_STAGE* s, uint8_t* first, uint8_t*, int32_t currentIndex) {
    Ridder* r = ridderOf(s);
    if (r->evictedKey.empty()) return 0;
    uint32_t id = 0;
    if (!r->freePairs.empty()) {
        id = r->freePairs.back();
        r->freePairs.pop_back();
    } else {
        id = uint32_t(r->pairs.size());
        r->pairs.emplace_back();
    }
    Pair& p = r->pairs[id];
    p.first = first;
    r->pairAt[first] = id;
    p.extent = r->evictedExtent;
    p.page = currentIndex;
    p.key.swap(r->evictedKey);
    p.live = true;
    r->evictedKey.clear();
    return setEntry(r, p.key,
                    {{kPairColumn, id + 1}, {kPairExtentColumn, p.extent}, {kPairPageColumn, uint32_t(p.page)}});
}

// The page cache gives a pair's place up: its cell goes on from disk, on
// the first page behind the pair's current one (the pages there were laid
// out empty by the extent's first write), or in a new block when none is
// left.
int releasePair(SQLU_MDC_STAGE* s, uint8_t* first) {
    Ridder* r = ridderOf(s);
    const auto at = r->pairAt.find(first);
    if (at == r->pairAt.end()) return 0;
    const uint32_t id = at->second;
    r->pairAt.erase(at);
    Pair& p = r->pairs[id];
    p.first = nullptr;
    if (uint32_t(++p.page) < s->extentSize) return 0;
    p.live = false;
    r->freePairs.push_back(id);
    return setEntry(r, p.key, {{kPairColumn, 0}});
}

int getBuffer(SQLU_MDC_STAGE* s, SQLU_TBUF** out) {
    Ridder* r = ridderOf(s);
    return sqlulGetBuff(r->cacb, out, r->ps->freeQ, r->ps->ca);
}

// An extent leaves the stage: its cell no longer has it cached.
int putBuffer(SQLU_MDC_STAGE* s, SQLU_TBUF* buf) {
    Ridder* r = ridderOf(s);
    if (s->load && s->load->cache) sqluMDCCacheLetGo(s->load->cache, buf);
    sqluMDCUpdateHighWater(s, buf);
    if (auto it = r->slotOf.find(buf); it != r->slotOf.end()) {
        const uint32_t slot = it->second;
        r->slotOf.erase(it);
        if (int rc = setSlot(r, r->keys[slot], 0)) return rc;
        if (r->inInsert) {
            r->evictedKey = r->keys[slot];
            r->evictedExtent = uint32_t(buf->mdcFirstIndex);
        }
        r->slots[slot] = nullptr;
        r->keys[slot].clear();
        r->slotByKey.erase(r->slotHashes[slot], slot + 1);
        r->slotKeys.clear(slot);
        r->freeSlots.push_back(slot);
    }
    // The block's manipulator: one writes all of a block's buffers, in order.
    // The put sends a buffer that names its manipulator to that one's own
    // queue when it is given the load's shared queue record.
    buf->bmIndex = SQLU_MDC_NO_RECEIVER;
    if (int rc = sqluMDCAssignWriter(s, buf)) return rc;
    SQLU_QUEUE_REC* shared = r->cacb->queueTable && r->cacb->queueTable->bmQ ? r->cacb->queueTable->bmQ : r->ps->bmQ;
    return sqlulPutBuff(r->cacb, buf, shared, nullptr);
}

// The pages from the table's first new page to the next extent boundary
// (block 0's behind page 0, or the rest of the last extent an earlier load
// began) laid out empty and written: no cell's block starts there, and a
// page of the table that was never written fails the engine's checks.
int fillPartialExtent(Ridder* r) {
    SQLU_MDC_STAGE& s = r->stage;
    const uint32_t start = r->ps->startPage, es = s.extentSize;
    const uint32_t n = (es - start % es) % es;
    if (n == 0) return 0;
    SQLU_TBUF* buf = nullptr;
    if (int rc = getBuffer(&s, &buf)) return rc;
    if (buf->bufferSize < int32_t(SQLU_TBUF_OBJ_HEADER + n * s.pageSize)) return SQLU_SQLCODE_INTERNAL;
    uint32_t poolPage = start;
    if (s.extentMapping)
        if (int rc = sqlbLoadGetExtent(s.globals, &s.dataObj, start, &poolPage, nullptr)) return rc;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* page = buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(i) * s.pageSize;
        if (int rc = sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &s.dataObj, start + i, poolPage + i)) return rc;
        sqluMDCInitPageHeader(page, s.pageSize, start + i, s.table, es);
        std::memcpy(page + 10, s.loadLSN, sizeof s.loadLSN);
        page[22] = 0;
    }
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.dataLength = n * s.pageSize;
    h.poolId = uint16_t(s.dataObj.poolId);
    h.type = SQLU_OBJHDR_DATA;
    h.firstPage = start;
    h.objectId = s.dataObj.objectId;
    sqlulWriteObjHeader(buf->ptrBuffer, &h);
    buf->usedSize = int32_t(SQLU_TBUF_OBJ_HEADER + h.dataLength);
    buf->mdcFirstIndex = int32_t(start);
    buf->state = SQLU_MDC_FULL;
    buf->bufClass = SQLU_MDC_BUFFER_KIND;
    SQLU_MDC_RIDDER_INFO* info = s.load->ridderInfo;
    info->highPage = std::max(info->highPage, start + n - 1);
    return putBuffer(&s, buf);
}

// An INSERT load's cells go on in their last partly filled blocks of
// earlier loads, from the first empty page (see mdcresume.h): each such
// block becomes a pair without pages, and the list of what the load may
// write is on disk before any of it is.
int adoptDiskBlocks(Ridder* r, char loadMode) {
    SQLU_MDC_STAGE& s = r->stage;
    std::vector<sqlumdc::DiskCell> cells;
    // A table whose blocks in use carry 0xF0 has no bit left that tells a load's block.
    if (loadMode == 'I' && !(s.table->flags2 & SQLD_TCB2_MDC_ALL_BITS))
        if (int rc = sqlumdc::findPartialBlocks(s.agent, s.globals, s.table, s.dataObj, r->ps->startPage, cells))
            return rc;
    std::vector<sqlumdc::ResumedBlock> list;
    for (const sqlumdc::DiskCell& d : cells) list.push_back(d.at);
    if (int rc = sqlumdc::saveResumeList(sqlumdc::resumeFileName(s.agent, s.table), list, s.extentSize)) return rc;
    for (const sqlumdc::DiskCell& d : cells) {
        const uint32_t id = uint32_t(r->pairs.size());
        Pair& p = r->pairs.emplace_back();
        p.extent = d.at.block * s.extentSize;
        p.page = int32_t(d.at.page);
        p.key = d.row;
        p.live = true;
        if (int rc = setEntry(r, p.key,
                              {{kPairColumn, id + 1}, {kPairExtentColumn, p.extent}, {kPairPageColumn, d.at.page}}))
            return rc;
    }
    return 0;
}

// The rows the last durable consistency point counts. An MDC load makes
// no point inside its data, so a restart either finds every row loaded or
// loads them all again: then the pages the killed run added to earlier
// blocks, and the free blocks it took below the table's first new page,
// are laid out empty first, or its rows would be there twice.
uint32_t durableRows(const sqlulacb* acb) {
    if (!acb->ctlFileMgr) return 0;
    uint32_t loaded = 0;
    std::memcpy(&loaded, acb->ctlFileMgr->image() + ctlfield::progress.offset + 12, sizeof loaded);
    return loaded;
}

int create(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    auto* r = new (std::nothrow) Ridder;
    if (!r) return SQLO_NO_MEMORY;
    sqlulacb* acb = c->pLoadACB;
    SQLU_MDC_STAGE& s = r->stage;
    r->cacb = c;
    r->ps = ps;
    s.cacb = c;
    s.agent = ps->agent ? ps->agent : c->pAgentCB;
    s.table = c->tableTCB;
    s.globals = ps->globals;
    s.dataObj = ps->dataObj;
    s.pageSize = ps->pageSize;
    s.extentSize = ps->extentSize;
    s.extentMapping = ps->extentMode;
    s.receivers = c->queueTable ? c->queueTable->numBMs : 0;
    std::memcpy(s.loadLSN, acb->loadLSN, sizeof s.loadLSN);
    s.highWaterPage = ps->startPage;
    s.getBuffer = getBuffer;
    s.putBuffer = putBuffer;
    s.registerPair = registerPair;
    s.releasePair = releasePair;
    s.context = r;
    ps->mdc = &s;
    r->rowKeys = false;
    for (uint32_t i = 0; i < c->tableTCB->indexCount && !r->rowKeys; ++i)
        r->rowKeys = !(c->tableTCB->indexDefs[i].flags & SQLD_IDEF_BLOCK);
    const SQLU_MDC_DIMS dims{c->tableTCB->dimensionCount, c->tableTCB->dimensionColumns};
    int rc = sqluMDCCreateLoadCB(nullptr, &s.load);
    if (rc == 0) rc = sqldbInitWork(s.agent, s.table, &s.load->ridderInfo->mapWork);
    if (rc == 0) {
        s.load->ridderInfo->highPage = ps->startPage ? ps->startPage - 1 : 0;
        rc = sqluMDCAllocCacheEntries(std::max(acb->pageBufCount, 3), s.pageSize, &s.load->cache, nullptr);
    }
    if (rc == 0) rc = sqluCellTableCreate(s.agent, s.globals, s.table, &dims, &s.cells);
    // The first page the object set-up began is not an MDC page: its buffer goes back.
    // The page it began is not counted: a load whose rows all go to earlier
    // blocks adds no page.
    if (rc == 0 && ps->currentBuf) {
        rc = sqlulPutBuff(c, ps->currentBuf, ps->freeQ, nullptr);
        ps->nextPage = ps->startPage;
    }
    ps->currentBuf = nullptr;
    ps->currentPage = nullptr;
    ps->heldBuffers = 0;
    if (rc == 0 && (acb->loadMode == 'I' || acb->loadMode == 'R')) rc = adoptDiskBlocks(r, acb->loadMode);
    if (rc == 0 && acb->loadMode == ' ' && durableRows(acb) == 0) {
        rc = sqlumdc::undoResumedPages(s.agent, s.table);
        if (rc == 0) rc = sqluMDCFreeAttemptBlocks(s.agent, s.table, ps->startPage);
    }
    if (rc == 0) rc = fillPartialExtent(r);
    if (rc) {
        sqluReportErrToDiag("The MDC stage is not set up", rc, 0, __LINE__, kModule);
        sqluMDCRidderFree(ps);
    }
    return rc;
}

// Page k of the extent in its buffer (which holds the pages from mdcPageCount on).
uint8_t* pageAt(SQLU_TBUF* buf, uint32_t pageSize, int32_t k) {
    return buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(pageSize) * uint32_t(k - buf->mdcPageCount);
}

void keyBytes(const sqluCellTableCB* h, std::vector<uint8_t>& out);

// The cell's extent cached under a free slot (the cell's key bytes are
// the current row's).
int cacheUnderSlot(Ridder* r, SQLU_TBUF* buf, const uint8_t* row, uint32_t length) {
    uint32_t slot = 0;
    if (!r->freeSlots.empty()) {
        slot = r->freeSlots.back();
        r->freeSlots.pop_back();
    } else {
        slot = uint32_t(r->slots.size());
        r->slots.push_back(nullptr);
        r->keys.emplace_back();
        r->slotKeys.add();
        r->slotHashes.emplace_back();
        r->slotLines.emplace_back();
        r->slotBlock.emplace_back();
    }
    r->slots[slot] = buf;
    r->keys[slot].assign(row, row + length);
    if (int rc = sqluCellTableSetKeyOfRow(r->stage.cells, row, length)) return rc;
    r->keyOf = nullptr;
    keyBytes(r->stage.cells, r->key);
    r->slotKeys.assign(slot, r->key);
    r->slotHashes[slot] = r->keyHash;
    r->slotLines[slot] = {};
    r->slotBlock[slot] = UINT32_MAX;
    r->slotByKey.set(r->keyHash, slot + 1, r->slotKeys);
    r->slotOf[buf] = slot;
    r->rowSlot = slot + 1;
    return setSlot(r, r->keys[slot], slot + 1);
}

// A new extent for the record's cell, cached under a free slot.
int newExtent(Ridder* r, const uint8_t* row, uint32_t length, SQLU_TBUF** out) {
    SQLU_MDC_STAGE& s = r->stage;
    uint32_t first = 0;
    if (int rc = sqluMDCFindFreeBlock(&s, &first)) return rc;
    if (int rc = sqluMDCGetNewExtent(&s, first, 1)) return rc;
    SQLU_TBUF* buf = s.current;
    if (buf->bufferSize < int32_t(SQLU_TBUF_OBJ_HEADER + s.extentSize * s.pageSize)) {
        sqluReportErrToDiag("A transfer buffer does not hold an extent", buf->bufferSize, 0, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    *out = buf;
    return cacheUnderSlot(r, buf, row, length);
}

// Resumes the cell's extent from its pair: a buffer holding the extent's
// pages from the pair's current page on.
int resume(Ridder* r, Pair& p, const uint8_t* row, uint32_t length, SQLU_TBUF** out) {
    SQLU_MDC_STAGE& s = r->stage;
    SQLU_TBUF* buf = nullptr;
    if (int rc = getBuffer(&s, &buf)) return rc;
    SQLU_OBJ_HEADER_FIELDS h{};
    h.dataOffset = SQLU_TBUF_OBJ_HEADER;
    h.poolId = uint16_t(s.dataObj.poolId);
    h.type = SQLU_OBJHDR_DATA;
    h.firstPage = p.extent + uint32_t(p.page);
    h.objectId = s.dataObj.objectId;
    sqlulWriteObjHeader(buf->ptrBuffer, &h);
    buf->mdcFirstIndex = int32_t(p.extent);
    buf->mdcPageCount = p.page;
    buf->mdcLastIndex = p.page;
    buf->mdcBlockNumber = int32_t(p.extent / s.extentSize);
    buf->mdcBlockPages = int32_t(s.extentSize);
    buf->bmIndex = SQLU_MDC_NO_RECEIVER;
    buf->mdcKind = 1;  // continues a block on disk
    buf->ptrNext = nullptr;
    buf->mdcPrev = nullptr;
    buf->mdcList = nullptr;
    buf->usedSize = SQLU_TBUF_OBJ_HEADER;
    buf->mdcLastPage = pageAt(buf, s.pageSize, p.page);
    if (p.first) {
        std::memcpy(buf->mdcLastPage, p.first + s.pageSize, s.pageSize);
        r->pairAt.erase(p.first);
    }
    // The pages behind the current one are laid out empty again (from the
    // current one for a block on disk: its first empty page).
    for (int32_t k = p.first ? p.page + 1 : p.page; k < int32_t(s.extentSize); ++k) {
        uint8_t* page = pageAt(buf, s.pageSize, k);
        uint32_t poolPage = p.extent + uint32_t(k);
        if (s.extentMapping)
            if (int rc = sqlbDMSMapObj2Pool(s.globals, &s.dataObj, p.extent + uint32_t(k), &poolPage)) return rc;
        if (int rc = sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &s.dataObj, p.extent + uint32_t(k), poolPage))
            return rc;
        sqluMDCInitPageHeader(page, s.pageSize, p.extent + uint32_t(k), s.table, s.extentSize);
        std::memcpy(page + 10, s.loadLSN, sizeof s.loadLSN);
        page[22] = 0;
    }
    p.live = false;
    r->freePairs.push_back(uint32_t(&p - r->pairs.data()));
    if (int rc = setEntry(r, p.key, {{kPairColumn, 0}})) return rc;
    *out = buf;
    return cacheUnderSlot(r, buf, row, length);
}

// The bytes of the dimension values the cell table's key holds: equal
// bytes are the same cell (values equal only under the collation are told
// apart by the look-up).
void keyBytes(const sqluCellTableCB* h, std::vector<uint8_t>& out) {
    size_t n = 0;
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        const sqlz_value& v = h->keyValues[d];
        n += 7 + (v.data && v.length > 0 ? size_t(v.length) : 0);
    }
    out.resize(n);
    uint8_t* at = out.data();
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        const sqlz_value& v = h->keyValues[d];
        at[0] = uint8_t(v.type);
        at[1] = uint8_t(v.type >> 8);
        at[2] = uint8_t(v.length);
        at[3] = uint8_t(v.length >> 8);
        at[4] = uint8_t(v.flags);
        at[5] = uint8_t(v.flags >> 8);
        at[6] = uint8_t(v.data ? 1 : 0);
        at += 7;
        if (v.data && v.length > 0) {
            std::memcpy(at, v.data, size_t(v.length));
            at += v.length;
        }
    }
}

// The hash of the key bytes keyBytes makes of the same values, taken from
// the values themselves: the bytes just written are not read back.
uint64_t keyHash(const sqluCellTableCB* h) {
    uint64_t x = 0x9E3779B97F4A7C15ull ^ h->dims.count;
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        const sqlz_value& v = h->keyValues[d];
        const bool data = v.data && v.length > 0;
        x = mix(x, uint64_t(uint16_t(v.type)) | uint64_t(uint16_t(v.length)) << 16 | uint64_t(uint16_t(v.flags)) << 32 |
                       uint64_t(v.data ? 1 : 0) << 48);
        if (!data) continue;
        const auto* p = static_cast<const uint8_t*>(v.data);
        size_t n = size_t(v.length);
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            x = mix(x, w);
        }
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i) w |= uint64_t(p[i]) << (8 * i);
        x = mix(x, w ^ (uint64_t(n) << 59));
    }
    return x ^ (x >> 29);
}

// The cell's cached extent, taken out of the cache, or a new one.
int extentOf(Ridder* r, const SQLU_RECLIST_REC* rec, const uint8_t* row, uint32_t length, SQLU_TBUF** out) {
    SQLU_MDC_STAGE& s = r->stage;
    if (!rec || r->keyOf != rec) {
        if (int rc = sqluCellTableSetKeyOfRow(s.cells, row, length)) return rc;
        r->keyOf = rec;
    }
    r->keyHash = rec && r->ahead == rec ? r->aheadHash : keyHash(s.cells);
    r->ahead = nullptr;
    uint32_t known = 0;
    if (r->prevSlot && r->prevSlot <= r->slots.size() && r->slots[r->prevSlot - 1] && r->keyHash == r->prevHash &&
        r->slotKeys.matches(r->prevSlot - 1, s.cells))
        known = r->prevSlot;
    else
        known = r->slotByKey.find(r->keyHash, s.cells, r->slotKeys);
    if (known && known <= r->slots.size() && r->slots[known - 1]) {
        SQLU_TBUF* buf = r->slots[known - 1];
        if (sqluMDCCacheTake(s.load->cache, buf) == 0) {
            *out = buf;
            r->rowSlot = known;
            return 0;
        }
    }
    SQLU_CELL_ENTRY e{};
    const int rc = sqluCellTableLookup(s.cells, s.agent, row, length, &e);
    if (rc != 0 && rc != SQLU_RC_CELL_NOT_FOUND) return rc;
    const uint32_t slot = rc == 0 ? e.word[kSlotColumn] : 0;
    const uint32_t pair = rc == 0 ? e.word[kPairColumn] : 0;
    if (slot == 0 && pair != 0 && pair <= r->pairs.size() && r->pairs[pair - 1].live)
        return resume(r, r->pairs[pair - 1], row, length, out);
    if (slot == 0) return newExtent(r, row, length, out);
    if (slot > r->slots.size() || !r->slots[slot - 1]) return SQLU_SQLCODE_INTERNAL;
    SQLU_TBUF* buf = r->slots[slot - 1];
    if (sqluMDCCacheTake(s.load->cache, buf) != 0) {
        sqluReportErrToDiag("A cell's extent is not in the partial-extent cache", int32_t(slot), 0, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    *out = buf;
    r->rowSlot = slot;
    return 0;
}

// The memory the next record's placing reads, asked for now: its cell's
// extent is one of up to a thousand or so whose descriptors and pages lie
// 4 KB apart and far beyond the processor's nearer caches, and waiting
// for them one after the other was most of a row's time.
void lookAhead(Ridder* r, const SQLU_RECLIST_REC* n) {
    if (!n || n->rejected) return;
    if (const SQLU_RECLIST_REC* after = n->next) {
        __builtin_prefetch(after);
        __builtin_prefetch(reinterpret_cast<const char*>(after) + 64);
    }
    SQLU_MDC_STAGE& s = r->stage;
    const uint8_t* row = sqlulRecRow(const_cast<SQLU_RECLIST_REC*>(n));
    const uint32_t length = uint32_t(n->length - 4);
    r->keyOf = nullptr;
    if (sqluCellTableSetKeyOfRow(s.cells, row, length) != 0) return;  // the row's own turn reports it
    r->keyOf = n;
    r->aheadHash = keyHash(s.cells);
    r->ahead = n;
    // By the hash alone: a slot of another key with the same hash costs a
    // fetch; the row's own turn compares the bytes, written by then.
    const uint32_t slot1 = r->slotByKey.hint(r->aheadHash);
    if (slot1 == 0 || slot1 > r->slots.size() || !r->slots[slot1 - 1]) return;
    // The descriptor's fields a row reads, from the list link to the clock.
    const SQLU_TBUF* d = r->slots[slot1 - 1];
    __builtin_prefetch(&d->ptrNext);
    __builtin_prefetch(&d->ptrBuffer);
    __builtin_prefetch(&d->mdcUse);
    for (const uint8_t* at : r->slotLines[slot1 - 1].at)
        if (at) __builtin_prefetch(at, 1);
}

// Notes where the slot's extent takes its next row (see Ridder::Lines).
void noteLines(Ridder* r, const SQLU_TBUF* buf, const SQLU_RECLIST_REC* rec) {
    if (r->rowSlot == 0 || r->rowSlot > r->slotLines.size()) return;
    const SQLU_MDC_STAGE& s = r->stage;
    const auto* page = static_cast<const uint8_t*>(buf->mdcLastPage);
    Ridder::Lines& l = r->slotLines[r->rowSlot - 1];
    l.at[0] = page;
    l.at[1] = page + SQLB_PAGE_HEADER_SIZE + SQLD_DATA_HEADER_SIZE + 2 * (rec->slot + 1);
    uint16_t dataOffset = 0;
    std::memcpy(&dataOffset, page, sizeof dataOffset);
    l.at[2] = rec->page == page ? page + dataOffset + rec->pageOffset + 20 - 32 : nullptr;
    // The first page: the current one, or noted only when the extent goes on from a page.
    const uint8_t* first = buf->mdcPageCount == 0 && buf->mdcLastIndex == 0 ? buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER : nullptr;
    l.at[3] = first;
    l.at[4] = first ? first + SQLB_PAGE_HEADER_SIZE + SQLD_DATA_HEADER_SIZE : nullptr;
    l.at[5] = first ? first + s.pageSize - 64 : nullptr;
}

// The record on its extent's current page, or the next page; a full
// extent is written and the cell goes on in a new one.
int place(Ridder* r, SQLU_RECLIST_REC* rec, SQLU_TBUF** bufIo, uint32_t* rid) {
    SQLU_MDC_STAGE& s = r->stage;
    SQLU_PAGE_STATE* ps = r->ps;
    const uint8_t* row = sqlulRecRow(rec);
    const uint32_t length = uint32_t(rec->length - 4);
    const uint32_t need = uint32_t(std::max<int32_t>(rec->length, ps->minRecordLength)) + 2;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SQLU_TBUF* buf = *bufIo;
        for (;;) {
            auto* page = static_cast<uint8_t*>(buf->mdcLastPage);
            if (sqlulRecordFits(ps, page, need, 1)) return sqlulPlaceOnPage(page, rec, need, rid);
            if (buf->mdcLastIndex + 1 >= int32_t(s.extentSize)) break;
            if (buf->mdcPageCount == 0)
                sqluMDCNotePage(pageAt(buf, s.pageSize, 0), uint32_t(buf->mdcFirstIndex), s.pageSize, s.extentSize,
                                uint32_t(buf->mdcLastIndex), page);
            ++buf->mdcLastIndex;
            buf->mdcLastPage = pageAt(buf, s.pageSize, buf->mdcLastIndex);
        }
        // The extent is full: out it goes, and the cell starts a new one.
        if (int rc = sqluMDCFinishExtent(&s, buf)) return rc;
        buf->state = SQLU_MDC_FULL;
        buf->bufClass = SQLU_MDC_BUFFER_KIND;
        if (int rc = putBuffer(&s, buf)) return rc;
        if (int rc = newExtent(r, row, length, bufIo)) return rc;
    }
    sqluReportErrToDiag("A record does not fit an empty page of its extent", rec->length, 0, __LINE__, kModule);
    return SQLU_SQLCODE_INTERNAL;
}

}  // namespace

extern "C" int sqluMDCBlockKeysDue(const sqlucacb* c) {
    const SQLU_PAGE_STATE* ps = c->pLoadACB ? c->pLoadACB->pageState : nullptr;
    return ps && ps->mdc ? ridderOf(ps->mdc)->blockKeysDue : 1;
}

extern "C" int sqluMDCRowSource(const sqlucacb* c, uint32_t rid) {
    const SQLU_PAGE_STATE* ps = c->pLoadACB ? c->pLoadACB->pageState : nullptr;
    if (ps && ps->mdc) {
        const Ridder* r = ridderOf(ps->mdc);
        if (!r->ended) return SQLU_MDC_ROW_PLACING;
        // A block's rows of earlier loads lie below the first page this load placed a row on.
        const uint32_t page = rid >> 8;
        const auto at = r->placedFrom.find(page / std::max<uint32_t>(r->stage.extentSize, 1));
        if (at != r->placedFrom.end() && page >= at->second) return SQLU_MDC_ROW_PLACED;
    }
    return placedByTheLoad(c, rid) ? SQLU_MDC_ROW_OF_LOAD : SQLU_MDC_ROW_OF_TABLE;
}

extern "C" int sqluMDCRiddifyRecords(sqlucacb* c, SQLU_PAGE_STATE* ps, SQLU_RECLIST_REC* list) {
    sqlulacb* acb = c->pLoadACB;
    if (!ps->mdc)
        if (int rc = create(c, ps)) return rc;
    Ridder* r = ridderOf(ps->mdc);
    if (r->ended) {
        sqluReportErrToDiag("Rows to place after the MDC stage's end", 0, 0, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    // The list's rows are counted as loaded once, at its end or where it stops.
    int64_t placed = 0;
    r->ahead = nullptr;  // a record of an earlier list may have had this one's place
    for (SQLU_RECLIST_REC* rec = list; rec; rec = rec->next) {
        // The next record (its node and the start of its row) is on its way
        // while this one is placed: the cell directory's order jumps about a
        // list another core wrote, and the wait for it was the loop's
        // largest cost.
        if (const SQLU_RECLIST_REC* n = rec->next) {
            __builtin_prefetch(n);
            __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
        }
        ++ps->linesPassed;
        if (rec->rejected) continue;
        if (__atomic_load_n(&acb->stopFlag, __ATOMIC_ACQUIRE)) {
            rec->rejected = 1;
            continue;
        }
        const uint8_t* row = sqlulRecRow(rec);
        const uint32_t length = uint32_t(rec->length - 4);
        SQLU_TBUF* buf = nullptr;
        uint32_t rid = 0;
        int rc = extentOf(r, rec, row, length, &buf);
        if (rc == 0) lookAhead(r, rec->next);
        if (rc == 0) rc = place(r, rec, &buf, &rid);
        // The record goes to its page now: the extent may be written before the list ends.
        if (rc == 0) rc = sqlulRecPutOnPage(c, rec->page, rec->pageOffset, rec->length, rec->slot, row);
        if (rc == 0 && acb->rowPlaced) {
            const uint32_t page = rid >> 8, block = page / std::max<uint32_t>(r->stage.extentSize, 1);
            uint32_t* known = r->rowSlot && r->rowSlot <= r->slotBlock.size() ? &r->slotBlock[r->rowSlot - 1] : nullptr;
            r->blockKeysDue = !(known && *known == block) && r->placedFrom.try_emplace(block, page).second;
            if (known) *known = block;
            // The hook gives the row's index keys: none but a block's first
            // row's where the block indexes are the table's only ones.
            if (r->blockKeysDue || r->rowKeys) rc = acb->rowPlaced(c, row, length, rid);
            r->blockKeysDue = true;
        }
        if (rc == 0) {
            noteLines(r, buf, rec);
            r->prevHash = r->keyHash;
            r->prevSlot = r->rowSlot;
            r->inInsert = true;
            rc = sqluMDCCacheInsert(&r->stage, buf, r->stage.load->cache);
            r->inInsert = false;
            r->evictedKey.clear();
        }
        if (rc != 0) {
            // A taken extent leaves the cache with its failed row.
            if (buf) sqluMDCCacheLetGo(r->stage.load->cache, buf);
            ps->unplaced = rec;
            if (placed) sqlulStatAdd(&acb->stats.rowsLoaded, placed);
            sqluReportErrToDiag("MDC placement", rc, intptr_t(r->stage.load->ridderInfo->highPage), __LINE__, kModule);
            return ps->ca && ps->ca->sqlcode >= 0 ? sqlulErrToSqlca(c, ps->ca, "SQLULRID", rc) : rc;
        }
        rec->rejected = 1;  // placed and copied: the list's release copies it no more
        ++placed;
    }
    if (placed) sqlulStatAdd(&acb->stats.rowsLoaded, placed);
    return 0;
}

extern "C" int sqluMDCRidderEnd(sqlucacb* c, SQLU_PAGE_STATE* ps) {
    if (!ps->mdc || ridderOf(ps->mdc)->ended) return 0;
    Ridder* r = ridderOf(ps->mdc);
    SQLU_MDC_STAGE& s = r->stage;
    int rc = sqluMDCFlushCellList(&s, s.load->cache);
    // The page cache's buffers go back to the free queue.
    SQLU_MDC_CACHE* cache = s.load->cache;
    while (SQLU_TBUF* pb = cache->pageHead) {
        (void)sqluMDCListRemove(&cache->pageHead, pb, &cache->pageCount);
        if (int p = sqlulPutBuff(c, pb, ps->freeQ, nullptr); p && rc == 0) rc = p;
    }
    const uint32_t high = s.load->ridderInfo->highWritten;
    if (rc == 0 && (s.load->ridderInfo->extents > 0 || high > 0)) ps->nextPage = std::max(ps->nextPage, high + 1);
    ps->currentPage = nullptr;
    ps->currentBuf = nullptr;
    if (int d = sqluCellTableDrop(s.agent, s.cells); d && rc == 0) rc = d;
    // The block map's changes are the placing thread's agent's unit: they
    // are committed before the last consistency point, and a load that
    // ends otherwise leaves its blocks' load bits for the repair.
    if (rc == 0 && ps->agent && s.agent == ps->agent) {
        rc = sqlrr_commit(s.agent, nullptr);
        if (rc) sqluReportErrToDiag("The block map's changes are not committed", rc, 0, __LINE__, kModule);
    }
    sqluMDCFreeLoadCB(s.load);
    s.load = nullptr;
    s.cells = nullptr;
    // What the REBUILD's scan of the table asks (sqluMDCRowSource)
    // stays until the page state goes.
    r->ended = true;
    r->slots = {};
    r->keys = {};
    r->slotOf = {};
    r->pairs = {};
    r->pairAt = {};
    r->slotKeys.reset();
    r->slotHashes = {};
    r->slotByKey.clear();
    return rc;
}

extern "C" void sqluMDCRidderFree(SQLU_PAGE_STATE* ps) {
    if (!ps || !ps->mdc) return;
    Ridder* r = ridderOf(ps->mdc);
    SQLU_MDC_STAGE& s = r->stage;
    if (s.cells) (void)sqluCellTableDrop(s.agent, s.cells);
    if (s.load) sqluMDCFreeLoadCB(s.load);
    ps->mdc = nullptr;
    delete r;
}
