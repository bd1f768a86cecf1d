// Pruning the history file up to a time stamp, the retention time stamp,
// and the expiry of surplus full database backups.
//
// A prune reads the entries from the copy "kvtrhist.bak" (which equals the
// file after the open) and writes those it keeps into the file, cut to its
// header: an interrupted prune leaves the file 'P', and the next open
// restores it from the copy, which the prune only reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlotime.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqluhio.h"
#include "sqluhist.h"
#include "sqluhnotes.h"
#include "sqluhprune.h"
#include "sqluhtext.h"

using namespace kvt::history;

namespace {

// Removes old entries from a history file and marks surplus backups as expired. prune settles the
// time stamp, opens the file and hands it to pruneOpenFile, which cuts the file to its header and
// lets copyKept refill it from the copy, with keeps deciding on each entry. A prune without a
// caller's time stamp uses the retention time stamp and then also runs expireBackups on the
// refilled file. The handle's header is shared by these steps: it is reset before the refill, so
// old values needed later must be saved first.
constexpr uint32_t kPruneFunction = 20, kExpireFunction = 21;
constexpr int32_t kPruneAuditEvent = 69;
constexpr uint16_t kTokenRetention = 43, kTokenBackupsKept = 601;
constexpr int16_t kDefaultRetention = 366;
constexpr uint16_t kDefaultBackupsKept = 12;

// A setting of the database's configuration, or its default when the
// database is not catalogued under its alias.
template <class T>
T dbSetting(const sqle_dbcb* db, uint16_t token, T fallback) {
    // The value is filled through a bare char pointer, so T must have the size the configuration
    // uses for this token. Any nonzero return or sqlcode, a warning included, gives the fallback.
    T value = fallback;
    sqlfupd item{token, reinterpret_cast<char*>(&value)};
    sqlca ca{};
    if (!db || !db->alias[0] || sqlfxdb(db->alias, 1, &item, &ca) != 0 || ca.sqlcode != 0) return fallback;
    return value;
}

void diag(uint32_t function, const char* text) {
    (void)sqlt_logerr_str(SQLUH_COMPONENT, function, 1, text, nullptr, 0, 2);
}

// Whether the prune keeps an entry read with the prune time as its filter.
bool keeps(const SQLUH_ENTRY_DATA& d, uint32_t flags, bool force, const char* newestBackup) {
    // These two go whatever their age and whatever force says, so a backup that expireBackups
    // marks 'E' leaves the file with a later prune.
    if (d.status == 'E' || d.status == 'D') return false;
    if (flags & SQLUH_MATCH_NEWER) return true;
    if (force) return false;
    // Without force, an older entry still stays when the time stamp that starts its object part is
    // not before the newest backup. With a newest backup of 20240301120000, part 20240301120000001
    // stays and 20240229230000001 goes; digits of equal width sort as text in time order. An empty
    // part compares lower and goes.
    const std::string_view part = textOf(d.objectPart);
    const std::string_view time = part.substr(0, std::min<size_t>(part.size(), 14));
    return time.compare(std::string_view(newestBackup, 14)) >= 0;
}

// Copies what the prune keeps from the copy into the emptied file.
int copyKept(SQLUH_HANDLE& h, SQLO_FHANDLE source, const char* pruneTime, bool force, const char* newestBackup) {
    SQLUH_FILE_HEADER sourceHeader;
    if (int rc = sqluhReadHeader(source, &sourceHeader)) return rc == SQLO_END_OF_FILE ? SQLUH_RC_FILE_UNUSABLE : rc;
    SQLUH_ENTRY_DATA* data = nullptr;
    if (int rc = sqluhAllocEntryData(&data, nullptr, sourceHeader.maxTablespaces, 1, sourceHeader.maxCommandLength))
        return rc;
    SQLUH_READ_BUFFER buffer{};
    int rc = sqluhRewind(source);
    while (rc == 0) {
        SQLUH_ENTRY entry{};
        entry.data = data;
        uint32_t flags = 0;
        rc = sqluhReadEntry(source, &entry, &buffer, pruneTime, nullptr, nullptr, nullptr, &flags);
        // The room came from the copy's own header: more is damage.
        if (rc == SQLUH_RC_TS_TRUNCATED) rc = SQLUH_RC_FILE_UNUSABLE;
        if (rc != 0 || !keeps(*data, flags, force, newestBackup)) continue;
        int64_t end = 0;
        // The end is taken before the write because it is the offset at which the entry will
        // start, and noteEntry is given that offset.
        rc = sqlochgfileptr(h.file, 0, 0, 2, &end);
        if (rc == 0) rc = sqluhWriteEntry(h.file, &entry);
        if (rc == 0) {
            KVT_KILLPOINT("history.entry");
            noteEntry(h.header, entry, uint64_t(end));
        }
    }
    sqluhFreeReadBuffer(&buffer);
    sqluhFreeEntryData(&data);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

// Puts the header in the state of a file without entries. The insert and update counters are left
// alone; the raised reorgCount is what tells open scans that their saved offsets no longer hold.
void resetHeader(SQLUH_FILE_HEADER& header) {
    header.lastEntryOffset = header.seqZeroOffset = header.backupOffset = 0;
    std::memcpy(header.backupTime, SQLUH_NO_TIME, sizeof header.backupTime);
    header.entryCount = header.firstSeq = header.lastSeq = header.maxTablespaces = 0;
    ++header.reorgCount;
}

int pruneOpenFile(SQLUH_HANDLE& h, const char* pruneTime, bool force, bool automatic, const sqle_dbcb* db) {
    SQLO_FHANDLE source = -1;
    // The copy is opened before the file is cut: if it cannot be opened, the history is still
    // whole.
    if (int rc = sqloopenp(h.copyName, SQLO_OPEN_READ, 0, &source)) return rc;
    char newestBackup[14];
    std::memcpy(newestBackup, h.header.backupTime, sizeof newestBackup);
    int rc = sqlonewsize(h.file, SQLUH_HEADER_SIZE, 0);
    if (rc == 0) {
        resetHeader(h.header);
        rc = copyKept(h, source, pruneTime, force, newestBackup);
    }
    (void)sqloclose(source);
    // Expiry comes after the refill, so it sees only kept entries, and those it marks stay in the
    // file until a later prune drops them. A prune to a caller's time stamp expires nothing.
    if (rc == 0 && automatic) rc = expireBackups(h, dbSetting(db, kTokenBackupsKept, kDefaultBackupsKept));
    if (rc == 0 && sqlpPruneTsChgHistoryFile(h.folder, pruneTime) != 0)
        diag(kPruneFunction, "Failed to prune the table space change history file.");
    return rc;
}

// ------------------------------------------------------------- expiry

struct Expirable {
    kvtHistoryEID eid;
    int32_t sqlcode;
    char objectPart[18];
    char object, operationType, operation, status;
};

// Counts a full backup once, by its first part: 14 digits of time are followed by a sequence, and
// only 001 qualifies, so 20240301120000001 counts and 20240301120000002 does not. A negative
// sqlcode or a status other than 'A' or 'a' rules the entry out.
bool isKeptFullBackup(const Expirable& e) {
    return e.operation == 'B' && e.object == 'D' && (e.operationType == 'F' || e.operationType == 'N') &&
           std::strlen(e.objectPart) >= 17 && std::memcmp(e.objectPart + 14, "001", 3) == 0 && e.sqlcode >= 0 &&
           (e.status == 'A' || e.status == 'a');
}

int collectExpirable(SQLUH_HANDLE& h, std::vector<Expirable>& list) {
    SQLUH_ENTRY_DATA* data = nullptr;
    // No room is asked for table spaces, which is why SQLUH_RC_TS_TRUNCATED counts as a good read
    // below.
    if (int rc = sqluhAllocEntryData(&data, nullptr, 0, 0, 0)) return rc;
    SQLUH_ENTRY entry{};
    entry.data = data;
    int rc = sqluhFindEntry(&h, {h.header.partition, h.header.firstSeq}, nullptr, &entry);
    if (rc == SQLUH_RC_NOT_FOUND) rc = SQLO_END_OF_FILE;
    if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED && rc != SQLO_END_OF_FILE)
        diag(kExpireFunction, "Failed to read first record from history file.");
    while (rc == 0 || rc == SQLUH_RC_TS_TRUNCATED) {
        const SQLUH_ENTRY_DATA& d = *data;
        // strchr also finds the terminating zero of its string, so a status of 0 needs the
        // separate test.
        if ((d.operation == 'B' || d.operation == 'C') && std::strchr("AIai", d.status) && d.status) {
            if (list.size() == list.capacity()) list.reserve(list.size() + 512);
            Expirable e{d.eid, entry.errorLineLength ? d.errorSqlca->sqlcode : 0, {}, d.object, d.operationType,
                        d.operation, d.status};
            std::memcpy(e.objectPart, d.objectPart.buffer, std::min<size_t>(d.objectPart.length, 17));
            list.push_back(e);
        }
        uint32_t flags = 0;
        rc = sqluhReadEntry(h.file, &entry, &h.read, nullptr, nullptr, nullptr, nullptr, &flags);
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED && rc != SQLO_END_OF_FILE)
            diag(kExpireFunction, "Failed to read recovery record from history file.");
    }
    sqluhFreeEntryData(&data);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

}  // namespace

