/*
 * Stores a DMS pool's objects in container files of fixed size, whose extents are numbered through
 * from the first container to the last. Each container's first extent carries its tag, and pool
 * extent 1 holds two copies of the object table, which lists the extents of each object. create or
 * open must succeed before pages are mapped. A change to the table is made on a copy under the
 * exclusive latch, written over the older copy on disk and only then put in place in memory;
 * lookups take the latch shared. A load's growth may leave its table write unsynced until settle,
 * which syncSet calls first.
 */
#include "dmsstore.h"

#include <algorithm>
#include <cstring>

#include "crc32c.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "latchhold.h"
#include "records.h"
#include "sqlofolder.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

// Exactly eight characters with no terminating zero, so sizeof is the number of bytes tagOf
// copies.
constexpr char kTagMarker[8] = {'K', 'V', 'T', 'D', 'M', 'S', 'C', 'T'};
// Extent 0 is the first container's tag extent, so the table takes the next one. It is read and
// written through containers_[0], which must therefore span at least two extents.
constexpr uint32_t kTableExtent = 1;

// Expects a path with a slash: "a/b/c" gives "a/b", while a path without one comes back whole.
std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

// The order of `files` matches pool.containers and fixes the extent numbers. With extents of 32
// pages, containers of 1000 and 640 pages get 31 and 20 extents: the second starts at extent 31,
// the total is 51, and the first one's last 8 pages belong to no extent.
DmsStore::DmsStore(const PoolDef& pool, std::vector<std::string> files)
    : poolId_(pool.id), pageSize_(pool.pageSize), extentSize_(pool.extentSize), lifeLsn_(pool.lifeLsn) {
    uint32_t next = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        containers_.push_back({files[i], pool.containers[i].pages, next, nullptr});
        next += pool.containers[i].pages / extentSize_;
    }
    totalExtents_ = next;
}

// Sorted, as the table's extent need not follow the containers' first extents in order: containers
// starting at 0 and 31 give 0, 1, 31.
std::vector<uint32_t> DmsStore::reservedExtents() const {
    std::vector<uint32_t> r;
    for (const Container& c : containers_) r.push_back(c.firstExtent);
    r.push_back(kTableExtent);
    std::sort(r.begin(), r.end());
    return r;
}

// Must name the same extents as reservedExtents; this one answers without building the list.
bool DmsStore::reserved(uint32_t extent) const {
    if (extent == kTableExtent) return true;
    return std::any_of(containers_.begin(), containers_.end(), [&](const Container& c) { return c.firstExtent == extent; });
}

// Searches backwards, as firstExtent rises from container to container. An extent past the pool's
// end gives the last container, so callers keep to the pool's range themselves.
const DmsStore::Container& DmsStore::containerOf(uint32_t extent) const {
    size_t i = containers_.size() - 1;
    while (i > 0 && containers_[i].firstExtent > extent) --i;
    return containers_[i];
}

// With extents of 32 pages and a second container that starts at extent 31, pool page 1000 lies in
// that container, 1000 - 992 = 8 pages from its start.
uint64_t DmsStore::offsetOf(uint32_t poolPage) const {
    const Container& c = containerOf(poolPage / extentSize_);
    return (uint64_t(poolPage) - uint64_t(c.firstExtent) * extentSize_) * pageSize_;
}

// The bytes not set stay zero, so equal inputs give equal tags and checkTag can compare them
// whole.
std::vector<uint8_t> DmsStore::tagOf(const Container& c, uint16_t index) const {
    std::vector<uint8_t> tag(kTagSize);
    std::memcpy(tag.data(), kTagMarker, sizeof kTagMarker);
    kvtPut16(tag.data(), kTagSize, SQLBF_tag_pool, poolId_);
    kvtPut16(tag.data(), kTagSize, SQLBF_tag_index, index);
    kvtPut16(tag.data(), kTagSize, SQLBF_tag_count, static_cast<uint16_t>(containers_.size()));
    kvtPut32(tag.data(), kTagSize, SQLBF_tag_page_size, pageSize_);
    kvtPut32(tag.data(), kTagSize, SQLBF_tag_extent_size, extentSize_);
    kvtPut32(tag.data(), kTagSize, SQLBF_tag_pages, c.pages);
    writeLsn(place(tag.data(), SQLBF_tag_life_lsn), lifeLsn_);
    // Computed last, over the full tag while the checksum field itself is still zero.
    kvtPut32(tag.data(), kTagSize, SQLBF_tag_checksum, crc32c(0, tag.data(), kTagSize));
    return tag;
}

