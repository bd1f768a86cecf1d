// A table's indexes: control blocks from its descriptor, keys of its rows,
// their upkeep on row changes, a new index's build, the check against rows.
#include "tableindexes.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "btree.h"
#include "kvtexport.h"
#include "sortrecord.h"
#include "table.h"

namespace kvt::index {

namespace {

bool isInclude(const SQLD_IDEF_KEY& k) { return (k.flags & SQLD_IDEF_KEY_INCLUDE) != 0; }

// The key of a record: the values of the index's columns.
int keyOf(SQLD_TCB& table, const SQLI_IXCB& block, const uint8_t* record, uint32_t length, std::vector<sqlz_value>& row,
          sqlz_value* key) {
    row.resize(table.columnCount);
    if (int rc = sqldRowToValues(&table, record, length, row.data(), table.columnCount)) return rc;
    for (uint32_t i = 0; i < block.keyColumnCount; ++i) key[i] = row[block.parts[i].column];
    return 0;
}

bool isBlock(const SQLI_IXCB& block) { return (block.flags & SQLI_IXCB_BLOCK) != 0; }

// The row id a block index's entry of the row names: its block's first.
uint32_t blockRidOf(const SQLD_TCB& table, uint32_t rid) {
    const uint32_t pages = table.extentSize ? table.extentSize : 1;
    return (rid >> 8) / pages * pages << 8;
}

// The row id an index's entry of the row names.
uint32_t entryRid(const SQLD_TCB& table, const SQLI_IXCB& block, uint32_t rid) {
    return isBlock(block) ? blockRidOf(table, rid) : rid;
}

// Whether a row of the block of `rid` other than `rid` itself gives the
// key `encoded` to the block index: then the block's entry stays.
int blockHoldsKey(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLI_IXCB& block, const KeyCodec& codec,
                  const std::vector<uint8_t>& encoded, uint32_t rid, bool* holds) {
    *holds = false;
    const uint32_t first = blockRidOf(table, rid);
    const uint64_t end = uint64_t(first) + (uint64_t(table.extentSize ? table.extentSize : 1) << 8);
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, &table, SQLD_SCAN_NO_LOCK, first, &scan)) return rc;
    std::vector<sqlz_value> row;
    std::vector<uint8_t> bytes;
    SQLD_ROW r;
    int rc;
    while ((rc = sqldRowFetch(scan, &r)) == 0 && r.rid < end) {
        if (r.rid == rid) continue;
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        if ((rc = keyOf(table, block, r.record, r.length, row, key)) || (rc = codec.encode(key, bytes))) break;
        if (bytes == encoded) {
            *holds = true;
            break;
        }
    }
    sqldmclo(scan);
    return rc == SQLD_NO_MORE_ROWS ? 0 : rc;
}

// One index of the table, its block ready.
struct TableIndex {
    SQLB_OBJECT_DESC object{};
    SQLI_IXCB block{};
};

int indexesOf(SQLD_TCB& table, std::vector<std::unique_ptr<TableIndex>>& out) {
    out.clear();
    for (uint32_t i = 0; i < table.indexCount; ++i) {
        auto ti = std::make_unique<TableIndex>();
        if (int rc = blockOf(table, table.indexDefs[i], ti->object, ti->block, true)) return rc;
        out.push_back(std::move(ti));
    }
    return 0;
}

// The index blocks of recently changed tables, kept on this thread across
// row calls. A block holds what the meta page and the root give (the root
// page, the root's vector), which change only when an index is made or
// dropped, its object formatted or its pages put back: each of those bumps
// blockGeneration(), and a kept entry of an older generation is loaded
// again. The table's own definitions (its index list, the key columns'
// types, its index object) are compared at every use, so a descriptor
// rebuilt at the same address for other definitions is never served stale
// blocks.
struct KeptBlocks {
    const SQLD_TCB* table = nullptr;
    uint64_t generation = 0;
    std::shared_ptr<std::vector<std::unique_ptr<TableIndex>>> indexes;
};
constexpr size_t kKeptTables = 4;
thread_local KeptBlocks t_kept[kKeptTables];
thread_local size_t t_nextKept = 0;

const SQLB_OBJECT_DESC& indexObjectOf(const SQLD_TCB& table) {
    return table.indexObject ? *table.indexObject : table.dataObject;
}

