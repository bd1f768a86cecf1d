// ARCHIVE LOG's part of the log (the truncate flag, where the log stands)
// and the log read of applications over the agent's asynchronous reader.
#include <atomic>
#include <cstring>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlz.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

std::atomic<int32_t> g_failCode{0};
std::atomic<uint32_t> g_failCount{0};

}  // namespace

int32_t takeSingularFailure() {
    uint32_t left = g_failCount.load();
    while (left > 0)
        if (g_failCount.compare_exchange_weak(left, left - 1)) return g_failCode.load();
    return 0;
}

}  // namespace kvt::txn

using namespace kvt::txn;

namespace {

int setTruncate(struct sqle_agent_privatecb* agent, bool on) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    ldb->truncate = on;
    return 0;
}

// Copies the records of [from, to) (LSNs) into the buffer as far as it
// holds whole records; the information as the header declares it.
int readRange(LogDatabase& ldb, uint64_t from, uint64_t to, uint8_t* buffer, uint32_t size, SQLP_RLOG_INFO* info) {
    if (int rc = ldb.log->flushBefore(~uint64_t(0))) return rc;
    uint32_t used = 0, count = 0;
    uint64_t first = 0, next = from;
    bool tooSmall = false;
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        kvt::log::positionOfLsn(from), 0, [&](uint64_t n, uint8_t* page) { return ldb.log->readPage(n, page); },
        [&](const kvt::log::Record& r) {
            const uint64_t lsn = kvt::log::lsnOfPosition(r.position);
            if (lsn >= to) return false;
            const uint32_t length = r.header.length;
            if (size - used < length) {
                tooSmall = count == 0;
                return false;
            }
            kvt::log::encodeHeader(r.header, buffer + used);
            std::memcpy(buffer + used + kvt::log::kRecordHeader, r.body.data(), r.body.size());
            if (count == 0) first = lsn;
            used += length;
            ++count;
            next = kvt::log::lsnOfPosition(r.position + length);
            return true;
        });
    if (scan.damaged) return SQLP_LOG_DAMAGED;
    if (tooSmall) return SQLP_RLOG_BUFFER_SMALL;
    info->firstReadLsn = kvt::log::toLsn(first);
    info->nextReadLsn = kvt::log::toLsn(count ? next : from);
    info->recordCount = count;
    info->byteCount = used;
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqlpSetTruncateFlagInDBCB(struct sqle_agent_privatecb* agent) { return setTruncate(agent, true); }
extern "C" KVT_EXPORT int sqlpResetTruncateFlagInDBCB(struct sqle_agent_privatecb* agent) {
    return setTruncate(agent, false);
}

extern "C" KVT_EXPORT void kvtLogFailSingularWrites(int32_t code, uint32_t count) {
    g_failCode = code;
    g_failCount = count;
}

extern "C" KVT_EXPORT int sqlpGetLogFileInfo(struct sqle_agent_privatecb* agent, SQLP_LOG_FILE_INFO* info) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!info) return SQLP_LOG_RECORD_NOT_VALID;
    *info = SQLP_LOG_FILE_INFO{};
    const uint64_t page = ldb->log->nextPosition() / kvt::log::kPageData;
    info->filePages = ldb->log->fileSize();
    info->currentFile = uint32_t(page / info->filePages);
    info->secondFile = info->currentFile;
    info->fileStartLsn = uint64_t(info->currentFile) * info->filePages * kvt::log::kPage;
    return 0;
}

extern "C" KVT_EXPORT int sqlp_AsyncLogReadAPI(struct sqle_agent_privatecb* agent, uint32_t action,
                                               const SQLP_LSN* start, const SQLP_LSN* end, void* buffer,
                                               uint32_t size, SQLP_RLOG_INFO* info, uint32_t, struct sqlca* ca) {
    LogDatabase* ldb = logOfAgent(agent);
    int rc = 0;
    SQLP_RLOG_INFO own{};
    SQLP_RLOG_INFO& out = info ? *info : own;
    out = SQLP_RLOG_INFO{};
    if (!ldb) rc = SQLP_LOG_NOT_OPEN;
    else if (action != SQLP_RLOG_QUERY && action != SQLP_RLOG_READ) rc = SQLP_LOG_RECORD_NOT_VALID;
    else if (action == SQLP_RLOG_READ && (!buffer || !size)) rc = SQLP_RLOG_BUFFER_SMALL;
    if (rc == 0) {
        const uint64_t base = ldb->log->control().basePosition;
        const uint64_t initial = kvt::log::lsnOfPosition(base);
        const uint64_t endOfLog = kvt::log::lsnOfPosition(ldb->log->nextPosition());
        out.initialLsn = kvt::log::toLsn(initial);
        out.endLsn = kvt::log::toLsn(endOfLog);
        if (action == SQLP_RLOG_READ) {
            const uint64_t from = start ? std::max(kvt::log::lsnValue(*start), initial) : initial;
            const uint64_t to = end ? std::min(kvt::log::lsnValue(*end), endOfLog) : endOfLog;
            rc = from < to ? readRange(*ldb, from, to, static_cast<uint8_t*>(buffer), size, &out) : 0;
            if (from >= to) out.nextReadLsn = kvt::log::toLsn(from);
        }
    }
    if (rc && ca) sqlzerdm(agent, ca, "sqlpRlog", rc);
    return rc;
}