// Takes no latch, so no other thread may use the store until it returns.
int DmsStore::create() {
    std::vector<const Container*> made;
    int rc = 0;
    for (size_t i = 0; i < containers_.size() && rc == 0; ++i) {
        Container& c = containers_[i];
        rc = DataFile::create(c.path, c.file);
        if (rc == SQLO_FILE_EXISTED) rc = SQLO_ALREADY_EXISTS;  // never another's file
        if (rc) break;
        // Only files this call made are listed, so the clean-up after a failure does not delete
        // one that was there before.
        made.push_back(&c);
        rc = c.file->allocate(uint64_t(c.pages) * pageSize_);
        const std::vector<uint8_t> tag = tagOf(c, static_cast<uint16_t>(i));
        std::vector<uint8_t> page(pageSize_);
        std::copy(tag.begin(), tag.end(), page.begin());
        bool direct = false;
        if (rc == 0) rc = c.file->write(page.data(), page.size(), 0, false, direct);
        if (rc == 0) rc = c.file->sync();
        // The new name lives in the folder, which needs a sync of its own for the file to be found
        // after a crash.
        if (rc == 0) rc = sqlofsyncFolder(folderOf(c.path).c_str());
    }
    if (rc == 0) {
        table_ = ObjectTable{};
        // One bit for each extent, rounded up to whole bytes: 51 extents take 7. The reserved ones
        // are marked used, which keeps takeExtents from handing them out.
        table_.extentMap.assign((totalExtents_ + 7) / 8, 0);
        for (uint32_t r : reservedExtents()) setBit(table_.extentMap, r, true);
        activeCopy_ = 1;  // the first commit writes copy 0
        rc = commit(table_);
    }
    if (rc != 0)
        for (const Container* c : made) sqlodelete(c->path.c_str(), 0);
    rebuildOwners();
    return rc;
}

int DmsStore::destroy() {
    LatchHold hold(latch_, true);
    int first = 0;
    for (Container& c : containers_) {
        // Drops the store's reference; a caller that still holds the file from an earlier mapping
        // keeps its descriptor open.
        c.file.reset();
        int rc = sqlodelete(c.path.c_str(), 0);
        if (rc == 0) rc = sqlofsyncFolder(folderOf(c.path).c_str());
        // A container already gone is no failure, so destroy can be repeated. The others are
        // deleted even when one fails.
        if (rc && rc != SQLO_NOT_FOUND && !first) first = rc;
    }
    return first;
}

// A longer file passes, a shorter one does not. The tag holds the container's index and the number
// of containers, so files listed in another order are refused just as those of another pool are.
int DmsStore::checkTag(const Container& c, uint16_t index) {
    uint64_t bytes = 0;
    std::vector<uint8_t> tag(kTagSize);
    size_t got = 0;
    std::string why;
    if (c.file->size(bytes) != 0 || bytes < uint64_t(c.pages) * pageSize_)
        why = "is shorter than its recorded size";
    else if (c.file->read(tag.data(), tag.size(), 0, got) != 0 || got != tag.size() || tag != tagOf(c, index))
        why = "does not carry the pool's tag";
    if (why.empty()) return 0;
    logFailure(kLogOpen, 30, "container " + c.path + " of pool " + std::to_string(poolId_) + " " + why,
               SQLB_CONTAINER_NOT_VALID);
    return SQLB_CONTAINER_NOT_VALID;
}

