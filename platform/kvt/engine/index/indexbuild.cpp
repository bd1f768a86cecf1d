// Bottom-up index builds: sorted keys into full leaves, each interior level
// from the first keys of the level below, the top level into the root.
// Pages are written as they fill, through the page cache, or in the load's
// mode in runs through the load's send hook.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "btree.h"
#include "enginesort.h"
#include "kvtexport.h"
#include "sortrecord.h"

using namespace kvt::index;

struct SQLI_CRIDX_CB {
    uint32_t pageSize = 0;
    bool shadow = false;
    SQLS_SORT* sort = nullptr;
    SQLD_CCB* cursor = nullptr;
    uint32_t ridColumn = 0;
    bool ridMsbFirst = false;  // the row id's bytes most significant first (a sort that orders by them)
    void (*duplicate)(void*, uint32_t) = nullptr;
    void* context = nullptr;
    void* commonArea = nullptr;
    std::vector<uint8_t> run;  // the pages of the load's run being filled
    uint32_t runCount = 0;
    uint32_t pages = 0;
    uint64_t keys = 0;
};

namespace {

struct Hooks {
    std::atomic<SQLI_SEND_BUFFER> send{nullptr};
    std::atomic<SQLI_DIRECT_READ_IX_PG> read{nullptr};
    std::atomic<SQLI_INTERRUPTED> interrupted{nullptr};
};
Hooks& hooks() {
    static Hooks h;
    return h;
}

// One level's page being filled.
struct Level {
    std::vector<uint8_t> page;
    uint32_t number = 0;  // 0 until the page needs one (a top page goes to the root instead)
    uint32_t finished = 0;
    std::vector<uint8_t> first;  // the page's first entry (key and row id)
};

class Builder {
public:
    Builder(const Access& access, SQLI_IXCB& index, SQLI_CRIDX_CB& block, const SQLI_CRIDX_REQUEST& request,
            sqle_agent_privatecb* agent)
        : access_(access), index_(index), block_(block), codec_(index), agent_(agent),
          loadMode_((request.flags & SQLI_CRI_LOAD) && hooks().send.load()) {
        const uint32_t room = access.pageSize - node::slotsStart();
        const int32_t interiorFree = request.level2PctFree >= 0 ? request.level2PctFree : request.pctFree;
        leafLimit_ = uint32_t(uint64_t(room) * uint32_t(100 - std::clamp(request.pctFree, 0, 99)) / 100);
        interiorLimit_ = uint32_t(uint64_t(room) * uint32_t(100 - std::clamp(interiorFree, 0, 99)) / 100);
    }

    int run();

private:
    int add(size_t level, const uint8_t* entry, uint32_t size, uint32_t child);
    int finish(size_t level, uint32_t nextNumber);
    int write(uint32_t number, const uint8_t* page);
    int flushRun();
    int putRoot(const Level& top, size_t level);
    void startPage(size_t level, uint32_t left);

