// What the data manager keeps of an open table, and the page access its
// calls share: a page fixed in the cache for a scope, stamped with the next
// LSN when changed; a page that fails its checks marks the data object in
// error.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sqlb.h"
#include "sqld.h"
#include "sqlolatch.h"
#include "dmdatabase.h"

struct SQLD_TABLE_STATE {
    SQLD_DATABASE* db = nullptr;
    SQLB_GLOBALS* globals = nullptr;
    uint32_t pageSize = 0;
    // The table's latch: the search for room and the pages it adds, the
    // append hint and page 0's table information record change under it.
    SQLO_LATCH latch{};
    std::atomic<uint32_t> pages{1};  // the data object's pages, page 0 included
    int32_t firstFree = SQLD_NO_FREE_PAGE;
    std::atomic<uint32_t> errors{0};  // a bit per object kind marked in error
};

namespace kvt::dm {

// A page of the table's data object fixed for the scope. Reads check the
// page as the store reads it (checksum, numbers); a page within the table
// that was never written comes back empty.
class PageFix {
public:
    PageFix(SQLD_TCB& table, uint32_t page, bool exclusive);
    ~PageFix() { release(); }
    PageFix(const PageFix&) = delete;
    PageFix& operator=(const PageFix&) = delete;

    int rc() const { return rc_; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(request_.page); }
    uint32_t size() const { return size_; }
    uint32_t number() const { return request_.objectPage; }
    // Stamps the page with the next LSN; the release writes it back changed.
    int changed();
    void release();

private:
    SQLD_TCB& table_;
    SQLB_FIX_REQUEST request_{};
    uint32_t size_;
    int rc_;
    bool fixed_ = false;
};

// A row call's change of the table, for the scope: the units of work
// learn of it (ChangeHooks::enter and leave). A scope for the same agent
// and table inside it does nothing.
class ChangeScope {
public:
    ChangeScope(sqle_agent_privatecb* agent, SQLD_TCB& table);
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;
    int rc() const { return rc_; }

private:
    const ChangeHooks* hooks_ = nullptr;
    int rc_ = 0;
    bool outermost_ = false;
};

// Reads the table's page count and append hint from page 0 again, after a
// rollback put its pages back.
int reloadTable(SQLD_TCB& table);

// 0 when the table is open and none of its objects is in error.
int usable(const SQLD_TCB* table);
// A page that fails its checks: a diagnostic entry, the data object marked
// in error; answers SQLD_BAD_DATA_PAGE.
int badPage(SQLD_TCB& table, uint32_t page, const std::string& why);
// The largest row (its header included) a data page of the table takes
// away from its home: the record's and the overflow's headers, one slot.
uint32_t largestRow(uint32_t pageSize);

}  // namespace kvt::dm
