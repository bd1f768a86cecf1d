// The C calls of the index manager (sqli.h): each takes the index object's
// latch for its length, and a change made for a table runs inside the
// table's change scope, so that its unit of work journals the pages.
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>

#include "btree.h"
#include "kvtexport.h"
#include "sortkeys.h"
#include "sortrecord.h"
#include "table.h"

using namespace kvt::index;

namespace {

// The change scope of the block's table, when it has an open one.
// The change scope of the index's table when an agent changes it.
class TableScope {
public:
    TableScope(sqle_agent_privatecb* agent, SQLI_IXCB* index) {
        if (agent && index->table && index->table->state) scope_.emplace(agent, *index->table);
    }
    int rc() const { return scope_ ? scope_->rc() : 0; }

private:
    std::optional<kvt::dm::ChangeScope> scope_;
};

int accessOfBlock(const SQLI_IXCB* index, Access& access) {
    if (!index || index->keyColumnCount == 0 || index->keyColumnCount > SQLI_MAX_KEY_PARTS ||
        index->partCount == 0 || index->partCount > index->keyColumnCount)
        return SQLS_REQUEST_NOT_VALID;
    return accessOf(index->globals, index->object, access);
}

}  // namespace

extern "C" KVT_EXPORT int kvtIndexInitCB(SQLI_IXCB* index) {
    if (!index || index->keyColumnCount == 0 || index->keyColumnCount > SQLI_MAX_KEY_PARTS ||
        index->partCount == 0 || index->partCount > index->keyColumnCount)
        return SQLS_REQUEST_NOT_VALID;
    const int32_t collation = kvt::sort::collationOf(index->nls);
    for (uint32_t i = 0; i < index->keyColumnCount; ++i) {
        SQLI_KEY_PART& p = index->parts[i];
        p.compareType = sqlvCompareTypeOf(p.type, (p.flags & SQLS_FIELD_NULLABLE) != 0, collation);
        if (p.compareType == SQLV_COMPARE_NONE || kvt::sort::valueBytes(p.type, p.length) < 0)
            return SQLS_REQUEST_NOT_VALID;
    }
    Access access;
    if (int rc = accessOf(index->globals, index->object, access)) return rc;
    const KeyCodec codec(*index);
    return node::entrySize(codec.longestKey(), true) > longestEntry(access.pageSize) ? SQLI_KEY_TOO_LONG : 0;
}

extern "C" KVT_EXPORT int kvtIndexFormatObject(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object,
                                               const SQLP_LSN* creationLSN) {
    Access access;
    if (int rc = accessOf(globals, object, access)) return rc;
    WriteLatch latch(access);
    return formatObject(access, creationLSN);
}

extern "C" KVT_EXPORT int sqliBldRootVector(SQLI_ROOT_VECTOR* vector, int32_t minPctUsed, int32_t pctFree,
                                            const SQLP_LSN* lsn) {
    if (!vector || minPctUsed < 0 || minPctUsed > 99 || pctFree < 0 || pctFree > 99) return SQLS_REQUEST_NOT_VALID;
    vector->minPctUsed = uint16_t(minPctUsed);
    vector->pctFree = uint16_t(pctFree);
    vector->lsn = lsn ? *lsn : SQLP_LSN{};
    return 0;
}

extern "C" KVT_EXPORT int sqliipg(SQLB_PAGE* page, uint32_t pageSize, uint32_t flags) {
    if (!page || pageSize < 4096) return SQLS_REQUEST_NOT_VALID;
    auto* b = reinterpret_cast<uint8_t*>(page);
    const bool leaf = flags & SQLI_IPG_LEAF;
    node::format(b, pageSize, leaf ? SQLI_PAGE_LEAF : SQLI_PAGE_INTERIOR, leaf ? 0 : 1, 0,
                 uint16_t(flags & (SQLI_IPG_LEAF | SQLI_IPG_ROOT | SQLI_IPG_EMPTY | 0x200)));
    return 0;
}