    const Access& access_;
    SQLI_IXCB& index_;
    SQLI_CRIDX_CB& block_;
    KeyCodec codec_;
    sqle_agent_privatecb* agent_;
    bool loadMode_;
    uint32_t leafLimit_, interiorLimit_;
    std::vector<Level> levels_;
    uint32_t pages_ = 0;
};

void Builder::startPage(size_t level, uint32_t left) {
    if (levels_.size() <= level) levels_.resize(level + 1);
    Level& l = levels_[level];
    l.page.assign(access_.pageSize, 0);
    node::format(l.page.data(), access_.pageSize, level ? SQLI_PAGE_INTERIOR : SQLI_PAGE_LEAF, uint16_t(level),
                 index_.indexId, 0);
    node::set32(l.page.data(), node::kLeft, level ? 0 : left);
    l.number = 0;
    l.first.clear();
}

// Adds an entry to the level's page (on an interior level an empty page
// takes the child as its first child and keeps the entry only as its first
// key); a full page is finished and a new one started.
int Builder::add(size_t level, const uint8_t* entry, uint32_t size, uint32_t child) {
    if (levels_.size() <= level || levels_[level].page.empty()) startPage(level, 0);
    Level* l = &levels_[level];
    const bool interior = level > 0;
    if (interior && l->first.empty()) {
        node::set32(l->page.data(), node::kFirstChild, child);
        l->first.assign(entry, entry + size);
        return 0;
    }
    // A leaf takes the entry as it is; an interior page adds the child.
    const uint8_t* bytes = entry;
    uint32_t length = size;
    uint8_t separator[32768 / 4];  // longer than the longest entry of the largest page
    if (interior) {
        std::memcpy(separator, entry, size);
        put32(separator + size, child);
        bytes = separator;
        length = size + 4;
    }
    const uint32_t limit = interior ? interiorLimit_ : leafLimit_;
    const uint32_t n = node::count(l->page.data());
    // Pages filled in order are packed: their slots and their entries' bytes.
    const uint32_t used = 2 * n + (access_.pageSize - node::field16(l->page.data(), node::kDataStart));
    if (n > 0 && used + 2 + length > limit) {
        uint32_t next = 0;
        if (int rc = allocatePage(access_, &next)) return rc;
        if (int rc = finish(level, next)) return rc;  // gives the page its number, the level above an entry
        const uint32_t previous = levels_[level].number;
        startPage(level, previous);
        l = &levels_[level];
        l->number = next;
        if (interior) {
            node::set32(l->page.data(), node::kFirstChild, child);
            l->first.assign(entry, entry + size);
            return 0;
        }
    }
    if (node::count(l->page.data()) == 0 && !interior) l->first.assign(entry, entry + size);
    if (!node::insert(l->page.data(), node::count(l->page.data()), bytes, length)) return SQLI_KEY_TOO_LONG;
    return 0;
}

// Writes the level's page (its right sibling `nextNumber`, 0 none) and
// hands its first key with its number to the level above.
int Builder::finish(size_t level, uint32_t nextNumber) {
    Level& l = levels_[level];
    if (l.number == 0)
        if (int rc = allocatePage(access_, &l.number)) return rc;
    if (level == 0) node::set32(l.page.data(), node::kRight, nextNumber);  // the next leaf links back at its start
    if (int rc = write(l.number, l.page.data())) return rc;
    ++l.finished;
    const std::vector<uint8_t> first = l.first;
    const uint32_t number = l.number;
    const uint32_t size = node::entrySize(node::keyLength(first.data()), false);
    return add(level + 1, first.data(), size, number);
}

int Builder::flushRun() {
    if (block_.runCount == 0) return 0;
    const int rc = hooks().send.load()(block_.commonArea, block_.run.data(), block_.runCount);
    block_.runCount = 0;
    return rc;
}

// A finished page: through the cache, or into the load's run.
int Builder::write(uint32_t number, const uint8_t* page) {
    ++block_.pages;
    if (!loadMode_) {
        IndexPage p(access_, number, true, IndexPage::Check::None);
        if (p.rc()) return p.rc();
        std::memcpy(p.bytes() + kBody, page + kBody, access_.pageSize - kBody);
        return p.changed();
    }
    block_.run.resize(size_t(SQLI_BUILD_RUN_PAGES) * access_.pageSize);
    uint8_t* out = block_.run.data() + size_t(block_.runCount) * access_.pageSize;
    uint32_t poolPage = number;
    if (access_.object.poolType == SQLB_POOL_DMS)
        if (int rc = sqlbLoadGetExtent(access_.globals, &access_.object, number, &poolPage, nullptr)) return rc;
    if (int rc = sqlbpini(reinterpret_cast<SQLB_PAGE*>(out), &access_.object, number, poolPage)) return rc;
    std::memcpy(out + kBody, page + kBody, access_.pageSize - kBody);
    SQLP_LSN lsn;
    if (int rc = kvtStorageNextLsn(access_.globals, &lsn)) return rc;
    std::memcpy(out + 10, lsn.bytes, 6);
    sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(out), access_.pageSize);
    return ++block_.runCount == SQLI_BUILD_RUN_PAGES ? flushRun() : 0;
}

// The top level's only page becomes the root's content; the root keeps
// its place, its flags and its vector.
int Builder::putRoot(const Level& top, size_t level) {
    std::vector<uint8_t> root(top.page.empty() ? std::vector<uint8_t>(access_.pageSize, 0) : top.page);
    if (top.page.empty()) node::format(root.data(), access_.pageSize, SQLI_PAGE_LEAF, 0, index_.indexId, 0);
    node::set16(root.data(), node::kFlags, SQLI_IPG_ROOT);
    node::set32(root.data(), node::kLeft, 0);
    node::set32(root.data(), node::kRight, 0);
    RootVector v{uint16_t(index_.minPctUsed), uint16_t(index_.pctFree), {}, uint32_t(level + 1)};
    std::memcpy(v.lsn, index_.rootLSN.bytes, 6);
    putRootVector(root.data(), v);
    if (int rc = write(index_.rootPage, root.data())) return rc;
    index_.levels = uint32_t(level + 1);
    if (int rc = flushRun()) return rc;
    if (!loadMode_ || !hooks().read.load()) return 0;
    // The root read back as the load wrote it.
    std::vector<uint8_t> back(access_.pageSize);
    if (int rc = hooks().read.load()(block_.commonArea, index_.rootPage, back.data())) return rc;
    return std::memcmp(back.data() + kBody, root.data() + kBody, access_.pageSize - kBody) == 0
               ? 0
               : badPage(access_, index_.rootPage, "the load wrote another root than was built");
}

