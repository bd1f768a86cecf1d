// Direct reads and writes of whole units between memory and the
// containers (a write from one buffer or from pieces in place), and the completion of buffered (write mode 6) writes.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "database.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

// An object that buffered writes touched: its database, pool and key.
struct Touched {
    // Entries hold a plain pointer, so forgetBufferedWrites must remove those of a database that
    // closes before the pointer goes stale.
    SQLB_GLOBALS* db;
    uint16_t pool;
    ObjectKey key;

    // Two entries are the same only when database, pool, object number and kind agree; the same
    // number with another kind is an entry of its own and is synced on its own.
    bool same(const Touched& o) const {
        return db == o.db && pool == o.pool && key.object == o.key.object && key.kind == o.key.kind;
    }
};

// The process's buffered writes: collected per object until an agent is
// handed them, then the agent's until it completes them.
struct BufferedWrites {
    // Guards both members below. It is held for list changes only; write-back and syncs run after
    // it is released.
    std::mutex mutex;
    std::vector<Touched> collected;
    // Keyed by the agent's address, which is compared and never followed.
    std::unordered_map<const void*, std::vector<Touched>> handed;
};

BufferedWrites& buffered() {
    static BufferedWrites* writes = new BufferedWrites;  // outlives every database, as agents may
    return *writes;
}

// The caller holds the mutex. Ten writes to one object leave one entry, and so one sync when the
// agent completes them.
void addUnique(std::vector<Touched>& list, const Touched& t) {
    if (std::none_of(list.begin(), list.end(), [&](const Touched& o) { return o.same(t); })) list.push_back(t);
}

// An unknown unit gives 0, which planOf turns into SQLB_REQUEST_NOT_VALID before the value is
// used.
uint32_t unitBytes(uint32_t unit, uint32_t pageSize) {
    switch (unit) {
    case SQLB_UNIT_PAGES: return pageSize;
    case SQLB_UNIT_SECTORS: return 512;
    case SQLB_UNIT_BLOCKS: return 1024;
    }
    return 0;
}

// What a request moves: its pool, the bytes, the pages they touch.
struct Transfer {
    SQLB_GLOBALS* db = nullptr;
    std::shared_ptr<Pool> pool;
    bool byPool = false;  // pool-relative in a DMS pool
    uint64_t start = 0, length = 0;
    uint32_t firstPage = 0, lastPage = 0;
};

// Turns the request's units into bytes, then into the pages they touch, of which the first and
// last may be covered only in part. With 4096-byte pages, 8 sectors from sector 9 start at byte
// 4608, run for 4096 bytes and touch pages 1 and 2.
int planOf(const SQLB_DIRECT_IO_CB* cb, Transfer& t) {
    if (!cb || !cb->object || !cb->buffer || cb->count == 0) return SQLB_REQUEST_NOT_VALID;
    t.db = globalsOf(cb->globals);
    if (!t.db) return SQLB_REQUEST_NOT_VALID;
    t.pool = poolOf(t.db, cb->object->poolId);
    if (!t.pool) return SQLB_POOL_NOT_FOUND;
    const uint32_t unit = unitBytes(cb->unit, t.pool->pageSize);
    if (unit == 0) return SQLB_REQUEST_NOT_VALID;
    // Pool addressing in a pool of another kind still takes poolUnit as the position, but runsOf
    // then maps it through the object.
    t.byPool = cb->addressing == SQLB_ADDR_POOL && t.pool->kind == SQLB_POOL_DMS;
    const uint32_t first = cb->addressing == SQLB_ADDR_POOL ? cb->poolUnit : cb->objectUnit;
    // Widened before multiplying, as a unit number times the unit size can pass 32 bits.
    t.start = uint64_t(first) * unit;
    t.length = uint64_t(cb->count) * unit;
    // The count is not 0 here, so length - 1 cannot wrap. The limit is checked in 64 bits, ahead
    // of the casts to 32 bits.
    const uint64_t lastPage = (t.start + t.length - 1) / t.pool->pageSize;
    if (lastPage > uint64_t(SQLB_MAX_POOL_PAGE)) return SQLD_MAX_PAGE_REACHED;
    t.firstPage = static_cast<uint32_t>(t.start / t.pool->pageSize);
    t.lastPage = static_cast<uint32_t>(lastPage);
    return 0;
}

