// An index object through the page cache: its pages fixed for a scope
// (checked when read, stamped with the next LSN when changed, their before
// images journaled while a unit of work changes the table), its latch, the
// free-page map's allocation and release of pages, and the meta-index.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "indexpages.h"
#include "sqlb.h"
#include "sqld.h"

namespace kvt::index {

// What an operation needs of the object.
struct Access {
    SQLB_GLOBALS* globals = nullptr;
    SQLB_OBJECT_DESC object{};
    uint32_t pageSize = 0;
};
// The access of an object: 0, or SQLB_REQUEST_NOT_VALID.
int accessOf(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, Access& out);

// The latch of an index object: one per object and process; changes take
// it exclusively (through WriteLatch), reads shared, each for one call.
// `changes` counts the exclusive holds: a reader that kept entries of a
// page past its call knows them current while the count stands.
struct ObjectLatch {
    std::shared_mutex mutex;
    std::atomic<uint64_t> changes{0};
};
ObjectLatch& objectLatchOf(const Access& access);
inline std::shared_mutex& latchOf(const Access& access) { return objectLatchOf(access).mutex; }

// The object's latch held exclusively for a change, counted.
class WriteLatch {
public:
    explicit WriteLatch(const Access& access) : latch_(objectLatchOf(access)), hold_(latch_.mutex) {
        latch_.changes.fetch_add(1, std::memory_order_acq_rel);
    }
    // The exclusive holds of the object so far, this one included.
    uint64_t holds() const { return latch_.changes.load(std::memory_order_acquire); }

private:
    ObjectLatch& latch_;
    std::unique_lock<std::shared_mutex> hold_;
};

// Counts the times a unit's rollback or a restart put page images back:
// pages of any index object may have changed without its latch.
std::atomic<uint64_t>& pagesRestored();
// Bumped whenever what a control block loads from the meta page or a root
// may change: an index made or dropped, an object formatted, pages put back
// by a rollback or a restart, a database opened or closed. Blocks kept
// across row calls are loaded again after a bump.
std::atomic<uint64_t>& blockGeneration();

// A page of the object fixed for the scope. `check` (for pages of the
// trees) checks the page's structure against the object's high-water
// mark; a page that fails answers SQLI_BAD_INDEX_PAGE with a diagnostic
// entry.
// A page count that the page's check asks for only when it checks: the
// object's high-water mark read then (a page read from disk), never for a
// page the cache holds checked. Not for a caller that holds page 0.
constexpr uint32_t kPagesWhenChecked = UINT32_MAX;

class IndexPage {
public:
    // Node: a page read from disk is checked as a node, a failure logged;
    // NodeQuiet: the same without the entry, for a caller that checks again
    // with a fresher high-water mark before it calls the page bad.
    enum class Check { None, Node, NodeQuiet };
    IndexPage(const Access& access, uint32_t page, bool exclusive, Check check = Check::Node, uint32_t pages = 0);
    ~IndexPage() { release(); }
    IndexPage(const IndexPage&) = delete;
    IndexPage& operator=(const IndexPage&) = delete;

    int rc() const { return rc_; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(request_.page); }
    uint32_t number() const { return request_.objectPage; }
    bool fixed() const { return fixed_; }
    // Stamps the page with the next LSN; the release writes it back changed.
    int changed();
    void release();
    // Whether the page's structure was checked since it was read from disk;
    // the mark is the page cache's, set by the fixer that checked it.
    bool checked() const { return kvtStoragePageChecked(&request_) != 0; }
    void markChecked() { kvtStorageMarkPageChecked(&request_); }

private:
    const Access& access_;
    SQLB_FIX_REQUEST request_{};
    int rc_ = 0;
    bool fixed_ = false;
};

// The object header's words of an LSN (page 0): the low four bytes at
// `at`, the high two after them.
void putLsn(uint8_t* at, const SQLP_LSN& lsn);
SQLP_LSN getLsn(const uint8_t* at);

// A bad page: the diagnostic entry, SQLI_BAD_INDEX_PAGE.
int badPage(const Access& access, uint32_t page, const std::string& why);

// The object's pages ever used (page 0's high-water mark).
int highWater(const Access& access, uint32_t* pages);
// A free page from the free-page map, marked in use; more map pages are
// made as the object grows. The caller holds the latch exclusively.
int allocatePage(const Access& access, uint32_t* page);
// Gives a page back to the free-page map.
int freePage(const Access& access, uint32_t page);
// Whether the map has the page in use.
int pageInUse(const Access& access, uint32_t page, bool* used);

// Sets or clears the invalid flag of page 0 (the indexes to be rebuilt).
int setInvalid(const Access& access, bool invalid);

// The meta-index: {index id → root page}.
int metaFind(const Access& access, uint16_t indexId, uint32_t* root);
int metaInsert(const Access& access, uint16_t indexId, uint32_t root);
int metaRemove(const Access& access, uint16_t indexId);

// Formats page 0 and page 1 of an empty object.
int formatObject(const Access& access, const SQLP_LSN* creationLSN);

}  // namespace kvt::index