int DmsStore::readTable() {
    // The table's extent is split in two halves: with 32 pages of 4096 bytes, copy 0 lies at byte
    // 131072 of the first container and copy 1 at 196608.
    const size_t half = size_t(extentSize_) * pageSize_ / 2;
    std::vector<uint8_t> copy(half);
    ObjectTable best;
    int bestCopy = -1;
    std::string why;
    for (int i = 0; i < 2; ++i) {
        size_t got = 0;
        ObjectTable read;
        if (containers_[0].file->read(copy.data(), half, offsetOf(kTableExtent * extentSize_) + i * half, got) != 0 ||
            got != half)
            continue;
        // The whole copy with the higher sequence wins. When the last write was cut short, its
        // copy does not decode and the one before it is used.
        if (decodeObjectTable(copy.data(), half, totalExtents_, reservedExtents(), read, why) == 0 &&
            (bestCopy < 0 || read.sequence > best.sequence)) {
            best = std::move(read);
            bestCopy = i;
        }
    }
    if (bestCopy < 0) {
        logFailure(kLogOpen, 31, "no copy of the object table of DMS pool " + std::to_string(poolId_) + " is whole: " + why,
                   SQLB_OBJECT_TABLE_NOT_VALID);
        return SQLB_OBJECT_TABLE_NOT_VALID;
    }
    table_ = std::move(best);
    // The next commit then overwrites the other copy, the older or the broken one.
    activeCopy_ = bestCopy;
    rebuildOwners();
    return 0;
}

int DmsStore::open() {
    LatchHold hold(latch_, true);
    for (size_t i = 0; i < containers_.size(); ++i) {
        Container& c = containers_[i];
        if (int rc = DataFile::open(c.path, c.file)) {
            logFailure(kLogOpen, 32, "container " + c.path + " of pool " + std::to_string(poolId_) + " cannot be opened", rc);
            // A missing container is answered as not valid, so that the caller does not take it
            // for a missing object or pool.
            return rc == SQLO_NOT_FOUND ? SQLB_CONTAINER_NOT_VALID : rc;
        }
        if (int rc = checkTag(c, static_cast<uint16_t>(i))) return rc;
    }
    // Read only after every tag has matched, as the table's extent numbers mean nothing over the
    // wrong set of files.
    return readTable();
}

// For commit and commitUnsynced alike, the caller holds latch_ exclusively, except in create.
int DmsStore::commit(ObjectTable next) { return commitTable(std::move(next), true); }

int DmsStore::commitUnsynced(ObjectTable next) { return commitTable(std::move(next), false); }

// Writes `next` into the copy the last sync did not make whole (the older
// one); synced, that copy is the table's from now on, else from settle().
int DmsStore::commitTable(ObjectTable next, bool synced) {
    const size_t half = size_t(extentSize_) * pageSize_ / 2;
    // A higher number than the table in use, by which readTable tells the newer copy.
    next.sequence = table_.sequence + 1;
    const std::vector<uint8_t> bytes = encodeObjectTable(next, half);
    if (bytes.empty()) return SQLB_TABLESPACE_FULL;  // the object table has no room left
    // The active copy stays untouched until the other is synced. Unsynced commits do not move
    // activeCopy_, so several in a row go to the same half: with copy 0 active, sequences 6 and 7
    // are both written to copy 1.
    const int copy = 1 - activeCopy_;
    bool direct = false;
    Container& first = containers_[0];
    int rc = first.file->write(bytes.data(), bytes.size(), offsetOf(kTableExtent * extentSize_) + copy * half, false, direct);
    if (rc == 0 && synced) rc = first.file->sync();
    if (rc) return rc;
    // Reached only after the write, and the sync if asked for, went through; a failure leaves the
    // table in memory as it was.
    table_ = std::move(next);
    if (synced) activeCopy_ = copy;
    unsettled_ = !synced;
    rebuildOwners();
    return 0;
}