int Builder::run() {
    kvt::sort::EngineSort* sort = kvt::sort::engineSortOf(block_.sort);
    if (!sort || !block_.cursor) return SQLS_REQUEST_NOT_VALID;
    const std::vector<SQLS_FIELD>& fields = sort->fields();
    if (fields.size() < size_t(index_.keyColumnCount) + 1 || block_.ridColumn >= fields.size() ||
        kvt::sort::valueBytes(fields[block_.ridColumn].type, fields[block_.ridColumn].length) < 4)
        return SQLS_REQUEST_NOT_VALID;
    std::vector<SQLS_FETCH_COLUMN> area(fields.size());
    std::vector<std::vector<uint8_t>> data(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        data[i].resize(size_t(std::max<int32_t>(kvt::sort::valueBytes(fields[i].type, fields[i].length), 1)));
        area[i] = {uint16_t(i), -1, {fields[i].type, fields[i].length, 0, 0, data[i].data()}};
    }
    std::vector<sqlz_value> key(index_.keyColumnCount), previous(index_.keyColumnCount);
    std::vector<uint8_t> keyBytes, previousBytes;
    // Entries of equal keys wait to go in by their row ids: the sort may
    // order them by another form of the row id than the tree does.
    // The group's entries lie in one buffer, which keeps its room from key to key.
    std::vector<uint8_t> group;
    std::vector<uint32_t> starts;
    auto flushGroup = [&]() -> int {
        if (starts.size() > 1)
            std::sort(starts.begin(), starts.end(),
                      [&](uint32_t a, uint32_t b) { return node::rid(group.data() + a) < node::rid(group.data() + b); });
        for (uint32_t at : starts) {
            const uint8_t* e = group.data() + at;
            if (int rc = add(0, e, node::entrySize(node::keyLength(e), false), 0)) return rc;
        }
        group.clear();
        starts.clear();
        return 0;
    };
    for (uint64_t n = 0;; ++n) {
        if (n % SQLI_INTERRUPT_KEYS == 0 && hooks().interrupted.load() && hooks().interrupted.load()(agent_))
            return SQLI_BUILD_INTERRUPTED;
        uint32_t count = 0;
        const int rc = sqlsfetc(agent_, block_.cursor, n ? 3 : 2, nullptr, area.data(), &count, block_.sort);
        if (rc == SQLD_NO_MORE_ROWS) break;
        if (rc) return rc;
        for (uint32_t i = 0; i < index_.keyColumnCount; ++i) key[i] = area[i].value;
        uint32_t rid;
        const auto* ridBytes = static_cast<const uint8_t*>(area[block_.ridColumn].value.data);
        if (block_.ridMsbFirst)
            rid = uint32_t(ridBytes[0]) << 24 | uint32_t(ridBytes[1]) << 16 | uint32_t(ridBytes[2]) << 8 | ridBytes[3];
        else
            std::memcpy(&rid, ridBytes, 4);
        if (int e = codec_.encode(key.data(), keyBytes)) return e;
        if (node::entrySize(uint32_t(keyBytes.size()), true) > longestEntry(access_.pageSize)) return SQLI_KEY_TOO_LONG;
        int order = 1;
        if (!starts.empty()) {
            codec_.decode(previousBytes.data(), uint32_t(previousBytes.size()), previous.data());
            order = codec_.compareKeys(key.data(), previous.data());
            if (order < 0) return SQLS_REQUEST_NOT_VALID;  // the source is not in the index's order
        }
        if (order == 0 && (index_.flags & SQLI_IXCB_UNIQUE)) {
            if (!block_.duplicate) return SQLI_DUPLICATE_KEY;
            block_.duplicate(block_.context, rid);
            continue;
        }
        if (order > 0)
            if (int e = flushGroup()) return e;
        starts.push_back(uint32_t(group.size()));
        group.resize(group.size() + node::entrySize(uint32_t(keyBytes.size()), false));
        uint8_t* entry = group.data() + starts.back();
        put16(entry, uint32_t(keyBytes.size()));
        std::memcpy(entry + 2, keyBytes.data(), keyBytes.size());
        put32(entry + 2 + keyBytes.size(), rid);
        if (order > 0) previousBytes = keyBytes;
        ++block_.keys;
    }
    if (int e = flushGroup()) return e;
    // Each level that had more than one page finishes its last and goes up.
    for (size_t level = 0;; ++level) {
        if (level >= levels_.size()) return putRoot(Level{}, 0);
        if (levels_[level].finished == 0) return putRoot(levels_[level], level);
        if (int rc = finish(level, 0)) return rc;
    }
}

}  // namespace

