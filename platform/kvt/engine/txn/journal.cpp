#include "journal.h"

#include <sys/stat.h>

#include <cstdio>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofolder.h"
#include "txnlog.h"

namespace kvt::txn {

Journal::~Journal() {
    if (handle_ >= 0) sqloclose(handle_);
}

std::string Journal::pathOf(const std::string& dbFolder, uint64_t unit) {
    char name[32];
    std::snprintf(name, sizeof name, "/U%016llx.JNL", static_cast<unsigned long long>(unit));
    return folderOf(dbFolder) + name;
}

int Journal::add(const std::string& dbFolder, uint64_t unit, const JournalEntry& entry) {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ < 0) {
        const std::string folder = folderOf(dbFolder);
        if (::mkdir(folder.c_str(), 0700) == 0) sqlofsyncFolder(dbFolder.c_str());
        path_ = pathOf(dbFolder, unit);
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
        uint8_t head[kJournalHead];
        encodeJournalHead(unit, head);
        size_t done = 0;
        if ((rc = kvtWriteAt(h, head, sizeof head, 0, &done))) {
            sqloclose(h);
            sqlodelete(path_.c_str(), 0);
            return rc;
        }
        folderSynced_ = false;
        handle_ = h;
        size_ = kJournalHead;
    }
    const std::vector<uint8_t> bytes = encodeJournalEntry(entry);
    size_t done = 0;
    if (int rc = kvtWriteAt(handle_, bytes.data(), bytes.size(), size_, &done)) return rc;
    size_ += bytes.size();
    unsynced_ = true;
    KVT_KILLPOINT("journal.write");
    return 0;
}

int Journal::sync() {
    std::lock_guard<std::mutex> g(mutex_);
    if (failed_) return failed_;
    if (handle_ < 0 || !unsynced_) return 0;
    if (int rc = sqlofsync(handle_)) return failed_ = rc;
    if (!folderSynced_) {
        if (int rc = sqlofsyncFolder(path_.substr(0, path_.rfind('/')).c_str())) return failed_ = rc;
        folderSynced_ = true;
    }
    unsynced_ = false;
    KVT_KILLPOINT("journal.sync");
    return 0;
}

int Journal::entries(std::vector<JournalEntry>* out) {
    std::lock_guard<std::mutex> g(mutex_);
    out->clear();
    if (handle_ < 0) return 0;
    uint64_t unit = 0;
    return read(path_, &unit, out);
}

int Journal::drop(kvt::log::Log* log) {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ < 0) return 0;
    sqloclose(handle_);
    handle_ = -1;
    unsynced_ = false;
    failed_ = 0;
    // The removal is made durable before the log's head can pass the unit's
    // end record (the log removes what it was asked to and syncs the folder
    // before it moves its head): until then a journal that a crash brings
    // back meets its unit's end in the log.
    int rc = 0;
    if (log) log->removeLater(path_);
    else rc = sqlodelete(path_.c_str(), 0);
    KVT_KILLPOINT("uow.dropjournal");
    return rc == SQLO_NOT_FOUND ? 0 : rc;
}

void Journal::close() {
    std::lock_guard<std::mutex> g(mutex_);
    if (handle_ >= 0) sqloclose(handle_);
    handle_ = -1;
    unsynced_ = false;
    failed_ = 0;
}

int Journal::read(const std::string& path, uint64_t* unit, std::vector<JournalEntry>* entries) {
    std::string bytes;
    if (int rc = readSmallFile(path.c_str(), size_t(1) << 34, bytes)) return rc;
    std::string why;
    if (!decodeJournal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), unit, entries, &why)) {
        logError(kJournal, 20, "The journal " + path + " cannot be read: " + why);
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
