// Table scans in row-id order. A scan copies each page it reaches and
// releases it at once, so it holds no fix between fetches (its agent may
// change the rows it scans); a row that moved comes at its home, read
// through its pointer, and overflow records themselves are passed over.
// It reads ahead by the pool's prefetch size, the next chunk on the
// database's read-ahead thread while it works through the one it is in, so
// that the pages come from disk in large reads and while rows are read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "datapage.h"
#include "dmdatabase.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "rows.h"
#include "table.h"
#include "tablepages.h"

struct SQLD_SCAN {
    SQLD_TCB* table = nullptr;
    uint32_t page = 1;
    uint32_t slot = 0;
    bool loaded = false;
    uint32_t prefetchSize = 0;  // pages read ahead at a time
    uint32_t prefetchedTo = 0;  // the first page not yet read ahead
    std::vector<uint8_t> copy;  // the page being scanned
    std::vector<uint8_t> moved; // the row of a pointer followed
};

namespace kvt::dm {

namespace {

int lockForScan(struct sqle_agent_privatecb* agent, SQLD_TCB& t, uint32_t intent) {
    if (intent == SQLD_SCAN_NO_LOCK || (t.flags & SQLD_TCB_TEMPORARY)) return 0;
    if (intent != SQLD_SCAN_SHARE && intent != SQLD_SCAN_UPDATE) return SQLB_REQUEST_NOT_VALID;
    SQLP_LOCK_REQUEST r{};
    r.poolId = uint16_t(t.poolId);
    r.objectId = uint16_t(t.tableId);
    r.kind = SQLP_KIND_TABLE;
    r.mode = intent == SQLD_SCAN_SHARE ? SQLP_MODE_S : SQLP_MODE_U;
    r.duration = SQLP_DURATION_UNIT;
    r.mark = SQLP_REQUEST_MARK;
    return sqlplrq(agent, &r);
}

// Copies the scan's page; false when it lies past the table's end.
int load(SQLD_SCAN& s) {
    SQLD_TCB& t = *s.table;
    if (s.prefetchSize > 1) {
        // Only a speed-up: a page it could not read is read by the fix. The
        // chunk the scan is in is read before it, the next one behind its back.
        const uint32_t pages = t.state->pages;
        if (s.page >= s.prefetchedTo) {
            const uint32_t n = std::min(s.prefetchSize, pages - s.page);
            kvtStoragePrefetch(t.state->globals, &t.dataObject, s.page, n, SQLB_PREFETCH_WAIT);
            s.prefetchedTo = s.page + n;
        }
        if (s.page + s.prefetchSize >= s.prefetchedTo && s.prefetchedTo < pages) {
            const uint32_t n = std::min(s.prefetchSize, pages - s.prefetchedTo);
            kvtStoragePrefetch(t.state->globals, &t.dataObject, s.prefetchedTo, n, SQLB_PREFETCH_BACKGROUND);
            s.prefetchedTo += n;
        }
    }
    PageFix f(t, s.page, false);
    if (f.rc()) return f.rc();
    DataPage d(f.bytes(), f.size());
    if (d.laidOut() && !d.headerSound())
        return badPage(t, s.page, "its data-page header's words do not fit the page");
    s.copy.assign(f.bytes(), f.bytes() + f.size());
    s.loaded = true;
    return 0;
}

// The next row of the copied page from the scan's slot on; SQLD_NO_MORE_ROWS
// at the page's end.
int nextOnPage(SQLD_SCAN& s, SQLD_ROW* row) {
    SQLD_TCB& t = *s.table;
    DataPage d(s.copy.data(), uint32_t(s.copy.size()));
    if (!d.laidOut()) return SQLD_NO_MORE_ROWS;
    for (; s.slot < d.slots(); ++s.slot) {
        Record r;
        const DataPage::Slot state = d.record(s.slot, &r);
        if (state == DataPage::Slot::Empty) continue;
        if (state == DataPage::Slot::Bad)
            return badPage(t, s.page, "slot " + std::to_string(s.slot) + " points outside the area");
        const uint32_t rid = ridOf(s.page, s.slot);
        if (r.kind() == SQLD_RECORD_ROW) {
            *row = {rid, r.payloadLength(), r.payload()};
            ++s.slot;
            return 0;
        }
        if (r.kind() != SQLD_RECORD_POINTER) continue;
        if (r.length != SQLD_RECORD_HEADER_SIZE + 4) return badPage(t, s.page, "a pointer of another length");
        uint32_t length = 0;
        s.moved.resize(s.copy.size());
        const int rc = readOverflow(t, rid, get32(r.payload()), s.moved.data(), uint32_t(s.moved.size()), &length);
        if (rc == SQLD_RECORD_NOT_FOUND) continue;  // a move a crash cut short: the row is not there
        if (rc) return rc;
        *row = {rid, length, s.moved.data()};
        ++s.slot;
        return 0;
    }
    return SQLD_NO_MORE_ROWS;
}

}  // namespace

}  // namespace kvt::dm

using namespace kvt::dm;

extern "C" KVT_EXPORT int sqldScanOpen(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t intent,
                                       uint32_t startRid, SQLD_SCAN** scan) {
    if (int rc = usable(table)) return rc;
    if (!scan) return SQLB_REQUEST_NOT_VALID;
    if (int rc = lockForScan(agent, *table, intent)) return rc;
    auto* s = new SQLD_SCAN;
    s->table = table;
    if (kvtStoragePoolPrefetchSize(table->state->globals, uint16_t(table->dataObject.poolId), &s->prefetchSize))
        s->prefetchSize = 0;
    if (startRid != kNoRid && pageOf(startRid) > 0) {
        s->page = pageOf(startRid);
        s->slot = slotOf(startRid);
    }
    *scan = s;
    return 0;
}

extern "C" KVT_EXPORT int sqldRowFetch(SQLD_SCAN* scan, SQLD_ROW* row) {
    if (!scan || !row) return SQLB_REQUEST_NOT_VALID;
    if (int rc = usable(scan->table)) return rc;
    for (; scan->page < scan->table->state->pages; ++scan->page, scan->slot = 0, scan->loaded = false) {
        if (!scan->loaded)
            if (int rc = load(*scan)) return rc;
        const int rc = nextOnPage(*scan, row);
        if (rc != SQLD_NO_MORE_ROWS) return rc;
    }
    return SQLD_NO_MORE_ROWS;
}

extern "C" KVT_EXPORT int sqldmclo(SQLD_SCAN* scan) {
    delete scan;
    return 0;
}