// One sync covers all unsynced commits since the last synced one. When it fails, unsettled_ stays
// set and the active copy does not move.
int DmsStore::settle() {
    LatchHold hold(latch_, true);
    if (!unsettled_) return 0;
    if (int rc = containers_[0].file->sync()) return rc;
    activeCopy_ = 1 - activeCopy_;
    unsettled_ = false;
    return 0;
}

// Turns the table round, from extent to object and position, for ownerOf. It must follow every
// change of table_, and leaves free and reserved extents unused.
void DmsStore::rebuildOwners() {
    owners_.assign(totalExtents_, Owner{});
    for (const ObjectEntry& e : table_.entries)
        for (uint32_t i = 0; i < e.extents.size(); ++i) owners_[e.extents[i]] = {true, {e.object, e.kind}, i};
}

// `wanted` is the object's total, not the number to add: an entry with 2 extents and wanted 4 gets
// the 2 lowest free ones. When the pool is full, table and entry are left partly changed, so
// callers pass a copy and drop it.
int DmsStore::takeExtents(ObjectTable& table, ObjectEntry& entry, uint32_t wanted) {
    for (uint32_t x = 0; x < totalExtents_ && entry.extents.size() < wanted; ++x)
        if (!bitOf(table.extentMap, x)) {
            setBit(table.extentMap, x, true);
            entry.extents.push_back(x);
        }
    return entry.extents.size() < wanted ? SQLB_TABLESPACE_FULL : 0;
}

int DmsStore::createObject(ObjectKey key, uint32_t pages, const ObjectEntry& record) {
    LatchHold hold(latch_, true);
    if (table_.find(key.object, key.kind)) return SQLO_FILE_EXISTED;
    ObjectTable next = table_;
    // `record` gives the descriptive fields only; the key comes from the caller and the extents
    // are taken afresh.
    ObjectEntry entry = record;
    entry.object = key.object;
    entry.kind = key.kind;
    entry.extents.clear();
    // Rounded up to whole extents: 33 pages take 2 extents of 32, and 0 pages take none.
    if (int rc = takeExtents(next, entry, (pages + extentSize_ - 1) / extentSize_)) return rc;
    next.insert(std::move(entry));
    return commit(std::move(next));
}

// A page the data manager reads past what an object wrote is taken for a
// page never written when it reads as zeros: an extent that another object
// takes next must not show the bytes of the one that gave it back.
int DmsStore::clearExtents(const std::vector<uint32_t>& extents) {
    const uint64_t length = uint64_t(extentSize_) * pageSize_;
    std::vector<std::shared_ptr<DataFile>> touched;
    std::vector<uint8_t> zeros;
    // Neighbouring extents of one container are cleared together: one hole
    // for the run (one call to the file system) instead of one per extent.
    for (size_t i = 0; i < extents.size();) {
        const Container& c = containerOf(extents[i]);
        // Extents 5, 6, 7, 12 make two runs, 5 to 7 and 12. Only neighbours in the list's order
        // are joined.
        size_t j = i + 1;
        while (j < extents.size() && extents[j] == extents[j - 1] + 1 && &containerOf(extents[j]) == &c) ++j;
        const uint64_t offset = offsetOf(extents[i] * extentSize_);
        bool punched = false;
        if (int rc = c.file->punchHole(offset, length * (j - i), punched)) return rc;
        // Where no hole can be made, zeros are written instead, one extent at a time from a single
        // buffer.
        if (!punched) {
            zeros.assign(length, 0);
            for (size_t k = 0; k < j - i; ++k) {
                bool direct = false;
                if (int rc = c.file->write(zeros.data(), length, offset + k * length, false, direct)) return rc;
            }
        }
        if (std::find(touched.begin(), touched.end(), c.file) == touched.end()) touched.push_back(c.file);
        i = j;
    }
    // The zeros must be on disk before the caller commits a table that frees the extents;
    // otherwise their next owner could meet the old bytes after a crash.
    for (const std::shared_ptr<DataFile>& f : touched)
        if (int rc = f->sync()) return rc;
    return 0;
}