// The runs of the transfer's pages, from its first page on.
int runsOf(const SQLB_DIRECT_IO_CB* cb, const Transfer& t, bool write, std::vector<Run>& runs) {
    // In a DMS pool, `write` lets mapPages grow the object to hold the pages, and makes
    // mapPoolPages refuse the extents the store keeps for itself.
    const uint32_t pages = t.lastPage - t.firstPage + 1;
    if (t.byPool) return t.pool->store->mapPoolPages(t.firstPage, pages, write, runs);
    return t.pool->store->mapPages(keyOf(*cb->object), t.firstPage, pages, write, runs);
}

uint32_t runPages(const std::vector<Run>& runs) {
    uint32_t pages = 0;
    for (const Run& r : runs) pages += r.pages;
    return pages;
}

// Announces the write to the cache: every selection or none.
int announce(const SQLB_DIRECT_IO_CB* cb, const Transfer& t, std::vector<uint64_t>& tickets) {
    // Runs before any page is mapped, so a refusal leaves the object ungrown. Each ticket must be
    // ended once: here when a later selection is refused (the list is then emptied), otherwise in
    // endWrite.
    std::vector<PageSelection> parts;
    if (t.byPool) {
        parts = poolRangeSelections(*t.pool, *cb->object, t.firstPage, t.lastPage);
    } else {
        parts.push_back(objectSelection(*t.pool, *cb->object));
        parts.back().first = t.firstPage;
        parts.back().last = t.lastPage;
    }
    for (const PageSelection& part : parts) {
        PageKey dirty;
        uint64_t ticket = 0;
        if (int rc = t.pool->cache->beginDirectWrite(part, dirty, ticket)) {
            for (uint64_t done : tickets) t.pool->cache->endDirectWrite(done);
            tickets.clear();
            logFailure(SQLB_TRACE_DIRECT_WRITE, 1,
                       "a direct write is refused: the cache holds " + pageName(dirty.pool, dirty.object, dirty.page) +
                           " changed; nothing was written",
                       rc);
            return rc;
        }
        tickets.push_back(ticket);
    }
    return 0;
}

// The runs a write covers; a write past the pool's end is refused.
int writeRunsOf(const SQLB_DIRECT_IO_CB* cb, const Transfer& t, std::vector<Run>& runs) {
    // A pool-relative mapping is cut at the pool's end: pages 98 to 103 of a DMS pool of 100 pages
    // come back as runs of 2 pages instead of 6, and the write is refused before it moves a byte.
    int rc = runsOf(cb, t, true, runs);
    if (rc == 0 && runPages(runs) < t.lastPage - t.firstPage + 1) rc = SQLB_REQUEST_NOT_VALID;
    return rc;
}

// Ends a write's announcements; a write that went through is done and, in
// buffered mode, its object is kept for the next flush.
int endWrite(SQLB_DIRECT_IO_CB* cb, const Transfer& t, const std::vector<uint64_t>& tickets, int rc) {
    // Reached after a failed mapping or transfer too, as the tickets must end either way.
    for (uint64_t ticket : tickets) t.pool->cache->endDirectWrite(ticket);
    if (rc) return rc;
    cb->done = cb->count;
    if (cb->ioFlags == SQLB_IO_BUFFERED) {
        // Recorded only once the bytes are written, so that the agent who takes the entry starts
        // write-back and syncs on data the file already has.
        std::lock_guard<std::mutex> lock(buffered().mutex);
        addUnique(buffered().collected, {t.db, t.pool->id, keyOf(*cb->object)});
    }
    return notePageWrite(t.db, *t.pool);
}

int directWrite(SQLB_DIRECT_IO_CB* cb) {
    Transfer t;
    if (int rc = planOf(cb, t)) return rc;
    std::vector<uint64_t> tickets;
    if (int rc = announce(cb, t, tickets)) return rc;
    // From here on the tickets are held, so failures are carried in rc down to endWrite instead of
    // being returned at once.
    std::vector<Run> runs;
    int rc = writeRunsOf(cb, t, runs);
    const bool bufferedMode = cb->ioFlags == SQLB_IO_BUFFERED;
    uint64_t moved = 0;
    // The runs begin at a page boundary while the request may begin inside that page, so both
    // positions are passed.
    if (rc == 0)
        rc = transferRuns(t.db, runs, t.pool->pageSize, uint64_t(t.firstPage) * t.pool->pageSize, t.start, t.length,
                          static_cast<uint8_t*>(cb->buffer), true, !bufferedMode, false, moved);
    return endWrite(cb, t, tickets, rc);
}

