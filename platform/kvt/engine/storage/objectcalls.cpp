// The object calls: making, sizing, cutting and deleting objects, their
// extents, their versions and their object table records.
#include <algorithm>

#include "database.h"
#include "kvtexport.h"
#include "pageformat.h"
#include "records.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

// The database and pool of a call on an object.
struct Target {
    SQLB_GLOBALS* db = nullptr;
    std::shared_ptr<Pool> pool;
};

int targetOf(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, Target& t) {
    t.db = globalsOf(globals);
    if (!t.db || !object || (object->kind & SQLB_OBJ_KIND_MASK) > SQLB_OBJ_BLOCK_MAP) return SQLB_REQUEST_NOT_VALID;
    t.pool = poolOf(t.db, object->poolId);
    return t.pool ? 0 : SQLB_POOL_NOT_FOUND;
}

// Drops the object's cached pages from `first` on, unwritten: they are
// being cut away or deleted.
int dropPages(const Target& t, const SQLB_OBJECT_DESC& object, uint32_t first) {
    PageSelection s = objectSelection(*t.pool, object);
    s.first = first;
    return t.pool->cache->purge(s, true);
}

int truncate(const Target& t, const SQLB_OBJECT_DESC& object, uint32_t pages, bool release) {
    if (int rc = dropPages(t, object, pages)) return rc;
    int rc = t.pool->store->truncateObject(keyOf(object), pages, release);
    if (rc) logFailure(kLogPool, 10, "object " + std::to_string(object.objectId) + " of pool " +
                                         std::to_string(object.poolId) + " cannot be cut",
                       rc);
    return rc;
}

// The target of an object table call: its own code for a pool that the
// database does not define.
int recordTargetOf(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, const void* record, Target& t) {
    const int rc = targetOf(globals, object, t);
    if (rc == SQLB_POOL_NOT_FOUND) return SQLB_POOL_NOT_DEFINED;
    return rc ? rc : record ? 0 : SQLB_REQUEST_NOT_VALID;
}

// What a record's absence means: no object of the table at all, or none of its kind.
int missingRecord(const Target& t, const SQLB_OBJECT_DESC& object) {
    return t.pool->store->holdsObject(object.objectId) ? SQLD_RECORD_NOT_FOUND : SQLD_TABLE_NOT_FOUND;
}

bool samePair(const SQLB_OBJECT_DESC& a, const SQLB_OBJECT_DESC& b) {
    return a.poolId == b.poolId && a.objectId == b.objectId && (a.kind & SQLB_OBJ_KIND_MASK) == (b.kind & SQLB_OBJ_KIND_MASK);
}

}  // namespace

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbCreateObject(SQLB_OBJECT_DESC* object, uint32_t units, SQLB_GLOBALS* globals) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (units > uint32_t(SQLB_MAX_POOL_PAGE) + 1) return SQLD_MAX_PAGE_REACHED;
    ObjectEntry record;
    record.wordA = object->wordA;
    record.wordB = object->wordB;
    record.lsn = object->lifeLSN;
    int rc = t.pool->store->createObject(keyOf(*object), units, record);
    if (rc == 0) rc = dropPages(t, *object, 0);  // pages of an earlier object of the id are not this one's
    if (rc && rc != SQLO_FILE_EXISTED)
        logFailure(kLogPool, 11, "object " + std::to_string(object->objectId) + " of pool " + std::to_string(object->poolId) +
                                     " cannot be made",
                   rc);
    return rc;
}

extern "C" KVT_EXPORT int sqlbSetupObjDesc(SQLB_OBJECT_DESC* object, SQLB_GLOBALS* globals) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    object->poolType = t.pool->kind;
    object->pageSize = t.pool->pageSize;
    object->extentSize = t.pool->extentSize;
    object->key = (uint32_t(object->objectId) << 16) ^ (uint32_t(object->kind) << 24) ^ object->poolId;
    return 0;
}

extern "C" KVT_EXPORT int sqlbGetObjSize(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t unitBytes,
                                         uint32_t* size) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (!size || unitBytes == 0) return SQLB_REQUEST_NOT_VALID;
    uint32_t pages = 0;
    if (int rc = t.pool->store->objectPages(keyOf(*object), pages)) return rc;
    const uint64_t bytes = uint64_t(pages) * t.pool->pageSize;
    *size = static_cast<uint32_t>(std::min<uint64_t>((bytes + unitBytes - 1) / unitBytes, UINT32_MAX));
    return 0;
}

extern "C" KVT_EXPORT int sqlbTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals,
                                             uint32_t option) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    return truncate(t, *object, pages, (option & SQLB_TRUNCATE_RELEASE) != 0);
}