extern "C" KVT_EXPORT int sqliakn(struct sqle_agent_privatecb*, SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object,
                                  uint16_t indexId, uint32_t rootPage) {
    Access access;
    if (int rc = accessOf(globals, object, access)) return rc;
    WriteLatch latch(access);
    return metaInsert(access, indexId, rootPage);
}

extern "C" KVT_EXPORT int kvtIndexFindRoot(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, uint16_t indexId,
                                           uint32_t* rootPage) {
    Access access;
    if (!rootPage) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(globals, object, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    return metaFind(access, indexId, rootPage);
}

extern "C" KVT_EXPORT int kvtIndexCreate(struct sqle_agent_privatecb* agent, SQLI_IXCB* index) {
    Access access;
    if (int rc = accessOfBlock(index, access)) return rc;
    const TableScope scope(agent, index);
    if (scope.rc()) return scope.rc();
    WriteLatch latch(access);
    uint32_t existing = 0;
    const int found = metaFind(access, index->indexId, &existing);
    if (found == 0) return SQLI_DUPLICATE_KEY;
    if (found != SQLI_INDEX_NOT_FOUND) return found;
    uint32_t root = 0;
    if (int rc = allocatePage(access, &root)) return rc;
    {
        IndexPage p(access, root, true, IndexPage::Check::None);
        if (p.rc()) return p.rc();
        node::format(p.bytes(), access.pageSize, SQLI_PAGE_LEAF, 0, index->indexId, SQLI_IPG_ROOT);
        RootVector v{uint16_t(index->minPctUsed), uint16_t(index->pctFree), {}, 1};
        std::memcpy(v.lsn, index->rootLSN.bytes, 6);
        putRootVector(p.bytes(), v);
        if (int rc = p.changed()) return rc;
    }
    index->rootPage = root;
    index->levels = 1;
    return metaInsert(access, index->indexId, root);
}

extern "C" KVT_EXPORT int kvtIndexDrop(struct sqle_agent_privatecb* agent, SQLI_IXCB* index) {
    Access access;
    if (int rc = accessOfBlock(index, access)) return rc;
    const TableScope scope(agent, index);
    if (scope.rc()) return scope.rc();
    WriteLatch latch(access);
    Tree tree(access, *index);
    if (int rc = tree.freeAll()) return rc;
    return metaRemove(access, index->indexId);
}

extern "C" KVT_EXPORT int sqliLoadIDXCBFromRootPage(SQLI_IXCB* index) {
    Access access;
    if (int rc = accessOfBlock(index, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    uint32_t pages = 0;
    if (int rc = highWater(access, &pages)) return rc;
    IndexPage p(access, index->rootPage, false, IndexPage::Check::Node, pages);
    if (p.rc()) return p.rc();
    const uint8_t* b = p.bytes();
    if (!(node::field16(b, node::kFlags) & SQLI_IPG_ROOT) || node::field16(b, node::kIndexId) != index->indexId)
        return badPage(access, index->rootPage, "not the root of index " + std::to_string(index->indexId));
    const RootVector v = rootVectorOf(b);
    index->minPctUsed = v.minPct;
    index->pctFree = v.pctFree;
    index->levels = v.levels;
    std::memcpy(index->rootLSN.bytes, v.lsn, 6);
    return 0;
}

namespace {

// The last insert of this thread: its index, the leaf it went to with the
// LSN it left there, and the object's count of exclusive holds then. The
// next insert into the same index, with no other change of the object
// since (one hold more, no pages put back, no object formatted), tries
// that leaf first: keys that come in order (a load's sorted keys) mostly
// go there, without a descent from the root.
struct LastInsert {
    SQLB_GLOBALS* globals = nullptr;
    uint16_t poolId = 0, objectId = 0, indexId = 0;
    uint64_t holds = 0, restored = 0, generation = 0;
    Tree::Landing landing;
    bool valid = false;
    // Keys that do not come in order miss the leaf: after a miss the next
    // tries wait, twice as long after each further miss (at most 64
    // inserts), so that they cost a random order next to nothing.
    uint32_t wait = 0, backoff = 0;
    bool follows(const Access& a, const SQLI_IXCB& index, uint64_t nowHolds, uint64_t nowRestored,
                 uint64_t nowGeneration) const {
        return valid && globals == a.globals && poolId == a.object.poolId && objectId == a.object.objectId &&
               indexId == index.indexId && holds + 1 == nowHolds && restored == nowRestored &&
               generation == nowGeneration;
    }
};
thread_local LastInsert t_lastInsert;

}  // namespace

extern "C" KVT_EXPORT int sqliaddk(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, const sqlz_value* key,
                                   uint32_t rid, uint32_t) {
    Access access;
    if (!key) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOfBlock(index, access)) return rc;
    const TableScope scope(agent, index);
    if (scope.rc()) return scope.rc();
    WriteLatch latch(access);
    LastInsert& last = t_lastInsert;
    // Taken before the insert: a change that comes while it runs spoils the next one's shortcut.
    const uint64_t holds = latch.holds();
    const uint64_t restored = pagesRestored().load(std::memory_order_acquire);
    const uint64_t generation = blockGeneration().load(std::memory_order_acquire);
    Tree tree(access, *index);
    Tree::Landing landing;
    int rc = Tree::kNotThere;
    const bool follows = last.follows(access, *index, holds, restored, generation);
    if (follows && last.wait > 0) {
        --last.wait;
    } else if (follows) {
        rc = tree.insertBeside(key, rid, last.landing, &landing);
        if (rc == Tree::kNotThere) {
            last.backoff = last.backoff ? std::min<uint32_t>(2 * last.backoff, 64) : 1;
            last.wait = last.backoff;
        } else {
            last.backoff = 0;
        }
    }
    if (rc == Tree::kNotThere) rc = tree.insert(key, rid, &landing);
    if (rc == SQLI_DUPLICATE_KEY && follows) {
        last.holds = holds;  // refused: the tree is as the last insert left it
    } else if (rc != 0) {
        last.valid = false;
    } else {
        if (!follows) last.wait = last.backoff = 0;  // a new index's run starts trying at once
        last.valid = true;
        last.globals = access.globals;
        last.poolId = access.object.poolId;
        last.objectId = access.object.objectId;
        last.indexId = index->indexId;
        last.holds = holds;
        last.restored = restored;
        last.generation = generation;
        last.landing = landing;
    }
    // A block index holds each {key, block} once: every row of the block
    // adds it, and all after the first find it there.
    return rc == SQLI_DUPLICATE_KEY && (index->flags & SQLI_IXCB_BLOCK) && !(index->flags & SQLI_IXCB_UNIQUE) ? 0 : rc;
}

extern "C" KVT_EXPORT int sqlidelk(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, const sqlz_value* key,
                                   uint32_t rid, uint32_t) {
    Access access;
    if (!key) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOfBlock(index, access)) return rc;
    const TableScope scope(agent, index);
    if (scope.rc()) return scope.rc();
    WriteLatch latch(access);
    return Tree(access, *index).remove(key, rid);
}

// A scan: its bounds as key bytes, and where it stands.
struct KVT_INDEX_SCAN {
    SQLI_IXCB* index;
    Access access;
    std::vector<uint8_t> start, stop;  // encoded keys; empty vectors with the flags below
    bool hasStart, hasStop, startInclusive, stopInclusive;
    bool positioned = false, done = false;
    Position at;
    uint32_t pages = 0;         // the index's high-water mark as the last step knew it
    std::vector<uint8_t> last;  // the last entry given
    std::vector<uint8_t> current;
    // The entries after `at` in its leaf, read with it: given without a fix
    // while no change of the object and no put-back images came since.
    kvt::index::ObjectLatch* latch = nullptr;
    kvt::index::LeafRest rest;
    size_t restNext = 0;
    uint64_t restChanges = 0, restRestores = 0;
    bool restWithinStop = false;  // the rest's last entry is within the stop bound: so is every one
    std::optional<kvt::index::KeyCodec> codec, boundCodec;
    sqlz_value stopValues[SQLI_MAX_KEY_PARTS];  // the stop bound's, pointing into `stop`
};

namespace {

// A key's values again from its bytes (the bounds keep only bytes).
bool valuesOf(const KeyCodec& codec, const std::vector<uint8_t>& bytes, sqlz_value* values) {
    return codec.decode(bytes.data(), uint32_t(bytes.size()), values);
}

int scanStep(KVT_INDEX_SCAN* s, Tree& tree, const KeyCodec& boundCodec) {
    const KeyCodec& codec = tree.codec();
    sqlz_value bound[SQLI_MAX_KEY_PARTS];
    if (!s->positioned) {
        if (s->hasStart && !valuesOf(boundCodec, s->start, bound)) return SQLS_REQUEST_NOT_VALID;
        if (int rc = tree.position(s->hasStart ? bound : nullptr, s->startInclusive ? 0 : UINT32_MAX,
                                   !s->startInclusive, s->at))
            return rc;
        s->positioned = true;
    } else {
        // Go on after the last entry: in place while its leaf is unchanged,
        // else by finding the entry's place again.
        Position at = s->at;
        const int rc = tree.entryAfter(at, s->current);
        if (rc != Tree::kLeafChanged) {
            if (rc == 0) s->at = at;
            return rc;
        }
        if (!codec.decode(node::keyBytes(s->last.data()), node::keyLength(s->last.data()), bound))
            return SQLS_REQUEST_NOT_VALID;
        if (int rc2 = tree.position(bound, node::rid(s->last.data()), true, s->at)) return rc2;
    }
    return tree.entryAt(s->at, s->current);
}

}  // namespace

extern "C" KVT_EXPORT int kvtIndexScanOpen(struct sqle_agent_privatecb*, SQLI_IXCB* index, const sqlz_value* start,
                                           int startInclusive, const sqlz_value* stop, int stopInclusive,
                                           KVT_INDEX_SCAN** scan) {
    if (!scan) return SQLS_REQUEST_NOT_VALID;
    auto s = std::make_unique<KVT_INDEX_SCAN>();
    if (int rc = accessOfBlock(index, s->access)) return rc;
    s->index = index;
    // Bounds give only their ordering parts; the include columns are blank.
    // The block is copied under the object's latch: an insert that splits
    // the root writes its level count there.
    SQLI_IXCB bounds;
    {
        std::shared_lock<std::shared_mutex> latch(latchOf(s->access));
        bounds = *index;
    }
    bounds.keyColumnCount = index->partCount;
    const KeyCodec codec(bounds);
    if (start && (s->hasStart = true) && codec.encode(start, s->start)) return SQLS_REQUEST_NOT_VALID;
    if (stop && (s->hasStop = true) && codec.encode(stop, s->stop)) return SQLS_REQUEST_NOT_VALID;
    s->startInclusive = startInclusive != 0;
    s->stopInclusive = stopInclusive != 0;
    *scan = s.release();
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexScanNext(KVT_INDEX_SCAN* s, sqlz_value* key, uint32_t* rid) {
    if (!s || !rid) return SQLS_REQUEST_NOT_VALID;
    if (s->done) return SQLD_NO_MORE_ROWS;
    if (!s->latch) s->latch = &objectLatchOf(s->access);
    if (!s->codec) {
        // Made once: the bounds' codec has only the ordering parts.
        SQLI_IXCB bounds = *s->index;
        bounds.keyColumnCount = s->index->partCount;
        s->codec.emplace(*s->index);
        s->boundCodec.emplace(bounds);
        if (s->hasStop && !s->boundCodec->decode(s->stop.data(), uint32_t(s->stop.size()), s->stopValues))
            return SQLS_REQUEST_NOT_VALID;
    }
    // A change takes the latch and counts itself before it changes a page:
    // while the counts stand, the leaf is as the last step read it, and the
    // entries read ahead need no latch.
    const uint64_t changes = s->latch->changes.load(std::memory_order_acquire);
    const uint64_t restores = pagesRestored().load(std::memory_order_acquire);
    int rc = 0;
    bool withinStop = false;
    if (s->positioned && s->restNext < s->rest.ends.size() && changes == s->restChanges &&
        restores == s->restRestores) {
        // The leaf's next entry, in place.
        const uint32_t from = s->restNext ? s->rest.ends[s->restNext - 1] : 0;
        s->current.assign(s->rest.bytes.begin() + from, s->rest.bytes.begin() + s->rest.ends[s->restNext]);
        ++s->restNext;
        ++s->at.slot;
        withinStop = s->restWithinStop;
    } else {
        std::shared_lock<std::shared_mutex> latch(s->latch->mutex);
        Tree tree(s->access, *s->index);
        tree.knownPages(s->pages);
        // Counted again under the latch: no change runs while it is held.
        s->restNext = 0;
        s->restChanges = s->latch->changes.load(std::memory_order_acquire);
        s->restRestores = pagesRestored().load(std::memory_order_acquire);
        tree.keepRest(&s->rest);
        rc = scanStep(s, tree, *s->boundCodec);
        if (rc) s->rest.clear();
        s->pages = tree.pages();
        s->restWithinStop = false;
        if (rc == 0 && s->hasStop && !s->rest.ends.empty()) {
            const uint32_t from = s->rest.ends.size() > 1 ? s->rest.ends[s->rest.ends.size() - 2] : 0;
            bool bad = false;
            const int c = s->codec->compareEntryKey(s->stopValues, s->rest.bytes.data() + from, &bad);
            s->restWithinStop = !bad && (c > 0 || (c == 0 && s->stopInclusive));
        }
    }
    if (rc == SQLD_NO_MORE_ROWS) s->done = true;
    if (rc) return rc;
    const uint8_t* e = s->current.data();
    if (s->hasStop && !withinStop) {
        bool bad = false;
        const int c = s->codec->compareEntryKey(s->stopValues, e, &bad);
        if (c < 0 || (c == 0 && !s->stopInclusive)) {
            s->done = true;
            return SQLD_NO_MORE_ROWS;
        }
    }
    s->last.swap(s->current);
    *rid = node::rid(s->last.data());
    if (key && !s->codec->decode(node::keyBytes(s->last.data()), node::keyLength(s->last.data()), key))
        return badPage(s->access, s->at.leaf, "an entry holds no key of the index");
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexScanClose(KVT_INDEX_SCAN* scan) {
    delete scan;
    return 0;
}

extern "C" KVT_EXPORT int sqldmRestartIndexScan(KVT_INDEX_SCAN* scan) {
    if (!scan) return SQLS_REQUEST_NOT_VALID;
    scan->positioned = scan->done = false;
    scan->rest.clear();
    scan->restNext = 0;
    return 0;
}

extern "C" KVT_EXPORT void kvtIndexPagesRestored(void) {
    pagesRestored().fetch_add(1, std::memory_order_acq_rel);
    blockGeneration().fetch_add(1, std::memory_order_acq_rel);
}

extern "C" KVT_EXPORT int sqliGetObjectSize(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, uint32_t* pages) {
    Access access;
    if (!pages) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(globals, object, access)) return rc;
    return sqlbGetObjSize(globals, &access.object, access.pageSize, pages);
}

extern "C" KVT_EXPORT int kvtIndexSetInvalid(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, int invalid) {
    Access access;
    if (int rc = accessOf(globals, object, access)) return rc;
    WriteLatch latch(access);
    return setInvalid(access, invalid != 0);
}

extern "C" KVT_EXPORT int kvtIndexIsInvalid(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, int* invalid) {
    Access access;
    if (!invalid) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(globals, object, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    IndexPage p(access, SQLI_MAP_PAGE, false, IndexPage::Check::None);
    if (p.rc()) return p.rc();
    if (!map::isNewFormat(p.bytes())) return badPage(access, 0, "not a free-page map page");
    *invalid = (get32(p.bytes() + kBody + map::kIndexFlags) & SQLI_MAP_INVALID) != 0;
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexCheck(SQLI_IXCB* index, KVT_INDEX_REPORT report, void* context, uint64_t* entries) {
    Access access;
    if (int rc = accessOfBlock(index, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    std::vector<std::string> faults;
    Tree(access, *index).check(faults, entries);
    if (report)
        for (const std::string& f : faults) report(context, f.c_str());
    return int(faults.size());
}