extern "C" KVT_EXPORT void kvtIndexSetBuildHooks(SQLI_SEND_BUFFER sendBuffer, SQLI_DIRECT_READ_IX_PG directRead,
                                                 SQLI_INTERRUPTED interrupted) {
    hooks().send = sendBuffer;
    hooks().read = directRead;
    hooks().interrupted = interrupted;
}

extern "C" KVT_EXPORT int sqliSetupCridxCB(struct sqle_agent_privatecb*, uint32_t pageSize, uint32_t shadow,
                                           SQLI_CRIDX_CB** block) {
    if (!block || pageSize < 4096 || pageSize > 32768 || (pageSize & (pageSize - 1))) return SQLS_REQUEST_NOT_VALID;
    auto* b = new (std::nothrow) SQLI_CRIDX_CB;
    if (!b) return SQLO_NO_MEMORY;
    b->pageSize = pageSize;
    b->shadow = shadow != 0;
    *block = b;
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexSetBuildSource(SQLI_CRIDX_CB* block, SQLS_SORT* sort, SQLD_CCB* cursor,
                                                 uint32_t ridColumn) {
    if (!block || !sort || !cursor) return SQLS_REQUEST_NOT_VALID;
    block->sort = sort;
    block->cursor = cursor;
    block->ridColumn = ridColumn & ~uint32_t(SQLI_BUILD_RID_MSB_FIRST);
    block->ridMsbFirst = (ridColumn & uint32_t(SQLI_BUILD_RID_MSB_FIRST)) != 0;
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexSetBuildDuplicates(SQLI_CRIDX_CB* block, void (*duplicate)(void*, uint32_t),
                                                     void* context) {
    if (!block) return SQLS_REQUEST_NOT_VALID;
    block->duplicate = duplicate;
    block->context = context;
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexSetBuildCommonArea(SQLI_CRIDX_CB* block, void* commonArea) {
    if (!block) return SQLS_REQUEST_NOT_VALID;
    block->commonArea = commonArea;
    return 0;
}


extern "C" KVT_EXPORT int sqlicri(struct sqle_agent_privatecb* agent, SQLI_IXCB* index, SQLI_CRIDX_CB* block,
                                  const SQLI_CRIDX_REQUEST* request) {
    Access access;
    if (!index || !block || !request) return SQLS_REQUEST_NOT_VALID;
    if (int rc = accessOf(index->globals, index->object, access)) return rc;
    if (block->pageSize != access.pageSize) return SQLS_REQUEST_NOT_VALID;
    WriteLatch latch(access);
    {
        uint32_t pages = 0;
        if (int rc = highWater(access, &pages)) return rc;
        IndexPage root(access, index->rootPage, false, IndexPage::Check::Node, pages);
        if (root.rc()) return root.rc();
        if (!node::isLeaf(root.bytes()) || node::count(root.bytes()) != 0) return SQLS_REQUEST_NOT_VALID;  // not empty
    }
    if (int rc = setInvalid(access, true)) return rc;
    Builder builder(access, *index, *block, *request, agent);
    if ((request->flags & SQLI_CRI_LOAD) && hooks().send.load()) {
        // The load writes past the cache: the cache must hold no copy of its pages.
        if (int rc = sqlbFlushObject(&access.object, 0, access.globals)) return rc;
        if (int rc = sqlbPurgeObject(&access.object, 0, access.globals)) return rc;
    }
    return builder.run();
}

extern "C" KVT_EXPORT int sqliLoadFinishUp(struct sqle_agent_privatecb*, SQLB_GLOBALS* globals,
                                           SQLB_OBJECT_DESC* object, SQLI_CRIDX_CB*) {
    Access access;
    if (int rc = accessOf(globals, object, access)) return rc;
    WriteLatch latch(access);
    // Pages the load wrote past the cache are read afresh from here on.
    if (int rc = sqlbPurgeObject(&access.object, 0, globals)) return rc;
    if (int rc = setInvalid(access, false)) return rc;
    return sqlbFlushObject(&access.object, 0, globals);
}

extern "C" KVT_EXPORT int kvtIndexFreeCridxCB(SQLI_CRIDX_CB* block) {
    delete block;
    return 0;
}

extern "C" KVT_EXPORT int kvtIndexBuildStats(const SQLI_CRIDX_CB* block, uint32_t* pages, uint64_t* keys) {
    if (!block) return SQLS_REQUEST_NOT_VALID;
    if (pages) *pages = block->pages;
    if (keys) *keys = block->keys;
    return 0;
}