// Whether a kept block's copy of the index object is the table's object
// now (the copy's kind is set to the index's).
bool sameObject(const SQLB_OBJECT_DESC& kept, const SQLB_OBJECT_DESC& now) {
    SQLB_OBJECT_DESC object = now;
    object.kind = SQLB_OBJ_INDEX;
    return std::memcmp(&kept, &object, sizeof object) == 0;
}

// Whether the kept blocks still describe the table's indexes as its
// descriptor defines them now.
bool stillFits(const SQLD_TCB& table, const std::vector<std::unique_ptr<TableIndex>>& kept) {
    if (kept.size() != table.indexCount || !table.state) return false;
    for (uint32_t i = 0; i < table.indexCount; ++i) {
        const SQLD_IDEF& def = table.indexDefs[i];
        const SQLI_IXCB& block = kept[i]->block;
        if (block.globals != table.state->globals || block.indexId != def.indexId ||
            block.keyColumnCount != def.keyCount ||
            ((def.flags & SQLD_IDEF_UNIQUE) != 0) != ((block.flags & SQLI_IXCB_UNIQUE) != 0) ||
            ((def.flags & SQLD_IDEF_BLOCK) != 0) != ((block.flags & SQLI_IXCB_BLOCK) != 0) ||
            !sameObject(kept[i]->object, indexObjectOf(table)))
            return false;
        for (uint32_t k = 0; k < def.keyCount; ++k) {
            const SQLI_KEY_PART& part = block.parts[k];
            const SQLD_IDEF_KEY& key = def.keys[k];
            if (key.column != part.column || key.column >= table.columnCount) return false;
            const SQLD_COLUMN& c = table.columns[key.column];
            if (part.order != ((key.flags & SQLD_IDEF_KEY_DESCENDING) ? 1 : 0) || part.type != c.type ||
                part.length != c.length ||
                part.flags != uint16_t((c.flags & SQLD_COLUMN_NULLABLE) ? SQLS_FIELD_NULLABLE : 0))
                return false;
        }
    }
    return true;
}

// The table's index blocks: kept ones that still fit, else loaded now and
// kept. The caller holds its own reference, so a later call for another
// table that reuses the entry never pulls blocks from under it.
int rowIndexes(SQLD_TCB& table, std::shared_ptr<std::vector<std::unique_ptr<TableIndex>>>& out) {
    const uint64_t generation = blockGeneration().load(std::memory_order_acquire);
    for (KeptBlocks& kept : t_kept)
        if (kept.table == &table && kept.generation == generation && stillFits(table, *kept.indexes)) {
            out = kept.indexes;
            return 0;
        }
    auto loaded = std::make_shared<std::vector<std::unique_ptr<TableIndex>>>();
    if (int rc = indexesOf(table, *loaded)) return rc;
    KeptBlocks* slot = nullptr;
    for (KeptBlocks& kept : t_kept)
        if (kept.table == &table) slot = &kept;
    if (!slot) slot = &t_kept[t_nextKept++ % kKeptTables];
    *slot = KeptBlocks{&table, generation, loaded};
    out = std::move(loaded);
    return 0;
}

}  // namespace

int blockOf(SQLD_TCB& table, const SQLD_IDEF& def, SQLB_OBJECT_DESC& object, SQLI_IXCB& block, bool root) {
    if (!table.state || def.keyCount == 0 || def.keyCount > SQLI_MAX_KEY_PARTS) return SQLS_REQUEST_NOT_VALID;
    object = indexObjectOf(table);
    object.kind = SQLB_OBJ_INDEX;
    block = SQLI_IXCB{};
    block.object = &object;
    block.globals = table.state->globals;
    block.table = &table;
    block.indexId = def.indexId;
    block.flags = uint16_t(((def.flags & SQLD_IDEF_UNIQUE) ? SQLI_IXCB_UNIQUE : 0) |
                           ((def.flags & SQLD_IDEF_BLOCK) ? SQLI_IXCB_BLOCK : 0));
    block.keyColumnCount = def.keyCount;
    for (uint32_t i = 0; i < def.keyCount; ++i) {
        const SQLD_IDEF_KEY& k = def.keys[i];
        if (k.column >= table.columnCount) return SQLS_REQUEST_NOT_VALID;
        const SQLD_COLUMN& c = table.columns[k.column];
        block.parts[i] = {k.column, uint16_t((k.flags & SQLD_IDEF_KEY_DESCENDING) ? 1 : 0), c.type, c.length,
                          uint16_t((c.flags & SQLD_COLUMN_NULLABLE) ? SQLS_FIELD_NULLABLE : 0), 0, 0, {}};
        if (!isInclude(k)) block.partCount = uint16_t(i + 1);
    }
    if (int rc = kvtIndexInitCB(&block)) return rc;
    if (!root) return 0;
    if (int rc = kvtIndexFindRoot(block.globals, &object, block.indexId, &block.rootPage)) return rc;
    return sqliLoadIDXCBFromRootPage(&block);
}

