// The history adjustments of a restore without rollforward and of the end
// of a database rollforward: backups that no longer belong to the log chain
// become inactive, those of an older chain that the rollforward returned to
// active again, and then the event's own entry is appended. Each call
// commits only when all of it succeeded; otherwise the next open undoes
// the status changes made so far.
#include <cstring>
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqluhtext.h"

using namespace kvt::history;

namespace {

// Opens the history file, walks its recovery entries with one reusable record, rewrites status
// letters in place and appends the caller's entry last. A restore compares each backup's timestamp
// with that of the image. A rollforward adjusts only when the newest entry is a restore, takes the
// image time from it, and makes a second pass only if the first met a log chain break later than
// the end time. The file position is shared state: reads and updates both leave it behind the
// entry, so a walk can go on after a status change.
constexpr uint32_t kRestoreFunction = 40, kRollforwardFunction = 41;

void diag(uint32_t function, const char* text, int rc) {
    (void)sqlt_logerr_str(SQLUH_COMPONENT, function, 1, text, &rc, sizeof rc, 1);
}

// Fixed-width digits make text order the same as time order. The result is a view, so it must be
// copied if it has to outlive the next read into the same record.
std::string_view time14(const SQLUH_TEXT& text) {
    const std::string_view v = textOf(text);
    return v.substr(0, std::min<size_t>(v.size(), 14));
}

bool backupLike(const SQLUH_ENTRY_DATA& d) { return d.operation == 'B' || d.operation == 'C'; }
bool isOnline(char type) { return type == 'N' || type == 'O' || type == 'E'; }
bool isOffline(char type) { return type == 'F' || type == 'I' || type == 'D'; }

// Neither kind of break satisfies backupLike, so an entry that marks a break never has its own
// status changed.
bool chainBreak(const SQLUH_ENTRY_DATA& d) {
    return (d.operation == 'F' && d.object == 'D') ||
           (d.operation == 'R' && d.object == 'D' && textOf(d.comment).find(" NO RF") != std::string_view::npos);
}

// One open file and an entry record to walk it with.
class Walk {
public:
    // The header's maxima size the record for the largest entry noted so far. Check status()
    // before the first read, since a failed allocation is reported only there.
    explicit Walk(SQLUH_HANDLE* h) : h_(h) {
        rc_ = sqluhAllocEntryData(&data_, nullptr, h->header.maxTablespaces, 1, h->header.maxCommandLength);
        entry_.data = data_;
    }
    ~Walk() { sqluhFreeEntryData(&data_); }
    int status() const { return rc_; }
    SQLUH_ENTRY& entry() { return entry_; }
    SQLUH_ENTRY_DATA& data() { return *data_; }
    // Flips the status of the entry just read: 'A'/'I' and 'a'/'i'.
    int setStatus(bool active) {
        // Keeps the letter's case, which sqluhUpdateBackupStatus raises once the last server has
        // answered. Call it only for an entry whose status is the opposite one: any other letter
        // would end up as 'a' or 'i'.
        const char s = data_->status;
        const char to = active ? (s == 'I' ? 'A' : 'a') : (s == 'A' ? 'I' : 'i');
        // Passing the entry just read makes sqluhUpdate step back by its size and match it at
        // once. The rewrite ends where the read ended, so the next read yields the following
        // entry. The null sqlca skips the authority check and the audit record.
        return sqluhUpdate(h_, &entry_, nullptr, data_->eid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ' ',
                           to, nullptr);
    }

private:
    SQLUH_HANDLE* h_;
    SQLUH_ENTRY_DATA* data_ = nullptr;
    SQLUH_ENTRY entry_{};
    int rc_ = 0;
};

// A cut table space list does no harm here: the walks look at no table spaces, and sqluhUpdate
// reads the entry again with enough room before it rewrites it.
bool readOk(int rc) { return rc == 0 || rc == SQLUH_RC_TS_TRUNCATED; }

// The later backups of a restored image's chain made inactive.
int inactivateLater(SQLUH_HANDLE* h, std::string_view imageTime) {
    Walk walk(h);
    if (walk.status()) return walk.status();
    if (int rc = sqluhRewind(h->file)) {
        diag(kRestoreFunction, "Could not rewind the history file.", rc);
        return rc;
    }
    for (;;) {
        const int rc = sqluhNextRecoveryEntry(h, &walk.entry());
        if (rc == SQLUH_RC_NOT_FOUND) return 0;
        if (!readOk(rc)) {
            diag(kRestoreFunction, "Failed to read recovery record from history file.", rc);
            return rc;
        }
        const SQLUH_ENTRY_DATA& d = walk.data();
        // Only a strictly later timestamp counts, so the restored image itself stays active. With
        // an image of 20240310120000, an active backup of 20240311080000 becomes inactive and one
        // of 20240310120000 is left alone.
        if (!backupLike(d) || (d.status != 'A' && d.status != 'a') || time14(d.objectPart) <= imageTime) continue;
        if (int rc = walk.setStatus(false)) {
            diag(kRestoreFunction, "Failed to update history file entry to inactive status", rc);
            return rc;
        }
    }
}

// The rollforward's end times as 14 digits of local time.
int localDigits(int64_t utc, std::string& digits) {
    int32_t offset = 0;
    (void)sqlotmzn(&offset);
    char iso[32], text[16];
    if (int rc = sqlzLongTimeToISO(utc + offset, iso)) return rc;
    if (int rc = sqlzISOToDigits(iso, text)) return rc;
    digits.assign(text, strnlen(text, 14));
    return 0;
}

struct RollforwardTimes {
    std::string t1, t2;  // compared with online backups and load copies, with offline backups
};

// Tells whether the rollforward stopped before this active backup or load copy was complete. The
// comparison is strict: with t1 at 20240310120000, an online backup that ended at 20240310120500
// goes, one that ended exactly at t1 stays.
bool makesInactive(const SQLUH_ENTRY_DATA& d, std::string_view imageTime, const RollforwardTimes& t) {
    if (!backupLike(d) || (d.status != 'A' && d.status != 'a')) return false;
    // The restored image and older backups are exempt whatever their end time; load copies
    // (operation C) get no such exemption.
    if (d.operation == 'B' && time14(d.objectPart) <= imageTime) return false;
    const std::string_view end = textOf(d.endTime);
    if ((isOnline(d.operationType) || d.operation == 'C') && std::string_view(t.t1) < end) return true;
    return isOffline(d.operationType) && std::string_view(t.t2) < end;
}

// Step 4: the walk over the recovery entries from the first one.
int inactivateAfterRollforward(SQLUH_HANDLE* h, Walk& walk, std::string_view imageTime, const RollforwardTimes& t,
                               kvtHistoryEID& chainStart, bool& laterChain) {
    int rc = 0;
    // The caller has already read the first recovery entry into the walk, so the first turn must
    // not read again or that entry would be skipped.
    for (bool first = true;; first = false) {
        if (!first) rc = sqluhNextRecoveryEntry(h, &walk.entry());
        if (rc == SQLUH_RC_NOT_FOUND) return 0;
        if (!readOk(rc)) {
            diag(kRollforwardFunction, "Failed to read recovery record from history file.", rc);
            return rc;
        }
        const SQLUH_ENTRY_DATA& d = walk.data();
        if (chainBreak(d)) {
            const std::string_view end = textOf(d.endTime);
            // chainStart ends up at the last break not later than t1 that precedes the first later
            // one. With breaks ending at 10:00, 11:00 and 13:00 and t1 at 12:00, it is the 11:00
            // entry and laterChain is set. Without such a break it stays at the first recovery
            // entry.
            if (end > std::string_view(t.t1)) laterChain = true;
            else if (!laterChain) chainStart = d.eid;
        }
        if (makesInactive(d, imageTime, t)) {
            if ((rc = walk.setStatus(false))) {
                diag(kRollforwardFunction, "Failed to update history file entry to inactive status", rc);
                return rc;
            }
        }
    }
}

// Step 5: the backups of the older chain, from its start, made active.
int reactivate(SQLUH_HANDLE* h, Walk& walk, kvtHistoryEID chainStart, const RollforwardTimes& t) {
    // The search leaves the file positioned behind the chain's start, so the loop begins with the
    // entry that follows it.
    int rc = sqluhFindEntry(h, chainStart, nullptr, &walk.entry());
    if (!readOk(rc)) {
        diag(kRollforwardFunction, "Failed to read first log chain break record from history file.", rc);
        return rc;
    }
    for (;;) {
        rc = sqluhNextRecoveryEntry(h, &walk.entry());
        if (rc == SQLUH_RC_NOT_FOUND) return 0;
        if (!readOk(rc)) {
            diag(kRollforwardFunction, "Failed to read recovery record from history file.", rc);
            return rc;
        }
        const SQLUH_ENTRY_DATA& d = walk.data();
        if (!backupLike(d) || (d.status != 'I' && d.status != 'i') || time14(d.objectPart) >= std::string_view(t.t1))
            continue;
        if ((rc = walk.setStatus(true))) {
            diag(kRollforwardFunction, "Failed to update history file entry to inactive status", rc);
            return rc;
        }
    }
}

int adjustForRollforward(SQLUH_HANDLE* h, const SQLP_DBCB* log) {
    if (h->header.entryCount == 0) return 0;
    Walk walk(h);
    if (walk.status()) return walk.status();
    // The last entry decides whether there is anything to adjust: unless it is a restore, the
    // history is left as it is and the rollforward entry is simply appended.
    int rc = sqluhFindEntry(h, {h->header.partition, h->header.lastSeq}, nullptr, &walk.entry());
    if (!readOk(rc)) {
        diag(kRollforwardFunction, "Failed to read restore record from history file.", rc);
        return rc;
    }
    if (walk.data().operation != 'R') return 0;
    // A copy, because the reads below overwrite the record that the view points into.
    const std::string imageTime(time14(walk.data().identifier));
    if ((rc = sqluhRewind(h->file))) {
        diag(kRollforwardFunction, "Could not rewind the history file.", rc);
        return rc;
    }
    rc = sqluhNextRecoveryEntry(h, &walk.entry());
    if (!readOk(rc)) {
        diag(kRollforwardFunction, "Failed to read first recovery record from history file.", rc);
        return rc;
    }
    RollforwardTimes t;
    // The log control block is needed only from here on, so a null one is accepted when the
    // history is empty or does not end with a restore.
    if (!log) return SQLUH_RC_UNEXPECTED;
    if ((rc = localDigits(log->rollforwardEndTime, t.t1)) || (rc = localDigits(log->rollforwardOfflineEndTime, t.t2)))
        return rc;
    kvtHistoryEID chainStart = walk.data().eid;
    bool laterChain = false;
    if ((rc = inactivateAfterRollforward(h, walk, imageTime, t, chainStart, laterChain))) return rc;
    return laterChain ? reactivate(h, walk, chainStart, t) : 0;
}

int memoryAsSql(int rc) { return rc == SQLO_NO_MEMORY ? SQLUH_RC_NO_MEMORY : rc; }

}  // namespace