int DmsStore::deleteObject(ObjectKey key) {
    LatchHold hold(latch_, true);
    const ObjectEntry* entry = table_.find(key.object, key.kind);
    if (!entry) return SQLO_NOT_FOUND;
    // `entry` points into table_, which stays unchanged until the commit, so it remains valid
    // throughout.
    if (int rc = clearExtents(entry->extents)) return rc;
    ObjectTable next = table_;
    for (uint32_t x : entry->extents) setBit(next.extentMap, x, false);
    next.erase(key.object, key.kind);
    return commit(std::move(next));
}

int DmsStore::truncateObject(ObjectKey key, uint32_t pages, bool release) {
    LatchHold hold(latch_, true);
    if (!table_.find(key.object, key.kind)) return SQLO_NOT_FOUND;
    if (!release) return 0;  // the extents stay the object's; its pages past the end are never read as data
    ObjectTable next = table_;
    ObjectEntry* entry = next.find(key.object, key.kind);
    // An extent that is kept in part stays whole: 33 pages keep 2 extents of 32, and with 5
    // extents the last three are cleared and freed.
    const size_t keep = (uint64_t(pages) + extentSize_ - 1) / extentSize_;
    if (entry->extents.size() <= keep) return 0;
    if (int rc = clearExtents(std::vector<uint32_t>(entry->extents.begin() + long(keep), entry->extents.end()))) return rc;
    for (size_t i = keep; i < entry->extents.size(); ++i) setBit(next.extentMap, entry->extents[i], false);
    entry->extents.resize(keep);
    return commit(std::move(next));
}

int DmsStore::objectPages(ObjectKey key, uint32_t& pages) {
    LatchHold hold(latch_, false);
    const ObjectEntry* entry = table_.find(key.object, key.kind);
    // Counts the pages of the extents held, not those written: 33 pages asked for at creation are
    // answered as 64 with extents of 32.
    pages = entry ? static_cast<uint32_t>(entry->extents.size() * extentSize_) : 0;
    return entry ? 0 : SQLO_NOT_FOUND;
}

void DmsStore::addRuns(const ObjectEntry& entry, uint32_t first, uint32_t count, std::vector<Run>& runs) const {
    // Cut at the object's last extent, so a range past it adds fewer runs or none. For extents 5,
    // 6, 9 of 32 pages, 60 pages from page 40 end at page 96: 24 pages from pool page 200, then 32
    // from pool page 288.
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, uint64_t(entry.extents.size()) * extentSize_);
    for (uint64_t page = first; page < end;) {
        const uint32_t extent = entry.extents[page / extentSize_];
        const uint32_t within = static_cast<uint32_t>(page % extentSize_);
        const uint32_t pages = static_cast<uint32_t>(std::min<uint64_t>(extentSize_ - within, end - page));
        const uint32_t poolPage = extent * extentSize_ + within;
        const Container& c = containerOf(extent);
        const uint64_t offset = offsetOf(poolPage);
        // Extents that follow each other in one container make one run.
        if (!runs.empty() && runs.back().file == c.file &&
            runs.back().offset + uint64_t(runs.back().pages) * pageSize_ == offset)
            runs.back().pages += pages;
        else
            runs.push_back({c.file, offset, pages});
        page += pages;
    }
}

