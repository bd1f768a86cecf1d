// ARCHIVE LOG: the request entry (one partition, or the coordinator of a
// partitioned instance), a partition's own part, the archive record with
// its retries while the log writer is busy, and the history entry of the
// log file that holds the record. The archived file stays in the log
// folder: ARCHIVE LOG never deletes a log file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlparch.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

// Writes an archive record to the log, finds the log file that holds the record's last byte and
// enters that file in the history. A request comes in through sqlpkvtarchivelog_route_in, which
// checks authority and then either does the work itself or, on a partitioned instance, sends it to
// the chosen nodes over g_transport. sqlpPdbArchiveLog does one partition's work and packs the
// outcome into a fixed-size reply. Both paths meet in sqlpArchiveAndRecord. The outcome travels in
// the sqlca, and the route's return value is derived from its sqlcode, so a failing step must
// leave a nonzero sqlcode there.
constexpr uint32_t kFn = 2470;
constexpr uint32_t kAuthority = 195;
constexpr uint32_t kRecordFlags = 257, kRecordComponent = 0, kRecordPart = 26;
// Header and part make a record of 20 + 26 = 46 bytes, so its last byte lies 45 bytes after its
// first.
constexpr uint32_t kRecordHeader = 20;
constexpr uint32_t kPageSize = 4096, kPageLast = 4092, kNextFirst = 4108;
constexpr int kBitmap = 125;

// Empty until sqlpArchiveSetTransport fills it. While exchange is null, a partitioned request ends
// with a system error.
SQLP_ARCHIVE_TRANSPORT g_transport{};

const SQLZ_KRCB* krcb() { return sqlz_krcbp ? sqlz_krcbp : kvtKrcbOfProcess(); }

void logCode(uint32_t probe, const char* format, int32_t code) {
    char line[128];
    std::snprintf(line, sizeof line, format, int(code));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
}

void localError(uint32_t probe, int32_t code) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, "Received a local error: ", &code, sizeof code, SQLT_LEVEL_ERROR);
}

// These two codes are worth another attempt; with any other result the write loop stops at once.
bool busy(int rc) { return rc == SQLP_LOG_WRITER_BUSY || rc == SQLP_LOG_FILE_BUSY; }

std::string logFileName(uint32_t file) {
    char name[16];
    // The modulo keeps the number at seven digits, so the name fits the array: file 12 gives
    // S0000012.LOG and file 10000000 starts again at S0000000.LOG.
    std::snprintf(name, sizeof name, "S%07u.LOG", unsigned(file % 10000000u));
    return name;
}

// The target nodes of a partitioned request, by its node-list kind.
uint32_t targets(uint16_t kind, const uint8_t* requested, uint8_t* bitmap) {
    const SQLZ_KRCB* k = krcb();
    std::memset(bitmap, 0, kBitmap);
    // Nodes are counted from the high bit of each byte: node 10 is byte 1, mask 0x80 >> 2 = 0x20.
    // The requested bitmap is read in the same order.
    auto set = [&](int n) { bitmap[n / 8] |= uint8_t(0x80u >> (n % 8)); };
    auto listed = [&](int n) { return requested && (requested[n / 8] & (0x80u >> (n % 8))); };
    uint32_t count = 0;
    for (int i = 0; i <= SQLZ_MAX_NODES && k->nodeList[i] != -1; ++i) {
        const int n = k->nodeList[i];
        // The bitmap holds 125 * 8 = 1000 nodes, so a number outside 0 to 999 is neither set nor
        // counted.
        if (n < 0 || n >= kBitmap * 8) continue;
        // Kind 0 takes the listed nodes, kind 2 the nodes not listed, and other kinds take the
        // whole node list. Without a bitmap nothing counts as listed, so kind 0 picks no node and
        // kind 2 picks them all.
        const bool wanted = kind == 0 ? listed(n) : kind == 2 ? !listed(n) : true;
        if (!wanted) continue;
        set(n);
        ++count;
    }
    return count;
}

