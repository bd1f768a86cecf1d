// Where a pool's pages lie: the containers of an SMS pool (a folder each,
// a file per object and kind) or of a DMS pool (files of extents, with the
// object table in extent 1). A store guards itself with its latch; it
// never calls the page cache, so the cache may call it while it holds a
// frame, and its callers purge the cache before they cut or drop objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafile.h"
#include "objecttable.h"
#include "pooldef.h"
#include "sqlolatch.h"

namespace kvt::storage {

// Pages that follow each other in one file.
struct Run {
    std::shared_ptr<DataFile> file;
    uint64_t offset = 0;  // bytes
    uint32_t pages = 0;
};

// An object of a pool: its id and kind.
struct ObjectKey {
    uint16_t object = 0;
    uint8_t kind = 0;
};

class PoolStore {
public:
    // The store of a pool: its containers' paths resolved against the
    // database folder.
    static std::unique_ptr<PoolStore> make(const PoolDef& pool, const std::string& databaseFolder);
    virtual ~PoolStore() = default;

    // Makes the containers of a new pool (synced); removes what it made on failure.
    virtual int create() = 0;
    // Opens the containers of a pool and reads its object table; repairs
    // what a crash left between the two renames of a version switch.
    virtual int open() = 0;
    // Removes the containers with everything in them.
    virtual int destroy() = 0;

    virtual int createObject(ObjectKey key, uint32_t pages, const ObjectEntry& record) = 0;
    virtual int deleteObject(ObjectKey key) = 0;
    virtual int truncateObject(ObjectKey key, uint32_t pages, bool release) = 0;
    // The object's pages (SQLO_NOT_FOUND when it does not exist).
    virtual int objectPages(ObjectKey key, uint32_t& pages) = 0;
    // The runs of the object's pages [first, first + count): with
    // `allocate` a DMS object gets the extents it lacks, else pages past
    // its extents end the runs early (fewer pages than asked).
    virtual int mapPages(ObjectKey key, uint32_t first, uint32_t count, bool allocate, std::vector<Run>& runs) = 0;
    // A load's growth: the extent holding `objectPage` allocated. The load
    // syncs its object before a consistency point counts its pages, so a
    // store may make the growth durable at that sync instead of at once.
    virtual int growForLoad(ObjectKey key, uint32_t objectPage);
    // The pool page of an object page (without allocating); SQLO_END_OF_FILE past the object.
    virtual int poolPageOf(ObjectKey key, uint32_t objectPage, uint32_t& poolPage) = 0;
    // DMS: the runs of pool pages [first, first + count), which a write may
    // not direct at the tags and the object table; the object that owns a
    // pool page.
    virtual int mapPoolPages(uint32_t first, uint32_t count, bool forWrite, std::vector<Run>& runs);
    virtual bool ownerOf(uint32_t poolPage, ObjectKey& key, uint32_t& objectPage);

    // The object's record (SQLO_NOT_FOUND when it has none).
    int record(ObjectKey key, ObjectEntry& entry);
    virtual int setRecord(ObjectKey key, const ObjectEntry& entry) = 0;
    virtual bool holdsObject(uint16_t object) = 0;
    virtual void objectMap(uint8_t* map) = 0;
    virtual uint32_t highWater() = 0;
    virtual uint32_t totalPages() = 0;
    // Whether the object's file, or the pool's containers, have direct I/O.
    virtual int directIO(ObjectKey key, bool& direct) = 0;
    // Syncs the files the object's pages lie in (all of the pool's with `all`).
    int sync(ObjectKey key, bool all);
    // The first half of sync(): does what must be durable before the files
    // count (an SMS pool's owed folder entries, a DMS pool's object table)
    // and adds the files to sync to `files`, which the caller then syncs,
    // with other stores' files if it likes (syncFiles). Answers the first
    // failure; the files are added in any case.
    virtual int syncSet(ObjectKey key, bool all, std::vector<std::shared_ptr<DataFile>>& files) = 0;
    // Makes durable what the objects made during a restore still owe (an
    // SMS pool's folder entries; sync() does it too); called before the
    // pool leaves its restore.
    virtual int settleCreated() { return 0; }
    // Starts writing what was written to the object's files, without waiting.
    virtual void startWriteBack(ObjectKey key) = 0;
    // Puts the shadow's pages in the original's place (both of this pool).
    virtual int switchVersion(ObjectKey original, ObjectKey shadow) = 0;
    // While a restore writes the pool back, its writes may reach every page
    // of the containers (a DMS pool's tags and object table among them);
    // open() then reads what it wrote. Nothing relies on the objects it
    // makes being durable before the pool's sync or the restore's end (the
    // database stays restore pending until then), so their folder entries
    // are synced together there.
    void setRestoring(bool restoring) { restoring_.store(restoring, std::memory_order_release); }
    bool restoring() const { return restoring_.load(std::memory_order_acquire); }

    // The syncs of container folders made for the object files (counted
    // since the store was made).
    uint64_t folderSyncs() const { return folderSyncs_.load(std::memory_order_relaxed); }

protected:
    std::atomic<bool> restoring_{false};
    std::atomic<uint64_t> folderSyncs_{0};
    SQLO_LATCH latch_{};
    ObjectTable table_;  // under the latch
};

// The object's SMS file name: O<object, 5 digits><the kind's suffix>.
std::string objectFileName(ObjectKey key);

}  // namespace kvt::storage