namespace kvt::history {

int expireBackups(SQLUH_HANDLE& h, uint16_t keep) {
    std::vector<Expirable> list;
    if (int rc = collectExpirable(h, list)) return rc;
    const size_t full = size_t(std::count_if(list.begin(), list.end(), isKeptFullBackup));
    if (keep == 0 || full < keep) return 0;
    std::stable_sort(list.begin(), list.end(),
                     [](const Expirable& a, const Expirable& b) { return std::strcmp(a.objectPart, b.objectPart) < 0; });
    // The (full - keep + 1)-th full backup from the oldest: with one to
    // keep, it expires itself (the backup being taken is the one kept);
    // else everything before the next full backup after it expires.
    size_t seen = 0, cut = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // seen rises only for full backups, as the first test cuts the second short. With 14 full
        // backups and a keep of 12, the third oldest is picked (14 - 12 + 1 = 3) and everything
        // before the fourth goes, so 11 stay beside the backup being taken.
        if (!isKeptFullBackup(list[i]) || ++seen != full - keep + 1) continue;
        cut = i + 1;
        // For a keep above 1, keep - 1 full backups still follow, so the walk stops at the next
        // one and takes only the entries between.
        if (keep > 1)
            while (cut < list.size() && !isKeptFullBackup(list[cut])) ++cut;
        break;
    }
    std::vector<Expirable> expiring(list.begin(), list.begin() + ptrdiff_t(cut));
    std::sort(expiring.begin(), expiring.end(),
              [](const Expirable& a, const Expirable& b) { return a.eid.sequence < b.eid.sequence; });
    for (const Expirable& e : expiring) {
        if (int rc = sqluhUpdate(&h, nullptr, nullptr, e.eid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ' ',
                                 'E', nullptr)) {
            diag(kExpireFunction, "Failed to update history file entry to expired status");
            return rc;
        }
    }
    return 0;
}

