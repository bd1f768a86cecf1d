/*
 * Builds the store for a pool's kind and holds the base behaviour its stores inherit: refusals for
 * pool-page lookups, load growth through mapPages, and a sync that collects files, then syncs
 * them. Only the record lookup latches here; growth and sync leave that to the virtual calls.
 */
#include "poolstore.h"

#include <algorithm>

#include "dmsstore.h"
#include "kvtnumbers.h"
#include "latchhold.h"
#include "smsstore.h"

namespace kvt::storage {

namespace {

// A container's path as the system takes it: '\' a separator as '/',
// relative to the database folder unless absolute.
std::string resolved(const std::string& path, const std::string& databaseFolder) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // An empty path reads its terminating zero here and resolves to the folder plus a slash.
    return p[0] == '/' ? p : databaseFolder + "/" + p;
}

}  // namespace

std::unique_ptr<PoolStore> PoolStore::make(const PoolDef& pool, const std::string& databaseFolder) {
    std::vector<std::string> paths;
    for (const ContainerDef& c : pool.containers) paths.push_back(resolved(c.path, databaseFolder));
    if (pool.kind == SQLB_POOL_DMS) return std::make_unique<DmsStore>(pool, std::move(paths));
    return std::make_unique<SmsStore>(pool, std::move(paths));
}

int PoolStore::mapPoolPages(uint32_t, uint32_t, bool, std::vector<Run>& runs) {
    runs.clear();
    return SQLB_REQUEST_NOT_VALID;  // an SMS pool's pages are its objects'
}

bool PoolStore::ownerOf(uint32_t, ObjectKey&, uint32_t&) { return false; }

int PoolStore::growForLoad(ObjectKey key, uint32_t objectPage) {
    std::vector<Run> runs;
    return mapPages(key, objectPage, 1, true, runs);
}

int PoolStore::sync(ObjectKey key, bool all) {
    std::vector<std::shared_ptr<DataFile>> files;
    const int first = syncSet(key, all, files);
    // Runs even when syncSet failed; that earlier failure is then the one returned.
    const int synced = syncFiles(files);
    return first ? first : synced;
}

int PoolStore::record(ObjectKey key, ObjectEntry& entry) {
    LatchHold hold(latch_, false);
    const ObjectEntry* found = table_.find(key.object, key.kind);
    if (!found) return SQLO_NOT_FOUND;
    // Copied under the latch, so later table changes cannot reach the caller's entry.
    entry = *found;
    return 0;
}

}  // namespace kvt::storage
