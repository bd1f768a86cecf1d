#include "journal.h"

#include <sys/stat.h>

#include <cstdio>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofolder.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// A file that grew past this for one unit is not kept for the next: a
// restart reads a journal whole, the earlier units' entries too.
constexpr uint64_t kKeepLimit = uint64_t(4) << 20;
constexpr size_t kReadLimit = size_t(1) << 34;

}  // namespace

Journal::~Journal() {
    if (handle_ < 0) return;
    sqloclose(handle_);
    // Kept between units, it holds nothing a restart needs.
    if (idle_) sqlodelete(path_.c_str(), 0);
}

std::string Journal::pathOf(const std::string& dbFolder, uint64_t unit) {
    char name[32];
    std::snprintf(name, sizeof name, "/U%016llx.JNL", static_cast<unsigned long long>(unit));
    return folderOf(dbFolder) + name;
}

int Journal::add(const void* owner, const std::string& dbFolder, const JournalHead& unit, const JournalEntry& entry) {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ >= 0 && idle_ && (owner_ != owner || path_.rfind(folderOf(dbFolder) + "/", 0) != 0))
        closeAndRemove(nullptr);
    if (handle_ >= 0 && idle_) {
        // The unit's head over the last unit's: the entries left behind fail under it.
        encodeJournalHead(unit, head_);
        size_t done = 0;
        if (int rc = kvtWriteAt(handle_, head_, sizeof head_, 0, &done)) {
            closeAndRemove(nullptr);
            return rc;
        }
        idle_ = false;
        size_ = kJournalHead;
        forgetImages();
        KVT_KILLPOINT("journal.reuse");
    }
    if (handle_ < 0) {
        const std::string folder = folderOf(dbFolder);
        if (::mkdir(folder.c_str(), 0700) == 0) sqlofsyncFolder(dbFolder.c_str());
        path_ = pathOf(dbFolder, unit.unit);
        SQLO_FHANDLE h = -1;
        int rc = sqloopenp(path_.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_NO_LINK,
                           0600, &h);
        if (rc == SQLO_FILE_EXISTED) {
            // A unit's id is never given twice: a file of its name is another's.
            sqloclose(h);
            logError(kJournal, 10, "The journal " + path_ + " exists already");
            return SQLP_JOURNAL_DAMAGED;
        }
        if (rc) return rc;
        // Neither the head nor the folder entry is synced yet: the first
        // sync, before any page of the unit may be written, syncs both.
        encodeJournalHead(unit, head_);
        size_t done = 0;
        if ((rc = kvtWriteAt(h, head_, sizeof head_, 0, &done))) {
            sqloclose(h);
            sqlodelete(path_.c_str(), 0);
            return rc;
        }
        folderSynced_ = false;
        handle_ = h;
        owner_ = owner;
        idle_ = false;
        size_ = written_ = kJournalHead;
        forgetImages();
    }
    const std::vector<uint8_t> bytes = encodeJournalEntry(entry, head_);
    size_t done = 0;
    if (int rc = kvtWriteAt(handle_, bytes.data(), bytes.size(), size_, &done)) return rc;
    size_ += bytes.size();
    written_ = std::max(written_, size_);
    unsynced_ = true;
    imageEnds_[journalPageKey(entry.poolId, entry.objectId, entry.kind, entry.objectPage)] = size_;
    KVT_KILLPOINT("journal.write");
    return 0;
}

void Journal::forgetImages() {
    imageEnds_.clear();
    syncedSize_ = 0;
}

int Journal::sync() {
    std::lock_guard<std::mutex> g(mutex_);
    return syncLocked();
}

int Journal::syncFor(uint64_t page) {
    std::lock_guard<std::mutex> g(mutex_);
    if (failed_) return failed_;
    // An image that the last sync covered is durable: the entries added
    // since belong to other pages and wait for a write of theirs.
    const auto it = imageEnds_.find(page);
    if (it != imageEnds_.end() && it->second <= syncedSize_) return 0;
    return syncLocked();
}

