// The agents' asynchronous log readers, over the database's own log files,
// and the recovery information of a replay.
#include <cstring>
#include <deque>
#include <unordered_map>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// Hands an agent the log's records between two LSNs, through a queue in memory kept for that
// agent. Setup fixes the range, the buffers must be allocated before the first load, a load moves
// records from the log files to the back of the queue, and a read takes them from its front. The
// readers sit in one map under one mutex, from setup until the buffers are deallocated. The
// recovery functions at the end use no reader: they note one outcome per pool in the caller's
// structure, and set a pool whose replay failed aside.
struct Reader {
    // A log position, whereas `end` is an LSN: the two are compared only after a conversion.
    uint64_t next = 0;  // the position of the next record to load
    uint64_t end = 0;   // the LSN the reader stops at
    bool allocated = false;
    bool atEnd = false;  // the records before the end are all loaded
    // Loaded and not yet read, oldest in front.
    std::deque<kvt::log::Record> buffer;
};

// Guards the map and the readers in it. A load holds it while it reads the disk, so other agents'
// calls wait meanwhile.
std::mutex g_readersMutex;
// Never freed, so no destructor takes the map away at process exit while an agent still calls.
std::unordered_map<const void*, Reader>& readers() {
    static auto* r = new std::unordered_map<const void*, Reader>;
    return *r;
}

// The caller holds g_readersMutex for as long as it uses the pointer: a deallocation erases the
// reader it points to.
Reader* readerOf(const void* agent) {
    auto it = readers().find(agent);
    return it == readers().end() ? nullptr : &it->second;
}

}  // namespace

}  // namespace kvt::txn

using namespace kvt::txn;

extern "C" KVT_EXPORT int sqlpALR_SetupAsyncCB(struct sqle_agent_privatecb* agent, uint32_t, const SQLP_LSN* start,
                                               const SQLP_LSN* end) {
    if (!logOfAgent(agent)) return SQLP_LOG_NOT_OPEN;
    if (!start || !end) return SQLP_LOG_RECORD_NOT_VALID;
    std::lock_guard<std::mutex> g(g_readersMutex);
    Reader& r = readers()[agent];
    // A second setup starts over: queued records are dropped and the buffers must be allocated
    // again.
    r = Reader{};
    r.next = kvt::log::positionOfLsn(kvt::log::lsnValue(*start));
    r.end = kvt::log::lsnValue(*end);
    return 0;
}

extern "C" KVT_EXPORT int sqlpALR_AllocBuffers(struct sqle_agent_privatecb* agent) {
    std::lock_guard<std::mutex> g(g_readersMutex);
    Reader* r = readerOf(agent);
    if (!r) return SQLP_LOG_NOT_OPEN;
    r->allocated = true;
    return 0;
}