int DmsStore::mapPages(ObjectKey key, uint32_t first, uint32_t count, bool allocate, std::vector<Run>& runs) {
    runs.clear();
    if (uint64_t(first) + count > uint64_t(SQLB_MAX_POOL_PAGE) + 1) return SQLD_MAX_PAGE_REACHED;
    const uint32_t wanted = static_cast<uint32_t>((uint64_t(first) + count + extentSize_ - 1) / extentSize_);
    {
        // Most of the work needs no change to the table, so it is tried under the shared latch
        // first.
        LatchHold hold(latch_, false);
        const ObjectEntry* entry = table_.find(key.object, key.kind);
        if (!entry) return SQLO_NOT_FOUND;
        if (!allocate || entry->extents.size() >= wanted) {
            addRuns(*entry, first, count, runs);
            return 0;
        }
    }
    LatchHold hold(latch_, true);  // the object grows by the extents it lacks
    ObjectTable next = table_;
    // Looked up again, as another thread may have grown or deleted the object between the two
    // latches.
    ObjectEntry* entry = next.find(key.object, key.kind);
    if (!entry) return SQLO_NOT_FOUND;
    if (entry->extents.size() < wanted) {
        if (int rc = takeExtents(next, *entry, wanted)) return rc;
        // Synced before the runs are handed out, so that the object owns the extents on disk
        // before data goes into them.
        if (int rc = commit(std::move(next))) return rc;
    }
    // Taken from table_, as `next` has been moved from when the object grew.
    addRuns(*table_.find(key.object, key.kind), first, count, runs);
    return 0;
}

int DmsStore::growForLoad(ObjectKey key, uint32_t objectPage) {
    if (objectPage > uint32_t(SQLB_MAX_POOL_PAGE)) return SQLD_MAX_PAGE_REACHED;
    // The extent that holds the page must exist: page 64 needs 3 extents of 32 pages.
    const uint32_t wanted = objectPage / extentSize_ + 1;
    {
        LatchHold hold(latch_, false);
        const ObjectEntry* entry = table_.find(key.object, key.kind);
        if (!entry) return SQLO_NOT_FOUND;
        if (entry->extents.size() >= wanted) return 0;
    }
    LatchHold hold(latch_, true);
    ObjectTable next = table_;
    ObjectEntry* entry = next.find(key.object, key.kind);
    if (!entry) return SQLO_NOT_FOUND;
    // Another load thread may have added the extents while no latch was held.
    if (entry->extents.size() >= wanted) return 0;
    // An object's first extent (its page 0) counts at once: restart reads it.
    const bool first = entry->extents.empty();
    if (int rc = takeExtents(next, *entry, wanted)) return rc;
    // Later extents skip the sync, which saves one for each growth; they count on disk once settle
    // or a synced commit has run.
    return first ? commit(std::move(next)) : commitUnsynced(std::move(next));
}

int DmsStore::poolPageOf(ObjectKey key, uint32_t objectPage, uint32_t& poolPage) {
    LatchHold hold(latch_, false);
    const ObjectEntry* entry = table_.find(key.object, key.kind);
    if (!entry) return SQLO_NOT_FOUND;
    if (objectPage / extentSize_ >= entry->extents.size()) return SQLO_END_OF_FILE;
    // With extents 5, 6, 9 of 32 pages, object page 70 is page 6 of the third extent: 9 * 32 + 6 =
    // 294.
    poolPage = entry->extents[objectPage / extentSize_] * extentSize_ + objectPage % extentSize_;
    return 0;
}

int DmsStore::mapPoolPages(uint32_t first, uint32_t count, bool forWrite, std::vector<Run>& runs) {
    runs.clear();
    LatchHold hold(latch_, false);
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, uint64_t(totalExtents_) * extentSize_);
    for (uint64_t page = first; page < end;) {
        const uint32_t extent = static_cast<uint32_t>(page / extentSize_);
        // Testing the extent where each run starts is enough: reserved extents lie at the front of
        // a container, and a range that enters another container starts a new run there.
        if (forWrite && reserved(extent) && !restoring()) return SQLB_REQUEST_NOT_VALID;  // the tags and the object table are the store's
        const Container& c = containerOf(extent);
        // Counts whole extents only: a first container of 1000 pages ends at pool page 992, where
        // the next one begins.
        const uint64_t containerEnd = (uint64_t(c.firstExtent) + c.pages / extentSize_) * extentSize_;
        const uint32_t pages = static_cast<uint32_t>(std::min(end, containerEnd) - page);
        runs.push_back({c.file, offsetOf(static_cast<uint32_t>(page)), pages});
        page += pages;
    }
    return 0;
}