extern "C" int sqluhInsertRestore(SQLUH_ENTRY* restore, const char* folder, const SQLP_DBCB*) {
    SQLUH_HANDLE* h = nullptr;
    int rc = sqluhOpen(&h, folder);
    if (rc < 0) {
        diag(kRestoreFunction, "Failed to begin transaction for history file for restore.", rc);
        return memoryAsSql(rc);
    }
    // A positive code from the open is not a failure and must not stop the steps below.
    rc = 0;
    if (h->header.entryCount > 0) rc = inactivateLater(h, time14(restore->data->identifier));
    if (rc == 0 && (rc = sqluhInsert(h, restore)))
        diag(kRestoreFunction, "Failed to insert restore record into history file.", rc);
    // The second argument commits only if every step worked. An earlier error takes precedence
    // over one from the close.
    const int closed = sqluhClose(&h, rc == 0);
    return memoryAsSql(rc ? rc : closed);
}

extern "C" KVT_EXPORT int sqluhins_rfwd(SQLUH_ENTRY* rollforward, sqle_agent_privatecb* agent, const SQLP_DBCB* log,
                                        void*, void*) {
    SQLUH_HANDLE* h = nullptr;
    if (!agent || !agent->database) return SQLUH_RC_UNEXPECTED;
    int rc = sqluhOpen(&h, agent->database->path);
    if (rc < 0) {
        diag(kRollforwardFunction, "Failed to begin transaction for history file for rolllforward.", rc);
        return memoryAsSql(rc);
    }
    // Must run before the insert: once the rollforward entry is appended it is the newest one, and
    // the restore would no longer be found as the last entry.
    rc = adjustForRollforward(h, log);
    if (rc == 0 && (rc = sqluhInsert(h, rollforward)))
        diag(kRollforwardFunction, "Failed to insert rollforward record into history file.", rc);
    const int closed = sqluhClose(&h, rc == 0);
    return memoryAsSql(rc ? rc : closed);
}
