// A unit's before-image journal in <db>/jrnl/U<unit>.JNL (named after the
// first unit it served): made at an agent's first image (0600, never through
// a link), appended to, synced (at the first sync with its folder) before a
// page it holds may be written changed. When the unit ends the file stays
// open for the agent's next unit, its head marked "between units": the next
// unit writes its own head over it and its entries from the top, so a
// commit neither makes nor removes a file nor syncs the folder. A head left
// naming an ended unit (the mark is not synced) is told apart at restart:
// that unit's end is in the log or the log's head has passed where it began.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "journalformat.h"
#include "logwriter.h"
#include "sqlofile.h"

namespace kvt::txn {

// A page of an object of a kind, as the journal and the unit know it: a
// data page and an index page of one table are imaged apart (page numbers
// keep below 2^24).
inline uint64_t journalPageKey(uint16_t pool, uint16_t object, uint8_t kind, uint32_t page) {
    return uint64_t(pool) << 48 | uint64_t(object) << 32 | uint64_t(kind & 0xFF) << 24 | page;
}

class Journal {
public:
    ~Journal();
    static std::string folderOf(const std::string& dbFolder) { return dbFolder + "/jrnl"; }
    static std::string pathOf(const std::string& dbFolder, uint64_t unit);
    bool exists() const { return handle_ >= 0; }
    // Appends an entry of the unit (the unit's head written at its first,
    // over the file kept from an earlier unit of `owner` or in a new one);
    // synced only by sync().
    int add(const void* owner, const std::string& dbFolder, const JournalHead& unit, const JournalEntry& entry);
    // Syncs what was added; a sync that failed fails every later one.
    int sync();
    // Before the page (journalPageKey) is written: syncs what was added
    // unless the page's image is known durable already (added before the
    // last sync); a page without an image here syncs all.
    int syncFor(uint64_t page);
    // The entries the unit wrote, oldest first.
    int entries(std::vector<JournalEntry>* out);
    // The unit ended: the file is kept for the owner's next unit, its head
    // marked between units; a file that grew large or whose sync failed is
    // closed and removed (on the log's thread when `log` is given).
    int drop(kvt::log::Log* log = nullptr);
    // Closes the file and leaves it for the next restart.
    void close();
    // Closes a file kept between units for `owner` (its log closes or
    // restarts), removed when `remove`; true when there was one.
    bool discardIdle(const void* owner, kvt::log::Log* log, bool remove);
    // Reads a journal file from disk.
    static int read(const std::string& path, JournalHead* head, std::vector<JournalEntry>* entries);
    static int readHead(const std::string& path, JournalHead* head);
    // Removes a journal file and syncs its folder.
    static int remove(const std::string& path);

private:
    void closeAndRemove(kvt::log::Log* log);
    int syncLocked();
    void forgetImages();

    std::mutex mutex_;
    SQLO_FHANDLE handle_ = -1;
    std::string path_;
    const void* owner_ = nullptr;  // the database log whose units the file serves
    bool idle_ = false;            // kept between two units
    uint8_t head_[kJournalHead] = {};
    uint64_t size_ = 0;     // the current unit's bytes
    uint64_t written_ = 0;  // the file's length, stale entries of earlier units included
    bool unsynced_ = false;
    bool folderSynced_ = false;
    // The current unit's images: each page's end in the file, and how far
    // the last sync reached.
    std::unordered_map<uint64_t, uint64_t> imageEnds_;
    uint64_t syncedSize_ = 0;
    int failed_ = 0;  // a sync that failed: what it covered may be lost, so every later sync fails too
};

}  // namespace kvt::txn