namespace {

// A fresh index object for the table's first index.
int ensureObject(SQLB_OBJECT_DESC& object, SQLB_GLOBALS* globals) {
    uint32_t pages = 0;
    if (sqlbGetObjSize(globals, &object, 512, &pages) == 0 && pages > 0) return 0;
    const int rc = sqlbCreateObject(&object, 0, globals);
    if (rc != 0 && rc != SQLO_FILE_EXISTED) return rc;
    return kvtIndexFormatObject(globals, &object, nullptr);
}

// Every row's key and row id into a sort of the key columns and the row id.
int sortRows(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLI_IXCB& block, SQLS_SORT** out) {
    std::vector<SQLS_FIELD> fields;
    std::vector<uint8_t> keyDef(8 + 12 * (size_t(block.partCount) + 1));
    auto* def = reinterpret_cast<SQLS_KEY_DEF*>(keyDef.data());
    for (uint32_t i = 0; i < block.keyColumnCount; ++i) {
        const SQLI_KEY_PART& p = block.parts[i];
        fields.push_back({p.type, p.length, p.flags});
        if (i < block.partCount) def->parts[i] = {uint16_t(i), p.order, p.codepage, p.type, p.length, p.flags};
    }
    fields.push_back({SQLV_TYPE_INTEGER, 4, 0});
    def->flags = (block.flags & SQLI_IXCB_UNIQUE) ? 2 : 19;
    def->keyColumnCount = def->partCount = block.partCount;
    SQLS_SORT* sort = nullptr;
    if (int rc = sqlscrea(agent, uint32_t(fields.size()), fields.data(), def, &sort, nullptr, 255, nullptr, 0, 0, 0,
                          0x10000, 4096, 0, block.nls))
        return rc;
    *out = sort;
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, &table, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return rc;
    std::vector<sqlz_value> row;
    std::vector<SQLD_VALUE> values(fields.size());
    std::vector<SQLD_VALUE*> pointers(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) pointers[i] = &values[i];
    // A block index takes each {key, block} once.
    const KeyCodec codec(block);
    std::set<std::pair<uint32_t, std::vector<uint8_t>>> given;
    SQLD_ROW r;
    int rc;
    while ((rc = sqldRowFetch(scan, &r)) == 0) {
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        if ((rc = keyOf(table, block, r.record, r.length, row, key))) break;
        uint32_t rid = entryRid(table, block, r.rid);
        if (isBlock(block)) {
            std::vector<uint8_t> bytes;
            if ((rc = codec.encode(key, bytes))) break;
            if (!given.emplace(rid, std::move(bytes)).second) continue;
        }
        for (uint32_t i = 0; i < block.keyColumnCount; ++i) values[i].value = key[i];
        values[block.keyColumnCount].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &rid};
        if ((rc = sqlsinsr(agent, sort, nullptr, nullptr, pointers.data()))) break;
    }
    sqldmclo(scan);
    return rc == SQLD_NO_MORE_ROWS ? 0 : rc;
}

}  // namespace