extern "C" KVT_EXPORT int sqlbSMSTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    return t.pool->kind == SQLB_POOL_SMS ? truncate(t, *object, pages, true) : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbDMSTruncateObject(SQLB_OBJECT_DESC* object, uint32_t pages, SQLB_GLOBALS* globals) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    return t.pool->kind == SQLB_POOL_DMS ? truncate(t, *object, pages, true) : SQLB_REQUEST_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlbDMSDeleteObject(SQLB_OBJECT_DESC* object, SQLB_GLOBALS* globals) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (int rc = dropPages(t, *object, 0)) return rc;
    return t.pool->store->deleteObject(keyOf(*object));
}

extern "C" KVT_EXPORT int sqlbLoadGetExtent(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t objectPage,
                                            uint32_t* poolPage, SQLB_PAGE* page) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (!poolPage) return SQLB_REQUEST_NOT_VALID;
    if (int rc = t.pool->store->growForLoad(keyOf(*object), objectPage)) return rc;
    if (int rc = t.pool->store->poolPageOf(keyOf(*object), objectPage, *poolPage)) return rc;
    if (page) {
        kvtPut32(bytesOf(page), t.pool->pageSize, SQLBF_page_object_page, objectPage);
        kvtPut32(bytesOf(page), t.pool->pageSize, SQLBF_page_pool_page, *poolPage);
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlbDMSMapObj2Pool(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, uint32_t objectPage,
                                             uint32_t* poolPage) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (!poolPage) return SQLB_REQUEST_NOT_VALID;
    return t.pool->store->poolPageOf(keyOf(*object), objectPage, *poolPage);
}

extern "C" KVT_EXPORT int sqlbCreateVersionEntry(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* original,
                                                 const SQLB_OBJECT_DESC* shadow) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db || !original || !shadow) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->versionsMutex);
    std::erase_if(db->versions, [shadow](const SQLB_VERSION_ENTRY& v) { return samePair(v.shadow, *shadow); });
    db->versions.push_back({*original, *shadow});
    return 0;
}

extern "C" KVT_EXPORT int sqlbLookUpVersionEntry(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* shadow,
                                                 SQLB_VERSION_ENTRY** entry) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db || !shadow || !entry) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> lock(db->versionsMutex);
    for (SQLB_VERSION_ENTRY& v : db->versions)
        if (samePair(v.shadow, *shadow)) {
            *entry = &v;
            return 0;
        }
    return SQLD_RECORD_NOT_FOUND;
}

extern "C" KVT_EXPORT int sqlbSwitchVersion(SQLB_GLOBALS* globals, SQLB_VERSION_ENTRY* entry) {
    Target t;
    if (!entry) return SQLB_REQUEST_NOT_VALID;
    if (int rc = targetOf(globals, &entry->original, t)) return rc;
    if (entry->shadow.poolId != entry->original.poolId) return SQLB_REQUEST_NOT_VALID;  // a switch within one pool
    // Neither object keeps cached pages: after the switch they would name
    // the other's contents. Changed ones are written first.
    for (const SQLB_OBJECT_DESC* o : {&entry->original, &entry->shadow})
        if (int rc = t.pool->cache->purge(objectSelection(*t.pool, *o), false)) return rc;
    int rc = t.pool->store->switchVersion(keyOf(entry->original), keyOf(entry->shadow));
    if (rc) {
        logFailure(kLogPool, 12, "the versions of object " + std::to_string(entry->original.objectId) + " of pool " +
                                     std::to_string(entry->original.poolId) + " cannot be switched",
                   rc);
        return rc;
    }
    std::lock_guard<std::mutex> lock(t.db->versionsMutex);
    t.db->versions.remove_if([entry](const SQLB_VERSION_ENTRY& v) { return &v == entry; });
    return 0;
}

extern "C" KVT_EXPORT int sqldoftc(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, SQLD_OTR* record, uint32_t,
                                   uint32_t) {
    Target t;
    if (int rc = recordTargetOf(globals, object, record, t)) return rc;
    ObjectEntry entry;
    if (t.pool->store->record(keyOf(*object), entry) != 0) return missingRecord(t, *object);
    *record = {entry.wordA, entry.wordB, entry.lsn, entry.state};
    return 0;
}

extern "C" KVT_EXPORT int sqldoupd(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, const SQLD_OTR* record,
                                   uint32_t) {
    Target t;
    if (int rc = recordTargetOf(globals, object, record, t)) return rc;
    ObjectEntry entry;
    entry.wordA = record->wordA;
    entry.wordB = record->wordB;
    entry.lsn = record->objectLSN;
    entry.state = record->state;
    const int rc = t.pool->store->setRecord(keyOf(*object), entry);
    return rc == SQLO_NOT_FOUND ? missingRecord(t, *object) : rc;
}

extern "C" KVT_EXPORT int kvtStorageUsesDirectIO(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC* object, int* direct) {
    Target t;
    if (int rc = targetOf(globals, object, t)) return rc;
    if (!direct) return SQLB_REQUEST_NOT_VALID;
    bool d = false;
    int rc = t.pool->store->directIO(keyOf(*object), d);
    *direct = d ? 1 : 0;
    return rc;
}