int32_t coordinate(sqle_agent_privatecb* agent, uint16_t kind, const uint8_t* requested, sqlca* ca) {
    uint8_t bitmap[kBitmap];
    const uint32_t count = targets(kind, requested, bitmap);
    if (!g_transport.exchange) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 60, "No inter-partition service for ARCHIVE LOG", nullptr, 0,
                              SQLT_LEVEL_ERROR);
        ca->sqlcode = SQLP_ARCH_SQL_SYSTEM;
        return ca->sqlcode;
    }
    std::vector<uint8_t> replies;
    try {
        // One fixed-size slot per target node; the count must match the bits set in the bitmap, as
        // both go to the exchange.
        replies.assign(size_t(count) * SQLP_ARCH_REPLY_SIZE, 0);
    } catch (const std::bad_alloc&) {
        ca->sqlcode = SQLP_ARCH_SQL_NO_MEMORY;
        return ca->sqlcode;
    }
    if (int rc = g_transport.exchange(agent, bitmap, count, 'S', replies.data(), ca)) {
        // A code the transport has already set is kept. Otherwise one is filled in here, because
        // the route looks at the sqlcode and not at this return value.
        if (ca->sqlcode == 0) ca->sqlcode = SQLP_ARCH_SQL_SYSTEM;
        return rc;
    }
    // The first partition that failed speaks for the request.
    constexpr size_t kReplySqlca = 20;
    for (uint32_t i = 0; i < count; ++i) {
        sqlca partition{};
        // The sqlca starts 20 bytes into each reply, where sqlpPdbArchiveLog puts it. With
        // 192-byte replies the third one's sqlca is at 2 * 192 + 20 = 404.
        std::memcpy(&partition, replies.data() + i * SQLP_ARCH_REPLY_SIZE + kReplySqlca, sizeof partition);
        if (partition.sqlcode != 0) {
            *ca = partition;
            return SQLP_ARCH_RC_NOT_RECOVERABLE;
        }
    }
    return 0;
}

}  // namespace

void sqlpArchiveSetTransport(const SQLP_ARCHIVE_TRANSPORT* transport) {
    g_transport = transport ? *transport : SQLP_ARCHIVE_TRANSPORT{};
}

// Walks file by file from a file whose start LSN is known, forward or backward, until it reaches
// the one holding the LSN. The output is written on success only.
int32_t sqlpArchiveFileOfLsn(const SQLP_LOG_FILE_INFO& info, uint64_t lsn, uint32_t* file) {
    // An LSN in a page's trailer is the next page's first record.
    const uint64_t page = lsn & ~uint64_t(kPageSize - 1);
    // For LSN 8189 the page is 4096 and 4096 + 4092 = 8188 is not above it, so the LSN becomes
    // 4096 + 4108 = 8204, which is 12 bytes into the next page.
    if (page + kPageLast <= lsn) lsn = page + kNextFirst;
    uint64_t fileBytes = uint64_t(info.filePages) * kPageSize;
    if (fileBytes == 0) return SQLP_ARCH_SQL_SYSTEM;
    uint32_t n = info.currentFile;
    uint64_t start = info.fileStartLsn;
    // When a later second file is in use, the walk begins there, with the start moved on by one
    // file size for each file passed.
    if ((info.flags & SQLP_LOG_INFO_SECOND_FILE) && info.secondFile > n)
        for (; n < info.secondFile; ++n) start += fileBytes;
    if (start < lsn) {
        // From here start is the end of file n. With start 0, 8192-byte files, n = 5 and LSN
        // 20000, the ends are 8192, 16384 and 24576, so the answer is file 7.
        start += fileBytes;
        while (start < lsn) {
            start += fileBytes;
            ++n;
        }
    } else {
        size_t entry = 0;
        while (start > lsn) {
            // A row holds a page count and a file number: below that file the older size applies.
            // Rows are used in order, so they must run from newer to older files. With n = 9 and a
            // row of 5 pages for file 9, the step down to file 8 subtracts 5 * 4096 = 20480.
            if (entry < 3 && n == info.sizeTable[entry][1] && info.sizeTable[entry][0] != 0)
                fileBytes = uint64_t(info.sizeTable[entry++][0]) * kPageSize;
            // The walk ends at the first file, never below it.
            if (n == 0 || start < fileBytes) {
                // The message takes an int, so just the low 31 bits of the LSN are shown.
                logCode(70, "The LSN lies before the first log file: %d", int32_t(lsn & 0x7FFFFFFF));
                return SQLP_ARCH_SQL_SYSTEM;
            }
            --n;
            start -= fileBytes;
        }
    }
    *file = n;
    return 0;
}