extern "C" KVT_EXPORT int sqlpALR_LoadReadBuffer(struct sqle_agent_privatecb* agent) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    std::lock_guard<std::mutex> g(g_readersMutex);
    Reader* r = readerOf(agent);
    if (!r || !r->allocated) return SQLP_LOG_NOT_OPEN;
    // What a reader reads must be on disk: the records up to its end.
    if (int rc = ldb->log->flushBefore(kvt::log::positionOfLsn(r->end) + 1)) return rc;
    bool full = false;
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        r->next, 0, [&](uint64_t n, uint8_t* page) { return ldb->log->readPage(n, page); },
        [&](const kvt::log::Record& rec) {
            // The end is exclusive: a record whose LSN equals it is not loaded.
            if (kvt::log::lsnOfPosition(rec.position) >= r->end) return false;
            r->buffer.push_back(rec);
            // The next load goes on right behind this record, so none is queued twice.
            r->next = rec.position + rec.header.length;
            // Tested after the push, so a load adds a record even to a queue that is already full,
            // if one is left.
            full = r->buffer.size() >= size_t(SQLP_ALR_BUFFER_RECORDS);
            return !full;
        });
    // If the queue fills with the very last record, this stays false; the next load finds nothing
    // more and sets it.
    r->atEnd = !full;
    if (scan.damaged) {
        // The records queued before the damage can still be read.
        logError(kLogCalls, 30, "The log reader stops: " + scan.why);
        return SQLP_LOG_DAMAGED;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlpALR_ReadLogRecs(struct sqle_agent_privatecb* agent, void* record, uint32_t* length,
                                              SQLP_LSN* lsn) {
    if (!length) return SQLP_LOG_RECORD_NOT_VALID;
    std::lock_guard<std::mutex> g(g_readersMutex);
    Reader* r = readerOf(agent);
    if (!r) return SQLP_LOG_NOT_OPEN;
    // Tells only that the queue is empty, not that the end is reached: the caller loads again to
    // find out.
    if (r->buffer.empty()) return SQLP_ALR_BUFFER_EMPTY;
    const kvt::log::Record& rec = r->buffer.front();
    // `length` is the buffer's size going in and the record's size coming out. The record stays in
    // front, so a caller may ask with a null buffer first and come back with one that fits.
    if (!record || *length < rec.header.length) {
        *length = rec.header.length;
        return SQLP_ALR_RECORD_TOO_LONG;
    }
    auto* out = static_cast<uint8_t*>(record);
    kvt::log::encodeHeader(rec.header, out);
    if (!rec.body.empty()) std::memcpy(out + kvt::log::kRecordHeader, rec.body.data(), rec.body.size());
    *length = rec.header.length;
    if (lsn) *lsn = kvt::log::toLsn(kvt::log::lsnOfPosition(rec.position));
    // Last, because `rec` refers to the queue's front.
    r->buffer.pop_front();
    return 0;
}

// The LSN of the record the next read would give. Before the first load that is the start LSN, and
// it is never past the end.
extern "C" KVT_EXPORT int sqlpALR_CurrentLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn) {
    if (!lsn) return SQLP_LOG_RECORD_NOT_VALID;
    std::lock_guard<std::mutex> g(g_readersMutex);
    Reader* r = readerOf(agent);
    if (!r) return SQLP_LOG_NOT_OPEN;
    // Past the last record before the end, the reader stands at the end.
    const uint64_t at = !r->buffer.empty() ? kvt::log::lsnOfPosition(r->buffer.front().position)
                        : r->atEnd         ? r->end
                                           : kvt::log::lsnOfPosition(r->next);
    *lsn = kvt::log::toLsn(std::min(at, r->end));
    return 0;
}

extern "C" KVT_EXPORT int sqlpALR_DeallocBuffers(struct sqle_agent_privatecb* agent) {
    std::lock_guard<std::mutex> g(g_readersMutex);
    readers().erase(agent);
    return 0;
}

extern "C" KVT_EXPORT int sqlpALR_DeleteRetrievedExtent(struct sqle_agent_privatecb*) { return 0; }

extern "C" KVT_EXPORT int sqlpgcle(struct sqle_agent_privatecb*) { return 0; }

extern "C" KVT_EXPORT int sqldInitRecovInfo(SQLD_RECOV_INFO* info) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    std::memset(info, 0, sizeof *info);
    return 0;
}

extern "C" KVT_EXPORT int sqldRecordRecovInfo(struct sqle_agent_privatecb*, SQLD_RECOV_INFO* info, uint16_t poolId,
                                              uint32_t kind, int32_t result) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    for (uint32_t i = 0; i < info->count; ++i)
        if (info->pools[i].poolId == poolId) return 0;  // the first outcome of a pool stands
    // Tested after the search, so a pool already listed answers 0 even when the list is full.
    if (info->count >= uint32_t(SQLD_RECOV_POOLS)) return SQLD_INTERNAL_ERROR;
    info->pools[info->count++] = {poolId, uint16_t(kind), result};
    return 0;
}

extern "C" KVT_EXPORT int sqldHandleBadPool(struct sqle_agent_privatecb* agent, uint16_t poolId, int32_t error,
                                            SQLD_RECOV_INFO* info) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    logError(kRestart, 60, "The replay of pool " + std::to_string(poolId) + " failed (" + std::to_string(error) +
                               "): it is marked roll-forward pending, the other pools go on");
    SQLB_STATE_ENTRY entries[2]{};
    entries[0].poolId = poolId;
    entries[0].setStates = SQLB_POOL_ROLLFORWARD_PENDING;
    entries[0].operation = SQLB_STATE_FORCE;
    entries[1].poolId = SQLB_STATE_END_OF_LIST;
    // If the pool cannot be marked, the replay's own error goes back to the caller; 0 means the
    // pool is set aside and the others may go on.
    if (sqlbTestSetDatapoolState(ldb->db->globals, entries, 2) != 0) return error;
    if (info) sqldRecordRecovInfo(agent, info, poolId, SQLD_RECOV_KIND_BAD, error);
    return 0;
}