void retentionTimestamp(int days, int64_t now, char* buffer) {
    // -1 gives a stamp earlier than any real one, so a prune by it finds nothing older.
    if (days == -1) {
        std::memcpy(buffer, SQLUH_NO_TIME, 15);
        return;
    }
    const std::time_t t = std::time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    // Whole days back by the Gregorian calendar.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    auto monthDays = [&](int y, int m) { return m == 2 && isLeap(y) ? 29 : kDays[m - 1]; };
    // Each round steps back to the last day of the month before, or ends inside the current month.
    // From 10 March 2024, 15 days back: 15 >= 10 leaves 5 and moves to 29 February, then 29 - 5
    // gives 24 February. Equality must take the first branch, or day would become 0.
    for (int left = days; left > 0;) {
        if (left >= day) {
            left -= day;
            if (--month == 0) {
                month = 12;
                --year;
            }
            day = monthDays(year, month);
        } else {
            day -= left;
            left = 0;
        }
    }
    if (year < 0) {
        std::memcpy(buffer, SQLUH_NO_TIME, 15);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::memcpy(buffer, text, 14);
    buffer[14] = 0;
}

int prune(const char* timeStamp, int force, sqlca* ca, sqle_dbcb* db) {
    if (int rc = checkAuthority(ca)) return rc;
    char pruneTime[15] = {};
    if (timeStamp && *timeStamp) std::memcpy(pruneTime, timeStamp, strnlen(timeStamp, 14));
    else sqluhRetentionTimestamp(pruneTime, db);
    SQLUH_HANDLE* h = nullptr;
    int rc = sqluhOpen(&h, db->path);
    // Only a negative code from the open stops the prune. Having no time stamp from the caller
    // makes it automatic, which lets it expire backups.
    if (rc >= 0) rc = pruneOpenFile(*h, pruneTime, force != 0, !(timeStamp && *timeStamp), db);
    if (h) {
        const int closed = sqluhClose(&h, rc == 0);
        if (rc >= 0 && closed) rc = closed;
    }
    if (rc == SQLUH_RC_NEW_FILE) rc = 0;
    return reportOutcome(ca, rc, "sqluhprn", kPruneAuditEvent);
}

}  // namespace kvt::history

extern "C" int sqluhPrune(const char* timeStamp, int force, sqlca* ca, sqle_dbcb* db) {
    return prune(timeStamp, force, ca, db);
}

extern "C" int sqluhExpireBackups(sqle_agent_privatecb* agent, SQLUH_HANDLE* h) {
    return expireBackups(*h, dbSetting(agent ? agent->database : nullptr, kTokenBackupsKept, kDefaultBackupsKept));
}

extern "C" void sqluhRetentionTimestamp(char* buffer, sqle_dbcb* db) {
    uint32_t now = 0;
    (void)sqlogmt(&now);
    retentionTimestamp(dbSetting(db, kTokenRetention, kDefaultRetention), now, buffer);
}
