// Index statistics: the entries counted in the index's order, distinct
// first parts and keys found by comparing each key with the one before,
// the rows' clustering from the pages of consecutive row ids; then the
// tree's levels and leaf pages from a walk down its left edge and along the
// leaves' chain.
#include <memory>
#include <new>
#include <shared_mutex>

#include "btree.h"
#include "kvtexport.h"

using namespace kvt::index;

struct SQLI_STATS_STATE {
    explicit SQLI_STATS_STATE(const SQLI_IXCB& index) : codec(index) {}
    KeyCodec codec;
    std::vector<uint8_t> previous;  // the key before, encoded
    uint32_t previousPage = 0;
};

namespace {

uint32_t pageOfRid(uint32_t rid) { return rid >> SQLD_RID_SLOT_BITS; }

// The levels of the tree and the pages of its leaf level.
int treeShape(const Access& access, uint32_t root, uint32_t* levels, uint32_t* leaves) {
    uint32_t pages = 0;
    if (int rc = highWater(access, &pages)) return rc;
    uint32_t page = root;
    for (uint32_t depth = 0;; ++depth) {
        IndexPage p(access, page, false, IndexPage::Check::Node, pages);
        if (p.rc()) return p.rc();
        if (node::isLeaf(p.bytes())) {
            *levels = depth + 1;
            break;
        }
        if (depth > SQLI_MAX_LEVELS) return badPage(access, page, "the tree is deeper than any index");
        page = node::field32(p.bytes(), node::kFirstChild);
    }
    // Along the chain; a chain longer than the object has pages is a loop.
    uint32_t count = 0;
    while (page) {
        if (++count > pages) return badPage(access, page, "the leaves' chain does not end");
        IndexPage p(access, page, false, IndexPage::Check::Node, pages);
        if (p.rc()) return p.rc();
        page = node::field32(p.bytes(), node::kRight);
    }
    *leaves = count;
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqliInitStatsStruct(const SQLI_IXCB* index, SQLI_STATS* stats) {
    if (!index || !stats) return SQLS_REQUEST_NOT_VALID;
    *stats = SQLI_STATS{};
    stats->indexId = index->indexId;
    stats->partCount = index->partCount;
    stats->clusterRatio = -1;
    stats->state = new (std::nothrow) SQLI_STATS_STATE(*index);
    return stats->state ? 0 : SQLO_NO_MEMORY;
}

extern "C" KVT_EXPORT int sqliProcessColStats(SQLI_STATS* stats, const sqlz_value* key, uint32_t rid) {
    if (!stats || !stats->state || !key) return SQLS_REQUEST_NOT_VALID;
    SQLI_STATS_STATE& s = *stats->state;
    std::vector<uint8_t> bytes;
    if (int rc = s.codec.encode(key, bytes)) return rc;
    if (stats->keys == 0) {
        stats->firstKeyCard = stats->fullKeyCard = 1;
    } else {
        sqlz_value previous[SQLI_MAX_KEY_PARTS];
        if (!s.codec.decode(s.previous.data(), uint32_t(s.previous.size()), previous)) return SQLS_REQUEST_NOT_VALID;
        const int full = s.codec.compareKeys(key, previous);
        if (full < 0) return SQLS_REQUEST_NOT_VALID;  // not in the index's order
        if (full > 0) {
            ++stats->fullKeyCard;
            if (s.codec.compareKeys(key, previous, 1) != 0) ++stats->firstKeyCard;
        }
        const uint32_t page = pageOfRid(rid);
        if (page == s.previousPage || page == s.previousPage + 1) ++stats->clusteredSteps;
    }
    s.previous = std::move(bytes);
    s.previousPage = pageOfRid(rid);
    ++stats->keys;
    return 0;
}

extern "C" KVT_EXPORT int sqliPostProcessStats(struct sqle_agent_privatecb*, SQLI_IXCB* index, SQLI_STATS* stats) {
    if (!index || !stats) return SQLS_REQUEST_NOT_VALID;
    std::unique_ptr<SQLI_STATS_STATE> state(stats->state);
    stats->state = nullptr;
    if (stats->keys > 1) stats->clusterRatio = int32_t(stats->clusteredSteps * 100 / (stats->keys - 1));
    Access access;
    if (int rc = accessOf(index->globals, index->object, access)) return rc;
    std::shared_lock<std::shared_mutex> latch(latchOf(access));
    return treeShape(access, index->rootPage, &stats->levels, &stats->leafPages);
}

extern "C" KVT_EXPORT int kvtIndexCollectStats(struct sqle_agent_privatecb* agent, SQLI_IXCB* index,
                                               SQLI_STATS* stats) {
    if (int rc = sqliInitStatsStruct(index, stats)) return rc;
    KVT_INDEX_SCAN* scan = nullptr;
    int rc = kvtIndexScanOpen(agent, index, nullptr, 0, nullptr, 0, &scan);
    sqlz_value key[SQLI_MAX_KEY_PARTS];
    uint32_t rid = 0;
    while (rc == 0 && (rc = kvtIndexScanNext(scan, key, &rid)) == 0) rc = sqliProcessColStats(stats, key, rid);
    if (scan) kvtIndexScanClose(scan);
    if (rc != SQLD_NO_MORE_ROWS) {
        delete stats->state;
        stats->state = nullptr;
        return rc ? rc : SQLS_REQUEST_NOT_VALID;
    }
    return sqliPostProcessStats(agent, index, stats);
}