bool DmsStore::ownerOf(uint32_t poolPage, ObjectKey& key, uint32_t& objectPage) {
    LatchHold hold(latch_, false);
    const uint32_t extent = poolPage / extentSize_;
    // Free and reserved extents, and pages past the pool, have no owner; the output arguments are
    // then left alone.
    if (extent >= owners_.size() || !owners_[extent].used) return false;
    key = owners_[extent].key;
    // The reverse of poolPageOf: pool page 294 in an object's third extent, extent 9, is object
    // page 2 * 32 + 6 = 70.
    objectPage = owners_[extent].index * extentSize_ + poolPage % extentSize_;
    return true;
}

int DmsStore::setRecord(ObjectKey key, const ObjectEntry& entry) {
    LatchHold hold(latch_, true);
    ObjectTable next = table_;
    ObjectEntry* found = next.find(key.object, key.kind);
    if (!found) return SQLO_NOT_FOUND;
    // Only these four fields are taken over; the object keeps its key and extents whatever `entry`
    // carries.
    found->wordA = entry.wordA;
    found->wordB = entry.wordB;
    found->lsn = entry.lsn;
    found->state = entry.state;
    return commit(std::move(next));
}

bool DmsStore::holdsObject(uint16_t object) {
    LatchHold hold(latch_, false);
    return table_.holdsObject(object);
}

void DmsStore::objectMap(uint8_t* map) {
    LatchHold hold(latch_, false);
    std::memset(map, 0, SQLB_OBJECT_MAP_SIZE);
    // The highest bit of a byte stands for its lowest object: object 10 sets 0x20 in byte 1.
    // Several kinds of one object share the bit.
    for (const ObjectEntry& e : table_.entries) map[e.object / 8] |= static_cast<uint8_t>(0x80 >> (e.object % 8));
}

uint32_t DmsStore::highWater() {
    // The end of the highest extent that an object or the object table
    // uses (the tags of later containers do not count).
    LatchHold hold(latch_, false);
    uint32_t last = kTableExtent;
    for (const ObjectEntry& e : table_.entries)
        for (uint32_t x : e.extents) last = std::max(last, x);
    // With extents of 32 pages, a highest extent of 9 gives 320, and a pool without extents in use
    // by objects gives 64.
    return (last + 1) * extentSize_;
}

uint32_t DmsStore::totalPages() {
    // Two containers of 640 pages with extents of 32 leave 608 + 608 - 32 = 1184.
    uint64_t usable = 0;
    for (const Container& c : containers_) usable += c.pages - extentSize_;  // less its tag
    return static_cast<uint32_t>(usable - extentSize_);                      // less the object table
}

int DmsStore::directIO(ObjectKey, bool& direct) {
    // The first container answers for the pool; before open and after destroy it has no file, and
    // the answer is false.
    direct = containers_[0].file && containers_[0].file->hasDirect();
    return 0;
}

int DmsStore::syncSet(ObjectKey, bool, std::vector<std::shared_ptr<DataFile>>& files) {
    // A load's growth counts from here; then an object's extents may lie in
    // every container: each is synced (a container written to nothing
    // since its last sync costs nothing).
    const int first = settle();
    // The files are added even when settle failed, so the caller can still sync them; its failure
    // is what is returned.
    for (Container& c : containers_) files.push_back(c.file);
    return first;
}

int DmsStore::switchVersion(ObjectKey original, ObjectKey shadow) {
    LatchHold hold(latch_, true);
    ObjectTable next = table_;
    ObjectEntry* from = next.find(shadow.object, shadow.kind);
    ObjectEntry* to = next.find(original.object, original.kind);
    if (!from || !to) return SQLO_NOT_FOUND;
    // Only the extents change places: state, LSN and the other fields stay with their keys, and
    // the shadow is left with the original's former extents.
    std::swap(from->extents, to->extents);  // one write of the table switches both
    return commit(std::move(next));
}

void DmsStore::startWriteBack(ObjectKey) {
    // The key is not used, as an object's extents may lie in any container.
    for (Container& c : containers_) c.file->startWriteBack();
}

}  // namespace kvt::storage