int buildIndex(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLD_IDEF& def, int32_t pctFree, int32_t minPctUsed) {
    TableIndex ti;
    if (int rc = blockOf(table, def, ti.object, ti.block, false)) return rc;
    ti.block.table = nullptr;  // a refused build takes its pages back itself
    if (int rc = ensureObject(ti.object, ti.block.globals)) return rc;
    ti.block.pctFree = pctFree < 0 ? 10 : pctFree;
    ti.block.minPctUsed = minPctUsed;
    if (int rc = kvtIndexCreate(agent, &ti.block)) return rc;
    SQLS_SORT* sort = nullptr;
    SQLD_CCB* cursor = nullptr;
    SQLI_CRIDX_CB* cri = nullptr;
    int rc = sortRows(agent, table, ti.block, &sort);
    if (rc == 0) rc = sqlsopen(agent, 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr);
    if (rc == 0) rc = sqliSetupCridxCB(agent, ti.object.pageSize, 0, &cri);
    if (rc == 0) rc = kvtIndexSetBuildSource(cri, sort, cursor, ti.block.keyColumnCount);
    if (rc == 0) {
        SQLI_CRIDX_REQUEST request{};
        request.pctFree = ti.block.pctFree;
        request.level2PctFree = -1;
        rc = sqlicri(agent, &ti.block, cri, &request);
    }
    if (rc == 0) rc = sqliLoadFinishUp(agent, ti.block.globals, &ti.object, cri);
    kvtIndexFreeCridxCB(cri);
    if (cursor) sqlsclos(agent, &cursor, sort);
    if (sort) sqlsdrop(agent, sort);
    if (rc != 0) {
        // Nothing of a refused build stays; the object is whole again.
        kvtIndexDrop(agent, &ti.block);
        kvtIndexSetInvalid(ti.block.globals, &ti.object, 0);
        sqlbFlushObject(&ti.object, 0, ti.block.globals);
    }
    return rc;
}

uint16_t unusedIndexId(SQLD_TCB& table, uint16_t from) {
    if (!table.state) return from;
    SQLB_OBJECT_DESC object = indexObjectOf(table);
    object.kind = SQLB_OBJ_INDEX;
    uint16_t id = from;
    uint32_t root = 0;
    // A table without an index object yet answers other than 0: every id is free.
    while (id < UINT16_MAX && kvtIndexFindRoot(table.state->globals, &object, id, &root) == 0) ++id;
    return id;
}

int dropIndex(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLD_IDEF& def) {
    TableIndex ti;
    if (int rc = blockOf(table, def, ti.object, ti.block, true)) return rc;
    if (int rc = kvtIndexDrop(agent, &ti.block)) return rc;
    return sqlbFlushObject(&ti.object, 0, ti.block.globals);
}

}  // namespace kvt::index

using namespace kvt::index;

extern "C" KVT_EXPORT void kvtIndexForgetBlocks(void) { blockGeneration().fetch_add(1, std::memory_order_acq_rel); }

