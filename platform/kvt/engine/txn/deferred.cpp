// Allocation pages under redo. A unit that allocates or frees LOB blocks
// changes a page or two of the table's allocation object; forcing them at
// commit would cost a sync of the journal, then a write and a sync of the
// object, each in turn, beside the one sync the value's bytes need. The
// commit logs the pages' images instead (the commit record's flush makes
// them durable with it) and leaves the pages in the cache. A writer thread
// writes and syncs those objects a while later; until then each commit
// holds the log's head at or before its images, so a restart reads them
// and writes each over an older page. The log closes or goes idle (closed
// consistent, no restart) only after they are written.
#include <algorithm>
#include <cstring>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// How long committed pages wait for the writer, and how many commits'
// pages it lets gather before it writes sooner. The wait bounds what a
// restart redoes and how far back the log's head stays.
constexpr auto kWriteAfter = std::chrono::seconds(2);
constexpr size_t kMostEntries = 256;

void addForced(Unit& unit, const SQLB_OBJECT_DESC& object) {
    for (const SQLB_OBJECT_DESC& d : unit.forced)
        if (d.poolId == object.poolId && d.objectId == object.objectId && d.kind == object.kind) return;
    unit.forced.push_back(object);
}

// The page as the cache holds it (the unit still owns its table).
int imageOf(LogDatabase& ldb, const SQLB_OBJECT_DESC& object, uint32_t page, JournalEntry& e) {
    SQLB_FIX_REQUEST r{};
    r.mode = SQLB_FIX_SHARED;
    r.option = SQLB_FIX_READ | SQLB_FIX_VERIFY;
    r.objectPage = page;
    r.poolPage = SQLB_NO_PAGE;
    r.poolId = object.poolId;
    r.objectId = object.objectId;
    r.kind = uint8_t(object.kind & SQLB_OBJ_KIND_MASK);
    r.object = object;
    r.globals = ldb.db->globals;
    if (int rc = sqlbfix(&r)) return rc;
    e = JournalEntry{};
    e.poolId = object.poolId;
    e.objectId = object.objectId;
    e.kind = r.kind;
    e.objectPage = page;
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.page);
    e.page.assign(bytes, bytes + object.pageSize);
    return sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
}

void writerLoop(LogDatabase* ldb) {
    DeferredWrites& w = ldb->deferred;
    std::unique_lock<std::mutex> lock(w.mutex);
    while (!w.stop) {
        if (w.entries.empty()) {
            w.wake.wait(lock);
            continue;
        }
        const auto due = w.entries.front().at + kWriteAfter;
        if (w.entries.size() < kMostEntries && std::chrono::steady_clock::now() < due) {
            w.wake.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        settleDeferred(*ldb);  // a failure is logged and the entries wait for the next turn
        lock.lock();
    }
}

}  // namespace

DeferredWrites::~DeferredWrites() {
    {
        std::lock_guard<std::mutex> g(mutex);
        stop = true;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
}

int logPageImages(Unit& unit, std::vector<SQLB_OBJECT_DESC>& objects, uint64_t& hold) {
    objects.clear();
    hold = 0;
    std::vector<const DeferredObject*> logged;
    for (const auto& [key, d] : unit.deferred) {
        // The pages of an object the unit made have no journal images, and
        // a load's are changed outside the row calls' scope: both are forced.
        if (unit.load || madeByUnit(unit.made, d.object.poolId, d.object.objectId)) addForced(unit, d.object);
        else logged.push_back(&d);
    }
    if (logged.empty()) return 0;
    LogDatabase& ldb = *unit.ldb;
    hold = ldb.log->unitBegins();
    for (const DeferredObject* d : logged) {
        for (const uint32_t page : d->pages) {
            JournalEntry e;
            int rc = imageOf(ldb, d->object, page, e);
            if (rc == 0) {
                const std::vector<uint8_t> body = encodePageImage(e);
                rc = writeRecord(unit, SQLP_LR_PAGE_IMAGE, 0, 0, body.data(), uint32_t(body.size()), nullptr);
            }
            if (rc) {
                ldb.log->unitEnded(hold);
                hold = 0;
                objects.clear();
                return rc;
            }
        }
        objects.push_back(d->object);
    }
    return 0;
}

void deferWrites(LogDatabase& ldb, std::vector<SQLB_OBJECT_DESC> objects, uint64_t hold) {
    DeferredWrites& w = ldb.deferred;
    {
        std::lock_guard<std::mutex> g(w.mutex);
        w.entries.push_back({std::move(objects), hold, std::chrono::steady_clock::now()});
        if (!w.writer.joinable()) w.writer = std::thread(writerLoop, &ldb);
    }
    w.wake.notify_one();
}

int settleDeferred(LogDatabase& ldb) {
    DeferredWrites& w = ldb.deferred;
    std::lock_guard<std::mutex> one(w.settling);
    std::vector<DeferredWrites::Entry> taken;
    {
        std::lock_guard<std::mutex> g(w.mutex);
        taken.swap(w.entries);
    }
    if (taken.empty()) return 0;
    std::vector<SQLB_OBJECT_DESC> objects;
    for (const DeferredWrites::Entry& e : taken)
        for (const SQLB_OBJECT_DESC& o : e.objects)
            if (std::none_of(objects.begin(), objects.end(), [&](const SQLB_OBJECT_DESC& d) {
                    return d.poolId == o.poolId && d.objectId == o.objectId && d.kind == o.kind;
                }))
                objects.push_back(o);
    int rc = 0;
    for (const SQLB_OBJECT_DESC& o : objects) {
        int flushed = sqlbFlushObject(&o, SQLB_FLUSH_WRITE, ldb.db->globals);
        if (flushed == SQLB_POOL_NOT_FOUND) flushed = 0;  // its table space was dropped: nothing left to write
        if (flushed && !rc) rc = flushed;
    }
    if (rc) {
        logError(kCommit, 30, "Committed allocation pages could not be written (" + std::to_string(rc) +
                                  "): the log keeps their images until they are");
        std::lock_guard<std::mutex> g(w.mutex);
        const auto now = std::chrono::steady_clock::now();
        for (DeferredWrites::Entry& e : taken) e.at = now;
        w.entries.insert(w.entries.begin(), std::make_move_iterator(taken.begin()),
                         std::make_move_iterator(taken.end()));
        return rc;
    }
    KVT_KILLPOINT("uow.deferred");
    for (const DeferredWrites::Entry& e : taken) ldb.log->unitEnded(e.hold);
    return 0;
}

}  // namespace kvt::txn