// Returns the first failing step's code as it is; sqlpArchiveAndRecord logs it and maps it into
// the sqlca.
int32_t sqlpRecordArchiveLogEntry(sqle_agent_privatecb* agent, const SQLP_LSN* lsn, sqlca* ca) {
    SQLP_LOG_FILE_INFO info{};
    if (int rc = sqlpGetLogFileInfo(agent, &info)) return rc;
    uint64_t value = 0;
    // The six bytes are read with the highest first: 00 00 00 01 00 0C gives 0x1000C.
    for (int i = 0; i < 6; ++i) value = value << 8 | lsn->bytes[i];
    uint32_t file = 0;
    if (int32_t rc = sqlpArchiveFileOfLsn(info, value, &file)) return rc;
    uint32_t now = 0;
    if (int rc = sqlogmt(&now)) {
        logCode(80, "Could not read the time: %d", rc);
        return rc;
    }
    char stamp[15] = {};
    sqluh_gen_timestamp(stamp, now);
    std::string objectPart(stamp), endTime(stamp), first, last = logFileName(file), comment = "ARCHIVE LOG";
    // The text points into the string and counts its closing zero, so the strings must live,
    // unchanged, until the insert has returned.
    auto text = [](std::string& s) { return SQLUH_TEXT{s.data(), uint32_t(s.size() + 1), 0}; };
    SQLUH_ENTRY_DATA data{};
    data.objectPart = text(objectPart);
    data.endTime = text(endTime);
    data.firstLog = text(first);
    data.lastLog = text(last);
    data.comment = text(comment);
    data.errorSqlca = ca;
    data.operation = 'X';
    data.object = 'D';
    data.operationType = 'N';
    data.status = 'A';
    SQLUH_ENTRY entry{};
    entry.data = &data;
    if (int rc = sqluhInsertSingle(agent->database, &entry)) {
        logCode(90, "History insert failed: %d", rc);
        return rc;
    }
    return 0;
}

// Returns 0 when both the log record and the history entry are written. A failed history insert
// does not take back the log record. The partition flag decides only whether a failed write is
// logged here.
int32_t sqlpArchiveAndRecord(sqle_agent_privatecb* agent, int16_t node, bool partition, sqlca* ca) {
    uint8_t part[kRecordPart] = {};
    part[20] = 12;
    part[21] = 1;
    const SQLP_LR_PART parts[1] = {{0, 0, kRecordPart, part}};
    int rc = 0;
    SQLP_LSN lsn{};
    // The truncate flag is set anew for each attempt and reset before the pause, so it is not left
    // set while this thread sleeps.
    for (int attempt = 0; attempt < SQLP_ARCH_ATTEMPTS; ++attempt) {
        (void)sqlpSetTruncateFlagInDBCB(agent);
        rc = sqlpWriteLRSingularTran(agent, kRecordFlags, kRecordComponent, SQLP_LR_ARCHIVE, 1, kRecordPart, parts, &lsn);
        (void)sqlpResetTruncateFlagInDBCB(agent);
        // The last attempt leaves without a pause and keeps its busy code, which selects the
        // log-busy message below.
        if (!busy(rc) || attempt == SQLP_ARCH_ATTEMPTS - 1) break;
        sqlorest(SQLP_ARCH_PAUSE_MS);
    }
    if (rc == 0) {
        KVT_KILLPOINT("archive.written");
        // The record's last byte: its end would name the next file when the
        // record fills its file to the last byte.
        SQLP_LSN after{};
        (void)sqlpalsn(&after, &lsn, kRecordHeader + kRecordPart - 1);
        if (int32_t recorded = sqlpRecordArchiveLogEntry(agent, &after, ca)) {
            logCode(20, "Received error %d while inserting archive log entry to the history file.", recorded);
            // A code already in the sqlca is more exact than the mapped one and is kept.
            if (ca->sqlcode == 0) (void)sqlpMapRc(agent, recorded, "SQLPARCH", ca);
            return recorded;
        }
        return 0;
    }
    if (partition) logCode(30, "Received error %d while requesting log record write.", rc);
    if (busy(rc)) {
        // The database's path, the node and the log-full code as tokens;
        // the path takes the room the other two leave.
        char tail[32];
        const int tailLength = std::snprintf(tail, sizeof tail, "%c%d%c%d", char(0xFF), int(node), char(0xFF),
                                             SQLP_ARCH_SQL_LOG_FULL);
        const char* path = agent && agent->database ? agent->database->path : "";
        // The tail is measured first, and a path that is too long loses its end, so the node and
        // the code stay whole. No closing zero is written; sqlerrml gives the length.
        const size_t room = sizeof ca->sqlerrmc - size_t(tailLength);
        const size_t n = strnlen(path, room);
        std::memcpy(ca->sqlerrmc, path, n);
        std::memcpy(ca->sqlerrmc + n, tail, size_t(tailLength));
        ca->sqlerrml = int16_t(n + size_t(tailLength));
        ca->sqlcode = SQLP_ARCH_SQL_LOG_BUSY;
        return ca->sqlcode;
    }
    (void)sqlpMapRc(agent, SQLP_ARCH_RC_GENERIC, "SQLPARCH", ca);
    // Set after the mapping, so the caller gets the system error whatever sqlcode the mapping
    // chose.
    ca->sqlcode = SQLP_ARCH_SQL_SYSTEM;
    return ca->sqlcode;
}