extern "C" KVT_EXPORT int kvtIndexRowCheck(struct sqle_agent_privatecb*, SQLD_TCB* table, const uint8_t* record,
                                           uint32_t length, uint32_t rid) {
    if (!table || !table->indexCount) return 0;
    std::shared_ptr<std::vector<std::unique_ptr<TableIndex>>> indexes;
    if (int rc = rowIndexes(*table, indexes)) return rc;
    std::vector<sqlz_value> row;
    for (auto& ti : *indexes) {
        if (!(ti->block.flags & SQLI_IXCB_UNIQUE)) continue;
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        if (int rc = keyOf(*table, ti->block, record, length, row, key)) return rc;
        Access access;
        if (int rc = accessOf(ti->block.globals, ti->block.object, access)) return rc;
        std::shared_lock<std::shared_mutex> latch(latchOf(access));
        Tree tree(access, ti->block);
        bool other = false;
        if (int rc = tree.hasOther(key, rid, &other)) return rc;
        if (other) return SQLI_DUPLICATE_KEY;
    }
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexRowChange(struct sqle_agent_privatecb* agent, SQLD_TCB* table,
                                            const uint8_t* oldRecord, uint32_t oldLength, uint32_t oldRid,
                                            const uint8_t* newRecord, uint32_t newLength, uint32_t newRid) {
    if (!table || !table->indexCount) return 0;
    std::shared_ptr<std::vector<std::unique_ptr<TableIndex>>> indexes;
    if (int rc = rowIndexes(*table, indexes)) return rc;
    thread_local std::vector<sqlz_value> oldRow, newRow;  // the rows' values, kept for the thread's next call
    // An index that refuses a new row: the keys the indexes before it took
    // go again, so a refused insert leaves every index as it was.
    // A key that cannot be taken back is the answer instead: the indexes
    // are not as they were.
    // A row's entry out of one index; a block index's entry stays while
    // another row of the block gives the same key.
    auto removeEntry = [&](TableIndex& ti, const sqlz_value* key, uint32_t rid) {
        if (isBlock(ti.block)) {
            const KeyCodec codec(ti.block);
            std::vector<uint8_t> encoded;
            bool holds = false;
            if (int rc = codec.encode(key, encoded)) return rc;
            if (int rc = blockHoldsKey(agent, *table, ti.block, codec, encoded, rid, &holds)) return rc;
            if (holds) return 0;
        }
        return sqlidelk(agent, &ti.block, key, entryRid(*table, ti.block, rid), 0);
    };
    auto refuse = [&](size_t refusing, int rc) {
        int failed = 0;
        for (size_t i = 0; i < refusing; ++i) {
            TableIndex& done = *(*indexes)[i];
            sqlz_value key[SQLI_MAX_KEY_PARTS];
            int back = keyOf(*table, done.block, newRecord, newLength, newRow, key);
            if (back == 0) back = removeEntry(done, key, newRid);
            if (back && !failed) failed = back;
        }
        return failed ? failed : rc;
    };
    for (size_t i = 0; i < indexes->size(); ++i) {
        auto& ti = (*indexes)[i];
        sqlz_value oldKey[SQLI_MAX_KEY_PARTS], newKey[SQLI_MAX_KEY_PARTS];
        if (oldRecord)
            if (int rc = keyOf(*table, ti->block, oldRecord, oldLength, oldRow, oldKey)) return rc;
        if (newRecord)
            if (int rc = keyOf(*table, ti->block, newRecord, newLength, newRow, newKey)) return rc;
        if (oldRecord && newRecord && oldRid == newRid) {
            const KeyCodec codec(ti->block);
            std::vector<uint8_t> a, b;
            if (codec.encode(oldKey, a) == 0 && codec.encode(newKey, b) == 0 && a == b) continue;  // the key stays
        }
        if (oldRecord) {
            const int rc = removeEntry(*ti, oldKey, oldRid);
            if (rc != 0 && rc != SQLI_KEY_NOT_FOUND) return rc;
        }
        if (newRecord)
            if (int rc = sqliaddk(agent, &ti->block, newKey, entryRid(*table, ti->block, newRid), 0))
                return oldRecord ? rc : refuse(i, rc);
    }
    return 0;
}

namespace {

void line(KVT_INDEX_REPORT report, void* context, const std::string& text, int& faults) {
    ++faults;
    if (report) report(context, text.c_str());
}

// One index against the rows: every row's entry there with its key.
int checkAgainstRows(sqle_agent_privatecb* agent, SQLD_TCB& table, TableIndex& ti, KVT_INDEX_REPORT report,
                     void* context, int& faults) {
    const KeyCodec codec(ti.block);
    const std::string name = "index " + std::to_string(ti.block.indexId);
    std::map<uint32_t, std::vector<uint8_t>> expected;
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, &table, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return rc;
    std::vector<sqlz_value> row;
    SQLD_ROW r;
    int rc;
    while ((rc = sqldRowFetch(scan, &r)) == 0) {
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        if ((rc = keyOf(table, ti.block, r.record, r.length, row, key))) break;
        if ((rc = codec.encode(key, expected[r.rid]))) break;
    }
    sqldmclo(scan);
    if (rc != SQLD_NO_MORE_ROWS) return rc;
    KVT_INDEX_SCAN* entries = nullptr;
    if ((rc = kvtIndexScanOpen(agent, &ti.block, nullptr, 1, nullptr, 1, &entries))) return rc;
    sqlz_value key[SQLI_MAX_KEY_PARTS];
    uint32_t rid = 0;
    std::map<uint32_t, bool> seen;
    while ((rc = kvtIndexScanNext(entries, key, &rid)) == 0) {
        std::vector<uint8_t> bytes;
        codec.encode(key, bytes);
        auto it = expected.find(rid);
        if (seen[rid]) line(report, context, name + ": row " + std::to_string(rid) + " has two entries", faults);
        seen[rid] = true;
        if (it == expected.end())
            line(report, context, name + ": an entry names row " + std::to_string(rid) + ", which is not there", faults);
        else if (it->second != bytes)
            line(report, context, name + ": the entry of row " + std::to_string(rid) + " holds another key than the row", faults);
    }
    kvtIndexScanClose(entries);
    if (rc != SQLD_NO_MORE_ROWS) {
        line(report, context, name + ": the scan stopped (" + std::to_string(rc) + ")", faults);
        return 0;
    }
    for (const auto& [rowId, bytes] : expected)
        if (!seen.count(rowId)) line(report, context, name + ": row " + std::to_string(rowId) + " has no entry", faults);
    return 0;
}

// A block index against the rows: an entry for each {key, block} that a
// row of the block gives, and no other.
int checkBlocksAgainstRows(sqle_agent_privatecb* agent, SQLD_TCB& table, TableIndex& ti, KVT_INDEX_REPORT report,
                           void* context, int& faults) {
    const KeyCodec codec(ti.block);
    const std::string name = "block index " + std::to_string(ti.block.indexId);
    std::set<std::pair<uint32_t, std::vector<uint8_t>>> expected;
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, &table, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return rc;
    std::vector<sqlz_value> row;
    SQLD_ROW r;
    int rc;
    while ((rc = sqldRowFetch(scan, &r)) == 0) {
        sqlz_value key[SQLI_MAX_KEY_PARTS];
        std::vector<uint8_t> bytes;
        if ((rc = keyOf(table, ti.block, r.record, r.length, row, key)) || (rc = codec.encode(key, bytes))) break;
        expected.emplace(blockRidOf(table, r.rid), std::move(bytes));
    }
    sqldmclo(scan);
    if (rc != SQLD_NO_MORE_ROWS) return rc;
    KVT_INDEX_SCAN* entries = nullptr;
    if ((rc = kvtIndexScanOpen(agent, &ti.block, nullptr, 1, nullptr, 1, &entries))) return rc;
    sqlz_value key[SQLI_MAX_KEY_PARTS];
    uint32_t rid = 0;
    std::set<std::pair<uint32_t, std::vector<uint8_t>>> seen;
    const uint32_t pages = table.extentSize ? table.extentSize : 1;
    while ((rc = kvtIndexScanNext(entries, key, &rid)) == 0) {
        std::vector<uint8_t> bytes;
        codec.encode(key, bytes);
        const std::string block = std::to_string((rid >> 8) / pages);
        if ((rid & 0xFF) || (rid >> 8) % pages)
            line(report, context, name + ": an entry names row " + std::to_string(rid) + ", not a block's first", faults);
        else if (!seen.emplace(rid, bytes).second)
            line(report, context, name + ": block " + block + " has two entries of one key", faults);
        else if (!expected.count({rid, bytes}))
            line(report, context, name + ": an entry names block " + block + ", where no row has its key", faults);
    }
    kvtIndexScanClose(entries);
    if (rc != SQLD_NO_MORE_ROWS) {
        line(report, context, name + ": the scan stopped (" + std::to_string(rc) + ")", faults);
        return 0;
    }
    for (const auto& e : expected)
        if (!seen.count(e))
            line(report, context, name + ": block " + std::to_string((e.first >> 8) / pages) + " has rows of a key with no entry",
                 faults);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int kvtIndexCheckTable(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint16_t indexId,
                                             KVT_INDEX_REPORT report, void* context) {
    if (!table || !table->state) return SQLS_REQUEST_NOT_VALID;
    int faults = 0;
    bool found = indexId == 0;
    for (uint32_t i = 0; i < table->indexCount; ++i) {
        if (indexId && table->indexDefs[i].indexId != indexId) continue;
        found = true;
        TableIndex ti;
        if (int rc = blockOf(*table, table->indexDefs[i], ti.object, ti.block, true)) {
            line(report, context, "index " + std::to_string(table->indexDefs[i].indexId) + ": cannot be read (" +
                                      std::to_string(rc) + ")", faults);
            continue;
        }
        faults += kvtIndexCheck(&ti.block, report, context, nullptr);
        if (int rc = isBlock(ti.block) ? checkBlocksAgainstRows(agent, *table, ti, report, context, faults)
                                       : checkAgainstRows(agent, *table, ti, report, context, faults))
            return rc;
    }
    return found ? faults : SQLI_INDEX_NOT_FOUND;
}
