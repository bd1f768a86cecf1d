// The replay of the block map's records (85 a block's bits, 82 a block
// appended or laid out again, 78 a shrink) in restart and roll-forward.
// Every map page carries the LSN of its last change, so a record changes a
// page only when the page is older than the record: a replay after pages
// that reached the disk changes nothing, and a second replay nothing more.
// Kind 82 is also the record of a block appended for a cell, whose pages a
// load stamps with its own (older) LSN: a block is laid out again only when
// its map entry is free, as the terminate that freed it left it; a block
// that holds a cell is never emptied by a replay.
#include <cstring>

#include "blockmapformat.h"
#include "datapage.h"
#include "kvtexport.h"
#include "objectpages.h"
#include "sqldbmap.h"
#include "sqlp.h"

namespace kvt::mdc {

namespace {

using kvt::dm::get16;
using kvt::dm::get32;
using kvt::lob::ObjectPage;

constexpr uint8_t kComponent = 10;
enum RecordType : uint8_t { kBitsRecord = 8, kAppendRecord = 9, kShrinkRecord = 10 };

bool older(const uint8_t* page, const SQLP_LSN& lsn) { return std::memcmp(page + 10, lsn.bytes, 6) < 0; }

struct FixedTable {
    sqle_agent_privatecb* agent;
    SQLD_TCB* tcb = nullptr;
    int rc;
    FixedTable(sqle_agent_privatecb* a, uint16_t pool, uint16_t table) : agent(a) {
        rc = sqldFixTCB(agent, pool, table, 0, 0, &tcb);
    }
    ~FixedTable() {
        if (rc == 0) sqldUnfixTCB(agent, tcb);
    }
};

// 85: the entry takes the bits the record carries.
int redoBits(SQLD_TCB& table, const SQLP_LSN& lsn, uint32_t value, bool& changed) {
    const uint32_t block = value >> 8, per = entriesPerPage(table.blockMapDesc.pageSize);
    ObjectPage p(table, table.blockMapDesc, mapPageOf(block, per), true);
    if (p.rc()) return p.rc();
    MapHeader h;
    if (decodeMapHeader(p.body(), table.blockMapDesc.pageSize, mapPageOf(block, per), h)) return SQLD_BAD_LOB_OBJECT;
    if (!older(p.bytes(), lsn) || entryOf(block, per) >= h.entries) return 0;
    p.body()[SQLDB_ENTRIES_AT + entryOf(block, per)] = uint8_t(value);
    changed = true;
    return p.changed();
}

// 82: a free block's pages laid out again through the load's hook.
int redoBlockInit(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLP_LSN& lsn, uint32_t block, bool& changed) {
    KVT_BLOCKMAP_LOAD_CALLBACKS hooks{};
    kvtBlockMapLoadCallbacks(&hooks);
    if (!hooks.initBlock || block == 0) return 0;
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, &table, &work)) return rc;
    uint8_t bits = 0;
    const int rc = sqldbBlockBits(&work, block, &bits);
    if (rc == SQLD_RECORD_NOT_FOUND || (rc == 0 && bits != SQLDB_FREE)) return 0;
    if (rc) return rc;
    SQLP_LSN at = lsn;
    changed = true;
    return hooks.initBlock(&table, table.state->globals, &at, block, 1);
}

// 78: the map's page count and the entry count of the page the shrink
// began on, as the shrink left them.
int redoShrink(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLP_LSN& lsn, uint32_t firstPage,
               uint32_t firstEntry, bool& changed) {
    KVT_BLOCKMAP_LOAD_CALLBACKS hooks{};
    kvtBlockMapLoadCallbacks(&hooks);
    if (!hooks.modifyBlockMap || firstPage == 0) return 0;
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, &table, &work)) return rc;
    const uint32_t per = work.entriesPerPage;
    const uint32_t first = (firstPage - 1) * per + firstEntry;
    const uint32_t keepPages = first == 0 ? 1 : mapPageOf(first - 1, per) + 1;
    // A shrink from a page's first entry leaves the page before it full.
    const uint32_t page = firstEntry || first == 0 ? firstPage : firstPage - 1;
    const int entries = firstEntry || first == 0 ? int(firstEntry) : int(per);
    SQLP_LSN at = lsn;
    changed = true;
    return hooks.modifyBlockMap(&table, &work, &at, 0, keepPages, page, entries, 1);
}

}  // namespace

}  // namespace kvt::mdc

using namespace kvt::mdc;

extern "C" KVT_EXPORT int kvtBlockMapRedo(sqle_agent_privatecb* agent, const void* body, uint32_t length,
                                          const SQLP_LSN* lsn, void*) {
    const auto* b = static_cast<const uint8_t*>(body);
    // Kind 78 also carries the index invalidation: only the map's records are ours.
    if (!b || !lsn || length < 12 || b[0] != kComponent) return 0;
    const uint8_t type = b[1];
    if (type == kShrinkRecord && length < 24) return SQLP_LOG_DAMAGED;
    FixedTable t(agent, uint16_t(get16(b + 2)), uint16_t(get16(b + 4)));
    if (t.rc == SQLD_TCB_NOT_FOUND) return 0;  // a table dropped since
    if (t.rc) return t.rc;
    SQLD_TCB& table = *t.tcb;
    if (!table.dimensionCount || !table.state) return 0;
    // A record of the map's earlier life (before a REPLACE) is not its own.
    if (std::memcmp(lsn->bytes, table.blockMapDesc.lifeLSN.bytes, 6) < 0) return 0;
    bool changed = false;
    int rc = 0;
    switch (type) {
    case kBitsRecord: rc = redoBits(table, *lsn, get32(b + 8), changed); break;
    case kAppendRecord: rc = redoBlockInit(agent, table, *lsn, get32(b + 8), changed); break;
    case kShrinkRecord: rc = redoShrink(agent, table, *lsn, get32(b + 8), get32(b + 12), changed); break;
    default: return 0;
    }
    if (rc || !changed) return rc;
    // What the replay wrote is on disk before the restart counts it done.
    if ((rc = sqlbFlushObject(&table.blockMapDesc, SQLB_FLUSH_WRITE, table.state->globals))) return rc;
    return type == kAppendRecord ? sqlbFlushObject(&table.dataObject, SQLB_FLUSH_WRITE, table.state->globals) : 0;
}