extern "C" KVT_EXPORT uint32_t sqlpkvtarchivelog_route_in(sqle_kvtra* request) {
    // Without a first triplet large enough for an sqlca there is nowhere to report an error, so
    // the request is refused before anything is written.
    if (!request || request->count == 0 || !request->triplet[0].data || request->triplet[0].length < sizeof(sqlca))
        return SQLE_REPLY_ERROR;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    std::memcpy(ca->sqlerrp, "SQLPARCH", 8);
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    sqlca scratch{};
    if (sqlex_get_user_authinfo(agent, 0, 0, 0, kAuthority, 0, ca, &scratch) & SQLEX_AUTH_REFUSED) {
        localError(10, ca->sqlcode);
        return SQLE_REPLY_ERROR;
    }
    // Recoverability is checked here for a single partition only; on a partitioned instance each
    // partition checks its own in sqlpPdbArchiveLog.
    if (krcb()->instanceType != SQLZ_INSTANCE_PARTITIONED) {
        if (!sqlpIsRfwRecoverable(agent)) {
            ca->sqlcode = SQLP_ARCH_SQL_NOT_RECOVERABLE;
            localError(40, SQLP_ARCH_RC_NOT_RECOVERABLE);
        } else {
            (void)sqlpArchiveAndRecord(agent, 0, false, ca);
        }
    } else {
        // Stays 0, the listed nodes, when triplet 7 is absent or shorter than two bytes.
        uint16_t kind = 0;
        const sqle_kvtra_triplet* k = request->count > 7 ? &request->triplet[7] : nullptr;
        if (k && k->data && k->length >= 2) std::memcpy(&kind, k->data, 2);
        const sqle_kvtra_triplet* b = request->count > 9 ? &request->triplet[9] : nullptr;
        // A bitmap shorter than its 125 bytes is none.
        const auto* bitmap = b && b->data && b->length >= uint32_t(kBitmap) ? static_cast<const uint8_t*>(b->data) : nullptr;
        (void)coordinate(agent, kind, bitmap, ca);
    }
    return ca->sqlcode != 0 ? SQLE_REPLY_ERROR : 0;
}

extern "C" KVT_EXPORT int32_t sqlpPdbArchiveLog(sqle_agent_privatecb* agent, uint8_t* reply) {
    sqlca local{};
    std::memcpy(local.sqlcaid, "SQLCA   ", 8);
    local.sqlcabc = sizeof local;
    std::memcpy(local.sqlerrp, "SQLPPDBA", 8);
    int32_t code = 0;
    if (!sqlpIsRfwRecoverable(agent)) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 50, "Database is non-recoverable on this node.", nullptr, 0,
                              SQLT_LEVEL_ERROR);
        local.sqlcode = SQLP_ARCH_SQL_NOT_RECOVERABLE;
        // The code tells only that this partition failed, whatever the cause; the actual reason is
        // in the sqlca, which the coordinator reads.
        code = SQLP_ARCH_RC_NOT_RECOVERABLE;
    } else if (sqlpArchiveAndRecord(agent, krcb()->nodeNumber, true, &local) != 0) {
        code = SQLP_ARCH_RC_NOT_RECOVERABLE;
    }
    if (!reply) return SQLP_ARCH_SQL_SYSTEM;
    // {u16 node, 2 bytes, i32 code, 0, 0, 1, the sqlca}, zero to 192 bytes.
    std::memset(reply, 0, SQLP_ARCH_REPLY_SIZE);
    const int16_t node = krcb()->nodeNumber;
    const uint32_t one = 1;
    std::memcpy(reply, &node, 2);
    std::memcpy(reply + 4, &code, 4);
    std::memcpy(reply + 16, &one, 4);
    std::memcpy(reply + 20, &local, sizeof local);
    return code;
}