// The pieces of [from, to) of a request whose bytes lie in `pieces` one
// after another.
void piecesOf(const SQLB_WRITE_PIECE* pieces, uint32_t count, uint64_t from, uint64_t to,
              std::vector<struct iovec>& out) {
    // For pieces of 3000 and 5000 bytes, the range [2000, 4096) gives 1000 bytes from offset 2000
    // of the first and 1096 from the start of the second. Nothing is copied: the entries point
    // into the caller's buffers.
    out.clear();
    uint64_t at = 0;
    for (uint32_t i = 0; i < count && at < to; ++i) {
        const uint64_t end = at + pieces[i].length;
        const uint64_t a = std::max(at, from), b = std::min(end, to);
        if (a < b) out.push_back({static_cast<uint8_t*>(pieces[i].buffer) + (a - at), size_t(b - a)});
        at = end;
    }
}

int directWriteGather(SQLB_DIRECT_IO_CB* cb, const SQLB_WRITE_PIECE* pieces, uint32_t count) {
    if (!cb || !pieces || count == 0) return SQLB_REQUEST_NOT_VALID;
    // planOf refuses a request without a buffer, so the first piece's is put there; this
    // overwrites the caller's field.
    cb->buffer = pieces[0].buffer;
    Transfer t;
    if (int rc = planOf(cb, t)) return rc;
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // All pieces are checked before the announcement, so a bad one is refused with no ticket
        // to give back.
        if (!pieces[i].buffer || pieces[i].length == 0) return SQLB_REQUEST_NOT_VALID;
        bytes += pieces[i].length;
    }
    if (bytes != t.length) return SQLB_REQUEST_NOT_VALID;  // the pieces carry the request's units exactly
    std::vector<uint64_t> tickets;
    if (int rc = announce(cb, t, tickets)) return rc;
    std::vector<Run> runs;
    int rc = writeRunsOf(cb, t, runs);
    const bool bufferedMode = cb->ioFlags == SQLB_IO_BUFFERED;
    // One system write per run of the object's pages (as sqlbDirectWrite),
    // its part of the pieces in place.
    std::vector<struct iovec> part;
    // Runs and request are compared as byte positions in the object or pool. With 4096-byte pages,
    // 8192 bytes from 4608 over runs of 2 and 1 pages: the first run spans 4096 to 12288 and takes
    // the request's bytes 0 to 7680 at 512 into the run; the second takes the last 512 bytes at
    // its start.
    uint64_t runStart = uint64_t(t.firstPage) * t.pool->pageSize;
    for (size_t r = 0; rc == 0 && r < runs.size(); ++r) {
        const Run& run = runs[r];
        const uint64_t runEnd = runStart + uint64_t(run.pages) * t.pool->pageSize;
        const uint64_t from = std::max(t.start, runStart), to = std::min(t.start + t.length, runEnd);
        if (from < to) {
            piecesOf(pieces, count, from - t.start, to - t.start, part);
            // writeGather answers here which path it took, and that picks the counter.
            bool direct = false;
            rc = run.file->writeGather(part.data(), int(part.size()), run.offset + (from - runStart), !bufferedMode,
                                       direct);
            // Runs before the failing one are already written, but endWrite sets `done` only when
            // all went through.
            if (rc) break;
            (direct ? t.db->directWrites : t.db->bufferedWrites).fetch_add(1, std::memory_order_relaxed);
            KVT_KILLPOINT("storage.write");
        }
        runStart = runEnd;
    }
    return endWrite(cb, t, tickets, rc);
}

int directRead(SQLB_DIRECT_IO_CB* cb) {
    Transfer t;
    if (int rc = planOf(cb, t)) return rc;
    // Cleared before mapping and transfer, so that a failure in either reports no units read.
    cb->done = 0;
    std::vector<Run> runs;
    // Mapping for a read does not grow a DMS object; pages past its extents are missing from the
    // runs, and the transfer comes out short.
    if (int rc = runsOf(cb, t, false, runs)) return rc;
    const bool scan = cb->ioFlags == SQLB_IO_SCAN;
    uint64_t moved = 0;
    if (int rc = transferRuns(t.db, runs, t.pool->pageSize, uint64_t(t.firstPage) * t.pool->pageSize, t.start, t.length,
                              static_cast<uint8_t*>(cb->buffer), false, true, scan, moved))
        return rc;
    // Only whole units count: with 512-byte sectors, 2300 bytes moved give done = 4. A short read
    // answers SQLO_END_OF_FILE, and `done` tells how much of the buffer is filled.
    const uint32_t unit = static_cast<uint32_t>(t.length / cb->count);
    cb->done = static_cast<uint32_t>(moved / unit);
    return moved < t.length ? SQLO_END_OF_FILE : 0;
}

}  // namespace