int Journal::syncLocked() {
    if (failed_) return failed_;
    if (handle_ < 0 || !unsynced_) return 0;
    if (int rc = sqlofsync(handle_)) return failed_ = rc;
    if (!folderSynced_) {
        if (int rc = sqlofsyncFolder(path_.substr(0, path_.rfind('/')).c_str())) return failed_ = rc;
        folderSynced_ = true;
    }
    unsynced_ = false;
    syncedSize_ = size_;
    KVT_KILLPOINT("journal.sync");
    return 0;
}

int Journal::entries(std::vector<JournalEntry>* out) {
    std::lock_guard<std::mutex> g(mutex_);
    out->clear();
    if (handle_ < 0 || idle_) return 0;
    // The unit's bytes only: what lies past them is earlier units'.
    std::vector<uint8_t> bytes(size_);
    size_t got = 0;
    if (int rc = kvtReadAt(handle_, bytes.data(), bytes.size(), 0, &got)) return rc;
    JournalHead head;
    std::string why;
    if (got != bytes.size() || !decodeJournal(bytes.data(), got, &head, out, &why)) {
        logError(kJournal, 20, "The journal " + path_ + " cannot be read: " + (why.empty() ? "it is short" : why));
        return SQLP_JOURNAL_DAMAGED;
    }
    return 0;
}

void Journal::closeAndRemove(kvt::log::Log* log) {
    sqloclose(handle_);
    handle_ = -1;
    idle_ = unsynced_ = false;
    failed_ = 0;
    size_ = written_ = 0;
    forgetImages();
    if (log) log->removeLater(path_);
    else sqlodelete(path_.c_str(), 0);
}

int Journal::drop(kvt::log::Log* log) {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ < 0) return 0;
    int rc = 0;
    if (failed_ || written_ > kKeepLimit || !log) {
        closeAndRemove(log);
    } else {
        // Between units. The mark needs no sync: a head naming this unit
        // names one whose end is in the log, and restart passes it over.
        encodeJournalHead(JournalHead{}, head_);
        size_t done = 0;
        rc = kvtWriteAt(handle_, head_, sizeof head_, 0, &done);
        if (rc) closeAndRemove(log);
        else idle_ = true, unsynced_ = false, size_ = 0, forgetImages();
    }
    KVT_KILLPOINT("uow.dropjournal");
    return rc;
}

void Journal::close() {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ >= 0) sqloclose(handle_);
    handle_ = -1;
    idle_ = unsynced_ = false;
    failed_ = 0;
    forgetImages();
}

bool Journal::discardIdle(const void* owner, kvt::log::Log* log, bool remove) {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ < 0 || !idle_ || owner_ != owner) return false;
    if (remove) {
        closeAndRemove(log);
    } else {
        sqloclose(handle_);
        handle_ = -1;
        idle_ = false;
    }
    return true;
}

int Journal::read(const std::string& path, JournalHead* head, std::vector<JournalEntry>* entries) {
    std::string bytes;
    if (int rc = readSmallFile(path.c_str(), kReadLimit, bytes)) return rc;
    std::string why;
    if (!decodeJournal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), head, entries, &why)) {
        logError(kJournal, 20, "The journal " + path + " cannot be read: " + why);
        return SQLP_JOURNAL_DAMAGED;
    }
    return 0;
}

int Journal::readHead(const std::string& path, JournalHead* head) {
    std::string bytes;
    if (int rc = readSmallFile(path.c_str(), kReadLimit, bytes)) return rc;
    if (!decodeJournalHead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), head)) {
        logError(kJournal, 30, "The journal " + path + " cannot be read: its head is not a journal's");
        return SQLP_JOURNAL_DAMAGED;
    }
    return 0;
}

int Journal::remove(const std::string& path) {
    int rc = sqlodelete(path.c_str(), 0);
    if (rc == SQLO_NOT_FOUND) rc = 0;
    if (rc == 0) rc = sqlofsyncFolder(path.substr(0, path.rfind('/')).c_str());
    return rc;
}

}  // namespace kvt::txn
