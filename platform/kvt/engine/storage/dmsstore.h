// A DMS pool: container files made to their size, the pool's extents
// numbered over the containers in order. Extent 0 of each container holds
// its tag (tables/storagerecords.def, TAG); the pool's extent 1 holds the
// object table in two copies (the first and second half of the extent),
// written in turn and each synced before it counts, so that a crash leaves
// one whole. A load's growth is written into the older copy without a sync
// and counts from the next sync of the pool (every later growth rewrites
// that same copy), so a crash in between leaves the synced copy whole. An object grows by whole extents; its pages are the pages of
// its extents, in object order.
#pragma once

#include "poolstore.h"

namespace kvt::storage {

class DmsStore : public PoolStore {
public:
    DmsStore(const PoolDef& pool, std::vector<std::string> files);

    int create() override;
    int open() override;
    int destroy() override;
    int createObject(ObjectKey key, uint32_t pages, const ObjectEntry& record) override;
    int deleteObject(ObjectKey key) override;
    int truncateObject(ObjectKey key, uint32_t pages, bool release) override;
    int objectPages(ObjectKey key, uint32_t& pages) override;
    int mapPages(ObjectKey key, uint32_t first, uint32_t count, bool allocate, std::vector<Run>& runs) override;
    int growForLoad(ObjectKey key, uint32_t objectPage) override;
    int poolPageOf(ObjectKey key, uint32_t objectPage, uint32_t& poolPage) override;
    int mapPoolPages(uint32_t first, uint32_t count, bool forWrite, std::vector<Run>& runs) override;
    bool ownerOf(uint32_t poolPage, ObjectKey& key, uint32_t& objectPage) override;
    int setRecord(ObjectKey key, const ObjectEntry& entry) override;
    bool holdsObject(uint16_t object) override;
    void objectMap(uint8_t* map) override;
    uint32_t highWater() override;
    uint32_t totalPages() override;
    int directIO(ObjectKey key, bool& direct) override;
    int syncSet(ObjectKey key, bool all, std::vector<std::shared_ptr<DataFile>>& files) override;
    void startWriteBack(ObjectKey key) override;
    int switchVersion(ObjectKey original, ObjectKey shadow) override;

private:
    struct Container {
        std::string path;
        uint32_t pages = 0;
        uint32_t firstExtent = 0;  // its tag extent's pool number
        std::shared_ptr<DataFile> file;
    };
    // Who holds an extent: an object (its index among the object's
    // extents), or nobody.
    struct Owner {
        bool used = false;
        ObjectKey key;
        uint32_t index = 0;
    };

    uint32_t extents() const { return totalExtents_; }
    std::vector<uint32_t> reservedExtents() const;
    // The container and byte offset of a pool page.
    const Container& containerOf(uint32_t extent) const;
    // Extents an object gives back read as zeros again (holes, else zeros
    // written), synced before the map frees them.
    int clearExtents(const std::vector<uint32_t>& extents);
    uint64_t offsetOf(uint32_t poolPage) const;
    bool reserved(uint32_t extent) const;
    std::vector<uint8_t> tagOf(const Container& c, uint16_t index) const;
    int checkTag(const Container& c, uint16_t index);
    int readTable();
    // Writes `next` into the older copy and syncs it; on success it is the table.
    int commit(ObjectTable next);
    // The same without the sync: `next` is the table at once, its copy
    // counts once settle() has synced it.
    int commitUnsynced(ObjectTable next);
    int commitTable(ObjectTable next, bool synced);
    int settle();
    int takeExtents(ObjectTable& table, ObjectEntry& entry, uint32_t extents);
    void addRuns(const ObjectEntry& entry, uint32_t first, uint32_t count, std::vector<Run>& runs) const;
    void rebuildOwners();

    uint16_t poolId_;
    uint32_t pageSize_;
    uint32_t extentSize_;
    SQLP_LSN lifeLsn_;
    std::vector<Container> containers_;
    uint32_t totalExtents_ = 0;
    // Under the latch: the table, which copy holds it, the owners.
    int activeCopy_ = 0;
    bool unsettled_ = false;  // the older copy holds a newer, unsynced table
    std::vector<Owner> owners_;
};

}  // namespace kvt::storage