// A database that closes takes its buffered writes with it (its close
// syncs everything).
void forgetBufferedWrites(SQLB_GLOBALS* db) {
    // Both stages are cleared, as an entry left in either would later hand poolOf a database that
    // is gone.
    std::lock_guard<std::mutex> lock(buffered().mutex);
    std::erase_if(buffered().collected, [db](const Touched& t) { return t.db == db; });
    for (auto& [agent, list] : buffered().handed) std::erase_if(list, [db](const Touched& t) { return t.db == db; });
}

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbDirectWrite(SQLB_DIRECT_IO_CB* request) {
    TraceCall trace(SQLB_TRACE_DIRECT_WRITE);
    return trace.end(directWrite(request));
}

extern "C" KVT_EXPORT int sqlbDirectWriteGather(SQLB_DIRECT_IO_CB* request, const SQLB_WRITE_PIECE* pieces,
                                                uint32_t count) {
    TraceCall trace(SQLB_TRACE_DIRECT_WRITE);
    return trace.end(directWriteGather(request, pieces, count));
}

extern "C" KVT_EXPORT int sqlbDirectRead(SQLB_DIRECT_IO_CB* request) {
    TraceCall trace(SQLB_TRACE_DIRECT_READ);
    return trace.end(directRead(request));
}

extern "C" KVT_EXPORT int sqlbDoingBufferedWriteObj(struct sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object) {
    if (!object) return SQLB_REQUEST_NOT_VALID;
    // When this is null, the object matches in every database.
    SQLB_GLOBALS* own = globalsOf(nullptr);
    const ObjectKey key = keyOf(*object);
    // Copied out so that the pool lookups and the write-back run without the mutex.
    std::vector<Touched> moved;
    {
        std::lock_guard<std::mutex> lock(buffered().mutex);
        auto& collected = buffered().collected;
        for (auto it = collected.begin(); it != collected.end();) {
            const bool mine = (!own || it->db == own) && it->pool == object->poolId && it->key.object == key.object &&
                              it->key.kind == key.kind;
            if (!mine) {
                ++it;
                continue;
            }
            // The agent may still hold this object from an earlier call, hence addUnique; `moved`
            // takes it regardless, as the newer writes need their write-back started too.
            addUnique(buffered().handed[agent], *it);
            moved.push_back(*it);
            it = collected.erase(it);
        }
    }
    // Their write starts now; sqldCompleteAsyncWrite waits for it.
    for (const Touched& t : moved)
        if (std::shared_ptr<Pool> pool = poolOf(t.db, t.pool)) pool->store->startWriteBack(t.key);
    return 0;
}

extern "C" KVT_EXPORT int sqldCompleteAsyncWrite(struct sqle_agent_privatecb* agent, void*, int) {
    std::vector<Touched> handed;
    {
        // The agent's list is taken out whole, so that the syncs, which may be slow, do not keep
        // other agents from recording writes.
        std::lock_guard<std::mutex> lock(buffered().mutex);
        auto it = buffered().handed.find(agent);
        if (it == buffered().handed.end()) return 0;
        handed = std::move(it->second);
        buffered().handed.erase(it);
    }
    int first = 0;
    for (const Touched& t : handed) {
        std::shared_ptr<Pool> pool = poolOf(t.db, t.pool);
        // An object whose pool is no longer found is passed over and not reported as a failure.
        if (!pool) continue;
        t.db->syncs.fetch_add(1, std::memory_order_relaxed);
        int rc = pool->store->sync(t.key, false);
        if (rc == 0) KVT_KILLPOINT("storage.sync");
        // The first failure is kept and the loop goes on, so that one bad object does not leave
        // the others unsynced.
        if (rc && !first) first = rc;
    }
    return first;
}
