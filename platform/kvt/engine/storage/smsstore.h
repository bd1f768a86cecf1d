// An SMS pool: a folder per container, a file per object and kind
// (objectFileName) in the container of its object id's turn, the pages of
// an object at page number times page size; the object table in
// objects.tbl of the first container.
#pragma once

#include <map>
#include <mutex>
#include <set>

#include "poolstore.h"

namespace kvt::storage {

class SmsStore : public PoolStore {
public:
    SmsStore(const PoolDef& pool, std::vector<std::string> folders);

    int create() override;
    int open() override;
    int destroy() override;
    int createObject(ObjectKey key, uint32_t pages, const ObjectEntry& record) override;
    int deleteObject(ObjectKey key) override;
    int truncateObject(ObjectKey key, uint32_t pages, bool release) override;
    int objectPages(ObjectKey key, uint32_t& pages) override;
    int mapPages(ObjectKey key, uint32_t first, uint32_t count, bool allocate, std::vector<Run>& runs) override;
    int poolPageOf(ObjectKey key, uint32_t objectPage, uint32_t& poolPage) override;
    int setRecord(ObjectKey key, const ObjectEntry& entry) override;
    bool holdsObject(uint16_t object) override;
    void objectMap(uint8_t* map) override;
    uint32_t highWater() override;
    uint32_t totalPages() override;
    int directIO(ObjectKey key, bool& direct) override;
    // Pays the folder syncs the objects made during a restore owe, then
    // gives the files to sync.
    int syncSet(ObjectKey key, bool all, std::vector<std::shared_ptr<DataFile>>& files) override;
    int settleCreated() override;
    void startWriteBack(ObjectKey key) override;
    int switchVersion(ObjectKey original, ObjectKey shadow) override;

private:
    static uint32_t slot(ObjectKey key) { return (uint32_t(key.object) << 8) | key.kind; }
    static ObjectKey keyOf(uint32_t slot) { return {static_cast<uint16_t>(slot >> 8), static_cast<uint8_t>(slot)}; }
    std::string pathOf(ObjectKey key) const;
    // The object's open file; null when the object does not exist.
    int fileOf(ObjectKey key, std::shared_ptr<DataFile>& file);
    int scanFolder(const std::string& folder);
    // Syncs a container folder after its object files changed (counted).
    int syncFolder(const std::string& folder);
    int readTable();
    int saveTable(const ObjectTable& table);
    int pagesOf(uint32_t slot, uint32_t& pages);

    uint16_t poolId_;
    uint32_t pageSize_;
    std::vector<std::string> folders_;
    // Under the latch: the objects (their paths, opened when first used,
    // under filesMutex_) and the object table.
    std::map<uint32_t, std::string> paths_;
    std::mutex filesMutex_;
    std::map<uint32_t, std::shared_ptr<DataFile>> files_;
    ObjectTable saved_;  // under the latch: the table as objects.tbl holds it
    // The folders whose new entries are not synced yet: an object made
    // while the pool is being restored leaves its folder's sync to the
    // pool's next sync or the restore's end, so that the objects made in
    // one step share it. Held across the syncs that pay them, so that no
    // caller sees a folder paid before its sync has ended.
    std::mutex owedMutex_;
    std::set<std::string> owedFolders_;
};

}  // namespace kvt::storage
