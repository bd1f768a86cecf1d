// A unit's before-image journal <db>/jrnl/U<unit>.JNL: made at the unit's
// first image (0600, never through a link), appended to, synced (at the
// first sync with its folder) before a page it holds may be written
// changed, and removed once the unit has ended.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "journalformat.h"
#include "logwriter.h"
#include "sqlofile.h"

namespace kvt::txn {

class Journal {
public:
    ~Journal();
    static std::string folderOf(const std::string& dbFolder) { return dbFolder + "/jrnl"; }
    static std::string pathOf(const std::string& dbFolder, uint64_t unit);
    bool exists() const { return handle_ >= 0; }
    // Appends an entry (made at the first); synced only by sync().
    int add(const std::string& dbFolder, uint64_t unit, const JournalEntry& entry);
    // Syncs what was added; a sync that failed fails every later one.
    int sync();
    // The entries written, oldest first.
    int entries(std::vector<JournalEntry>* out);
    // Closes and removes the file: on the log's thread when `log` is given.
    int drop(kvt::log::Log* log = nullptr);
    // Closes the file and leaves it for the next restart.
    void close();
    // Reads a journal file from disk.
    static int read(const std::string& path, uint64_t* unit, std::vector<JournalEntry>* entries);
    // Removes a journal file and syncs its folder.
    static int remove(const std::string& path);

private:
    std::mutex mutex_;
    SQLO_FHANDLE handle_ = -1;
    std::string path_;
    uint64_t size_ = 0;
    bool unsynced_ = false;
    bool folderSynced_ = false;
    int failed_ = 0;  // a sync that failed: what it covered may be lost, so every later sync fails too
};

}  // namespace kvt::txn
