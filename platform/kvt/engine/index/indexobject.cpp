// Index object pages through the page cache, the free-page map and the
// meta-index.
#include "indexobject.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "dmdatabase.h"
#include "sqlt.h"

namespace kvt::index {

namespace {

constexpr uint32_t kComponent = 9;  // the index manager's diagnostic entries
constexpr uint32_t kReadPage = 1;

}  // namespace

void putLsn(uint8_t* at, const SQLP_LSN& lsn) {
    put32(at, uint32_t(lsn.bytes[2]) << 24 | uint32_t(lsn.bytes[3]) << 16 | uint32_t(lsn.bytes[4]) << 8 | lsn.bytes[5]);
    put16(at + 4, uint32_t(lsn.bytes[0]) << 8 | lsn.bytes[1]);
}

SQLP_LSN getLsn(const uint8_t* at) {
    const uint32_t low = get32(at), high = get16(at + 4);
    return SQLP_LSN{{uint8_t(high >> 8), uint8_t(high), uint8_t(low >> 24), uint8_t(low >> 16), uint8_t(low >> 8),
                     uint8_t(low)}};
}

int accessOf(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, Access& out) {
    if (!globals || !object) return SQLB_REQUEST_NOT_VALID;
    out.globals = globals;
    out.object = *object;
    if (out.object.pageSize == 0 || out.object.poolType == 0)
        if (int rc = sqlbSetupObjDesc(&out.object, globals)) return rc;
    out.pageSize = out.object.pageSize;
    return out.pageSize >= 4096 ? 0 : SQLB_REQUEST_NOT_VALID;
}

ObjectLatch& objectLatchOf(const Access& access) {
    using Key = std::tuple<const void*, uint16_t, uint16_t, uint8_t>;
    static std::mutex mutex;
    static auto* latches = new std::map<Key, std::unique_ptr<ObjectLatch>>;  // outlives every object
    std::lock_guard<std::mutex> g(mutex);
    auto& latch = (*latches)[Key{access.globals, access.object.poolId, access.object.objectId, access.object.kind}];
    if (!latch) latch = std::make_unique<ObjectLatch>();
    return *latch;
}

std::atomic<uint64_t>& pagesRestored() {
    static std::atomic<uint64_t> count{0};
    return count;
}

std::atomic<uint64_t>& blockGeneration() {
    static std::atomic<uint64_t> count{0};
    return count;
}

namespace {
void blocksChanged() { blockGeneration().fetch_add(1, std::memory_order_acq_rel); }
}  // namespace

IndexPage::IndexPage(const Access& access, uint32_t page, bool exclusive, Check check, uint32_t pages)
    : access_(access) {
    request_.mode = exclusive ? SQLB_FIX_EXCLUSIVE : SQLB_FIX_SHARED;
    request_.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK;
    request_.objectPage = page;
    request_.poolPage = SQLB_NO_PAGE;
    request_.poolId = access.object.poolId;
    request_.objectId = access.object.objectId;
    request_.kind = access.object.kind;
    request_.object = access.object;
    request_.globals = access.globals;
    rc_ = sqlbfix(&request_);
    fixed_ = rc_ == 0;
    if (!fixed_) return;
    // A node is checked once after each read from disk: in memory only this
    // manager changes it (and a rollback puts back its own earlier bytes).
    if (check != Check::None && !checked()) {
        if (pages == kPagesWhenChecked)
            if ((rc_ = highWater(access, &pages))) {
                release();
                return;
            }
        const std::string why = node::check(bytes(), access.pageSize, pages);
        if (!why.empty()) {
            rc_ = check == Check::Node ? badPage(access, page, why) : SQLI_BAD_INDEX_PAGE;
            release();
            return;
        }
        markChecked();
    }
    // A unit of work changing the table keeps the page's before image.
    const SQLD_DATABASE* db = exclusive ? kvt::dm::databaseOfGlobals(access.globals) : nullptr;
    if (db && db->changes.image && (rc_ = db->changes.image(db->changes.context, &request_, access.pageSize)))
        release();
}

int IndexPage::changed() {
    SQLP_LSN lsn;
    if (int rc = kvtStorageNextLsn(access_.globals, &lsn)) return rc;
    std::memcpy(bytes() + 10, lsn.bytes, sizeof lsn.bytes);
    request_.modified = 1;
    return 0;
}

void IndexPage::release() {
    if (!fixed_) return;
    fixed_ = false;
    sqlbufix(&request_, request_.modified ? SQLB_UNFIX_DIRTY : SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
}

int badPage(const Access& access, uint32_t page, const std::string& why) {
    const std::string text = "Index object " + std::to_string(access.object.poolId) + "." +
                             std::to_string(access.object.objectId) + ", page " + std::to_string(page) + ": " + why;
    sqlt_logerr_str(kComponent, kReadPage, 10, text.c_str(), nullptr, 0, 2);
    return SQLI_BAD_INDEX_PAGE;
}

namespace {

// Page 0, checked as a free-page map (an older-format page 0 is rewritten
// in the newer format the first time it is fixed to change).
int checkMapPage(const Access& access, IndexPage& p, uint32_t sequence, bool exclusive) {
    if (p.rc()) return p.rc();
    if (sequence == 0 && exclusive && map::isOldFormat(p.bytes())) {
        map::convertOld(p.bytes(), access.pageSize);
        uint32_t pages = SQLI_META_PAGE + 1;
        for (uint32_t i = pages; i < map::span(access.pageSize); ++i)
            if (map::entries(p.bytes())[i] == SQLI_PAGE_IN_USE) pages = i + 1;
        put32(p.bytes() + kBody + map::kHighWater, pages);
        if (int rc = p.changed()) return rc;
    }
    if (p.checked()) return 0;  // checked once after each read, as a node is
    const std::string why = map::check(p.bytes(), access.pageSize, sequence);
    if (!why.empty()) return badPage(access, p.number(), why);
    p.markChecked();
    return 0;
}

}  // namespace

int highWater(const Access& access, uint32_t* pages) {
    IndexPage p(access, SQLI_MAP_PAGE, false, IndexPage::Check::None);
    if (int rc = checkMapPage(access, p, 0, false)) return rc;
    *pages = get32(p.bytes() + kBody + map::kHighWater);
    return *pages >= 2 ? 0 : badPage(access, 0, "high-water mark " + std::to_string(*pages));
}

int allocatePage(const Access& access, uint32_t* page) {
    const uint32_t span = map::span(access.pageSize);
    IndexPage first(access, SQLI_MAP_PAGE, true, IndexPage::Check::None);
    if (int rc = checkMapPage(access, first, 0, true)) return rc;
    for (uint32_t sequence = 0;; ++sequence) {
        const uint32_t mapPage = sequence * span;
        if (uint64_t(mapPage) + span > uint64_t(SQLB_MAX_POOL_PAGE)) return SQLB_TABLESPACE_FULL;
        std::unique_ptr<IndexPage> other;
        IndexPage* p = &first;
        if (sequence > 0) {
            other = std::make_unique<IndexPage>(access, mapPage, true, IndexPage::Check::None);
            if (other->rc()) return other->rc();
            p = other.get();
            if (!map::isNewFormat(p->bytes())) {  // a map page the object had not reached yet
                map::format(p->bytes(), access.pageSize, sequence);
                if (int rc = p->changed()) return rc;
            } else if (int rc = checkMapPage(access, *p, sequence, true)) {
                return rc;
            }
        }
        uint8_t* e = map::entries(p->bytes());
        for (uint32_t i = sequence == 0 ? SQLI_META_PAGE + 1 : 1; i < span; ++i) {
            if (e[i] == SQLI_PAGE_IN_USE) continue;
            e[i] = SQLI_PAGE_IN_USE;
            uint8_t* b = p->bytes() + kBody;
            put32(b + map::kUsedPages, get32(b + map::kUsedPages) + 1);
            put32(b + map::kUsedPages2, get32(b + map::kUsedPages2) + 1);
            if (int rc = p->changed()) return rc;
            *page = mapPage + i;
            uint8_t* h = first.bytes() + kBody + map::kHighWater;
            if (get32(h) < *page + 1) {
                put32(h, *page + 1);
                if (int rc = first.changed()) return rc;
            }
            return 0;
        }
    }
}

namespace {

int mapEntryOf(const Access& access, uint32_t page, bool exclusive, std::unique_ptr<IndexPage>& fix, uint8_t** entry) {
    const uint32_t span = map::span(access.pageSize), sequence = page / span;
    fix = std::make_unique<IndexPage>(access, sequence * span, exclusive, IndexPage::Check::None);
    if (int rc = checkMapPage(access, *fix, sequence, exclusive)) return rc;
    *entry = map::entries(fix->bytes()) + page % span;
    return 0;
}

}  // namespace

int freePage(const Access& access, uint32_t page) {
    if (page <= SQLI_META_PAGE || page % map::span(access.pageSize) == 0) return SQLB_REQUEST_NOT_VALID;
    std::unique_ptr<IndexPage> fix;
    uint8_t* entry = nullptr;
    if (int rc = mapEntryOf(access, page, true, fix, &entry)) return rc;
    if (*entry != SQLI_PAGE_IN_USE) return badPage(access, page, "freed twice");
    *entry = 0;
    uint8_t* b = fix->bytes() + kBody;
    put32(b + map::kUsedPages, get32(b + map::kUsedPages) - 1);
    put32(b + map::kUsedPages2, get32(b + map::kUsedPages2) - 1);
    return fix->changed();
}

int pageInUse(const Access& access, uint32_t page, bool* used) {
    std::unique_ptr<IndexPage> fix;
    uint8_t* entry = nullptr;
    if (int rc = mapEntryOf(access, page, false, fix, &entry)) return rc;
    *used = *entry == SQLI_PAGE_IN_USE;
    return 0;
}

int setInvalid(const Access& access, bool invalid) {
    IndexPage p(access, SQLI_MAP_PAGE, true, IndexPage::Check::None);
    if (int rc = checkMapPage(access, p, 0, true)) return rc;
    uint8_t* flags = p.bytes() + kBody + map::kIndexFlags;
    put32(flags, invalid ? get32(flags) | SQLI_MAP_INVALID : get32(flags) & ~uint32_t(SQLI_MAP_INVALID));
    return p.changed();
}

namespace {

// The meta page fixed and checked; its slot for the id (first not below it).
int fixMeta(const Access& access, bool exclusive, std::unique_ptr<IndexPage>& fix) {
    uint32_t pages = 0;
    if (int rc = highWater(access, &pages)) return rc;
    fix = std::make_unique<IndexPage>(access, SQLI_META_PAGE, exclusive, IndexPage::Check::Node, pages);
    if (fix->rc()) return fix->rc();
    return node::kind(fix->bytes()) == SQLI_PAGE_META ? 0 : badPage(access, SQLI_META_PAGE, "not the meta-index");
}

uint32_t metaSlot(const uint8_t* page, uint16_t id, bool* found) {
    const uint8_t key[2] = {uint8_t(id >> 8), uint8_t(id)};
    uint32_t low = 0, high = node::count(page);
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        const uint8_t* e = node::entry(page, mid);
        if (node::keyLength(e) != 2 || std::memcmp(node::keyBytes(e), key, 2) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    const uint8_t* e = low < node::count(page) ? node::entry(page, low) : nullptr;
    *found = e && node::keyLength(e) == 2 && std::memcmp(node::keyBytes(e), key, 2) == 0;
    return low;
}

}  // namespace

int metaFind(const Access& access, uint16_t indexId, uint32_t* root) {
    std::unique_ptr<IndexPage> fix;
    if (int rc = fixMeta(access, false, fix)) return rc;
    bool found = false;
    const uint32_t i = metaSlot(fix->bytes(), indexId, &found);
    if (!found) return SQLI_INDEX_NOT_FOUND;
    *root = node::rid(node::entry(fix->bytes(), i));
    return 0;
}

int metaInsert(const Access& access, uint16_t indexId, uint32_t root) {
    std::unique_ptr<IndexPage> fix;
    if (int rc = fixMeta(access, true, fix)) return rc;
    bool found = false;
    const uint32_t i = metaSlot(fix->bytes(), indexId, &found);
    if (found) return SQLI_DUPLICATE_KEY;
    uint8_t e[8];
    put16(e, 2);
    e[2] = uint8_t(indexId >> 8);
    e[3] = uint8_t(indexId);
    put32(e + 4, root);
    if (!node::insert(fix->bytes(), i, e, sizeof e)) return SQLI_BAD_INDEX_CHAIN;  // more indexes than the page holds
    blocksChanged();
    return fix->changed();
}

int metaRemove(const Access& access, uint16_t indexId) {
    std::unique_ptr<IndexPage> fix;
    if (int rc = fixMeta(access, true, fix)) return rc;
    bool found = false;
    const uint32_t i = metaSlot(fix->bytes(), indexId, &found);
    if (!found) return SQLI_INDEX_NOT_FOUND;
    node::remove(fix->bytes(), access.pageSize, i);
    blocksChanged();
    return fix->changed();
}

int formatObject(const Access& access, const SQLP_LSN* creationLSN) {
    blocksChanged();
    {
        IndexPage p(access, SQLI_MAP_PAGE, true, IndexPage::Check::None);
        if (p.rc()) return p.rc();
        map::format(p.bytes(), access.pageSize, 0);
        uint8_t* b = p.bytes() + kBody;
        map::entries(p.bytes())[SQLI_META_PAGE] = SQLI_PAGE_IN_USE;
        put32(b + map::kUsedPages, 2);
        put32(b + map::kUsedPages2, 2);
        put32(b + map::kHighWater, 2);
        put32(b + map::kLifeA, access.object.wordA);
        put32(b + map::kLifeB, access.object.wordB);
        if (creationLSN) putLsn(b + map::kCreateLow, *creationLSN);
        if (int rc = p.changed()) return rc;
        SQLP_LSN lsn;
        std::memcpy(lsn.bytes, p.bytes() + 10, 6);
        putLsn(b + map::kLsnLow, lsn);
    }
    IndexPage meta(access, SQLI_META_PAGE, true, IndexPage::Check::None);
    if (meta.rc()) return meta.rc();
    node::format(meta.bytes(), access.pageSize, SQLI_PAGE_META, 0, 0, SQLI_IPG_ROOT);
    return meta.changed();
}

}  // namespace kvt::index
