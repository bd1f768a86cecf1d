#include "smsstore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "latchhold.h"
#include "safewriter.h"
#include "sqlofolder.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

constexpr const char* kTableFile = "objects.tbl";
constexpr const char* kOldSuffix = ".OLD";  // an original's file during a version switch
constexpr size_t kTableLimit = size_t(64) << 20;

const char* suffixOf(uint8_t kind) {
    switch (kind) {
#define KVT_NUMBER(name, value, meaning)
#define KVT_OBJECT_KIND(name, kind, suffix, loadType, backupKind, meaning) \
    case kind:                                                             \
        return suffix;
#include "objectkinds.def"
#undef KVT_OBJECT_KIND
#undef KVT_NUMBER
    }
    return nullptr;
}

// The key of an object file's name, "O00042.INX"; false for other names.
bool keyOfName(const std::string& name, ObjectKey& key) {
    unsigned object = 0;
    int used = 0;
    if (name.size() < 7 || name[0] != 'O' || std::sscanf(name.c_str(), "O%5u%n", &object, &used) != 1 || used != 6)
        return false;
    for (uint8_t kind = 0; kind <= SQLB_OBJ_BLOCK_MAP; ++kind)
        if (name.compare(6, std::string::npos, suffixOf(kind)) == 0) {
            key = {static_cast<uint16_t>(object), kind};
            return object <= 0xFFFF;
        }
    return false;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The record of an object that has none yet.
ObjectEntry recordOf(ObjectKey key) {
    ObjectEntry entry;
    entry.object = key.object;
    entry.kind = key.kind;
    return entry;
}

// The names of the regular files of a folder that match `pattern`.
int listFolder(const std::string& folder, const char* pattern, std::vector<std::string>& names) {
    names.clear();
    SQLO_FIND_HANDLE handle = nullptr;
    SQLO_FIND_ENTRY entries[64];
    uint32_t count = 64;
    int rc = sqlofindf2((folder + "/" + pattern).c_str(), SQLO_FIND_READONLY, &handle, entries, &count);
    if (rc == SQLO_NOT_FOUND) return 0;
    while (rc == 0) {
        for (uint32_t i = 0; i < count; ++i) names.emplace_back(entries[i].name);
        count = 64;
        rc = sqlofindn2(handle, entries, &count);
    }
    sqlofindclose(handle);
    return rc == SQLO_NO_MORE_FILES ? 0 : rc;
}

// An original left as ".OLD" by a switch that a crash cut: the switch is
// finished when the new file is in place, else undone.
int repairSwitch(const std::string& folder, const std::string& oldName) {
    const std::string old = folder + "/" + oldName, current = old.substr(0, old.size() - std::strlen(kOldSuffix));
    uint32_t attributes = 0;
    int rc = sqloFileAttrib(current.c_str(), &attributes) == 0 ? sqlodelete(old.c_str(), 0)
                                                               : sqlomove(old.c_str(), current.c_str(), 0);
    return rc ? rc : sqlofsyncFolder(folder.c_str());
}

}  // namespace

std::string objectFileName(ObjectKey key) {
    char name[16];
    std::snprintf(name, sizeof name, "O%05u", unsigned(key.object));
    const char* suffix = suffixOf(key.kind);
    return std::string(name) + (suffix ? suffix : "");
}

SmsStore::SmsStore(const PoolDef& pool, std::vector<std::string> folders)
    : poolId_(pool.id), pageSize_(pool.pageSize), folders_(std::move(folders)) {}

std::string SmsStore::pathOf(ObjectKey key) const {
    return folders_[key.object % folders_.size()] + "/" + objectFileName(key);
}

int SmsStore::create() {
    std::vector<std::string> made;
    int rc = 0;
    for (const std::string& folder : folders_) {
        rc = sqlomkdirp(folder.c_str(), 0750);
        std::vector<std::string> present;
        if (rc == SQLO_ALREADY_EXISTS) {  // an empty folder may be taken
            rc = listFolder(folder, "*", present);
            if (rc == 0 && !present.empty()) rc = SQLO_ALREADY_EXISTS;
        } else if (rc == 0) {
            made.push_back(folder);
            rc = sqlofsyncFolder(folderOf(folder).c_str());
        }
        if (rc) break;
    }
    if (rc == 0) rc = saveTable(ObjectTable{});
    if (rc != 0)
        for (const std::string& folder : made) sqlodeletedir(folder.c_str());
    return rc;
}

int SmsStore::destroy() {
    LatchHold hold(latch_, true);
    {
        std::lock_guard<std::mutex> lock(owedMutex_);
        owedFolders_.clear();  // the folders go
    }
    int first = 0;
    for (const std::string& folder : folders_) {
        int rc = sqlodeletedir(folder.c_str());
        if (rc == 0) rc = sqlofsyncFolder(folderOf(folder).c_str());
        if (rc && rc != SQLO_NOT_FOUND && !first) first = rc;
    }
    return first;
}

int SmsStore::scanFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (int rc = listFolder(folder, "O*", names)) return rc;
    for (const std::string& name : names)
        if (name.size() > std::strlen(kOldSuffix) && name.ends_with(kOldSuffix))
            if (int rc = repairSwitch(folder, name)) return rc;
    if (int rc = listFolder(folder, "O*", names)) return rc;
    for (const std::string& name : names) {
        ObjectKey key;
        if (keyOfName(name, key)) paths_.emplace(slot(key), folder + "/" + name);
    }
    return 0;
}

int SmsStore::readTable() {
    std::string content;
    int rc = kvt::readSmallFile((folders_[0] + "/" + kTableFile).c_str(), kTableLimit, content);
    ObjectTable read;
    std::string why;
    if (rc == 0) rc = decodeObjectTable(reinterpret_cast<const uint8_t*>(content.data()), content.size(), 0, {}, read, why);
    else if (rc == SQLO_NOT_FOUND) rc = 0;  // rebuilt from the files
    if (rc) {
        logFailure(kLogOpen, 20, "the object table of SMS pool " + std::to_string(poolId_) + " is not valid: " + why, rc);
        return rc;
    }
    // The files are the objects: a record without a file is dropped (a
    // delete cut by a crash, or one that left objects.tbl as it was), a
    // file without one gets the plain record. objects.tbl stays as it is:
    // every open reads it so, and a change that needs it writes it.
    ObjectTable table;
    table.sequence = read.sequence;
    for (const auto& [s, path] : paths_) {
        const ObjectKey key = keyOf(s);
        const ObjectEntry* entry = read.find(key.object, key.kind);
        table.insert(entry ? *entry : recordOf(key));
    }
    table_ = table;
    saved_ = read;
    return 0;
}

int SmsStore::open() {
    LatchHold hold(latch_, true);
    for (const std::string& folder : folders_) {
        uint32_t attributes = 0;
        if (sqloFileAttrib(folder.c_str(), &attributes) != 0 || !(attributes & SQLO_ATTR_FOLDER)) {
            logFailure(kLogOpen, 21, "container folder " + folder + " of pool " + std::to_string(poolId_) + " is missing",
                       SQLB_CONTAINER_NOT_VALID);
            return SQLB_CONTAINER_NOT_VALID;
        }
        if (int rc = scanFolder(folder)) return rc;
    }
    return readTable();
}

int SmsStore::saveTable(const ObjectTable& table) {
    ObjectTable next = table;
    ++next.sequence;
    const std::vector<uint8_t> bytes = encodeObjectTable(next, SIZE_MAX);
    int rc = kvtSafeWrite((folders_[0] + "/" + kTableFile).c_str(), bytes.data(), bytes.size(), 0640);
    if (rc == 0) saved_ = table_ = std::move(next);
    return rc;
}

int SmsStore::fileOf(ObjectKey key, std::shared_ptr<DataFile>& file) {
    file.reset();
    auto path = paths_.find(slot(key));
    if (path == paths_.end()) return SQLO_NOT_FOUND;
    std::lock_guard<std::mutex> lock(filesMutex_);
    std::shared_ptr<DataFile>& open = files_[slot(key)];
    if (!open)
        if (int rc = DataFile::open(path->second, open)) {
            files_.erase(slot(key));
            return rc;
        }
    file = open;
    return 0;
}

int SmsStore::createObject(ObjectKey key, uint32_t pages, const ObjectEntry& record) {
    LatchHold hold(latch_, true);
    if (paths_.count(slot(key))) return SQLO_FILE_EXISTED;
    const std::string path = pathOf(key);
    std::shared_ptr<DataFile> file;
    if (int rc = DataFile::create(path, file)) return rc;
    KVT_KILLPOINT("storage.create");
    ObjectTable table = table_;
    ObjectEntry entry = record;
    entry.object = key.object;
    entry.kind = key.kind;
    entry.extents.clear();
    table.insert(entry);
    // The files are the objects, and an open gives a file without a record
    // the plain one: a plain record that objects.tbl does not contradict
    // needs no write of the table. The table's write syncs its own folder
    // after its rename, so a file in that folder needs no sync before it.
    const bool write = !(entry == recordOf(key)) || [&] {
        const ObjectEntry* written = saved_.find(key.object, key.kind);
        return written && !(*written == entry);
    }();
    // In a restore the folder's sync is owed to the pool's next sync or the
    // restore's end.
    const std::string folder = folderOf(path);
    const bool tableSyncs = write && folder == folders_[0];
    int rc = 0;
    if (!tableSyncs && restoring()) {
        std::lock_guard<std::mutex> lock(owedMutex_);
        owedFolders_.insert(folder);
    } else if (!tableSyncs) {
        rc = syncFolder(folder);
    }
    // The pages are taken now (a full disk shows here) and made durable by
    // the object's first flush, which its maker's pages need anyway.
    if (rc == 0 && pages > 0) rc = file->allocate(uint64_t(pages) * pageSize_, false);
    if (rc == 0) {
        if (write) rc = saveTable(table);
        else table_ = std::move(table);
    }
    if (rc != 0) {
        file.reset();
        sqlodelete(path.c_str(), 0);
        syncFolder(folderOf(path));
        return rc;
    }
    paths_.emplace(slot(key), path);
    std::lock_guard<std::mutex> lock(filesMutex_);
    files_[slot(key)] = file;
    return 0;
}

int SmsStore::deleteObject(ObjectKey key) {
    LatchHold hold(latch_, true);
    auto path = paths_.find(slot(key));
    if (path == paths_.end()) return SQLO_NOT_FOUND;
    // The file goes, durably: its record, left in objects.tbl until the
    // table's next write, is dropped by the next open (a record without a
    // file), and an object made again under the key writes the table when
    // that record differs from its own.
    if (int rc = sqlodelete(path->second.c_str(), 0)) return rc;
    int rc = syncFolder(folderOf(path->second));
    paths_.erase(path);
    {
        std::lock_guard<std::mutex> lock(filesMutex_);
        files_.erase(slot(key));
    }
    table_.erase(key.object, key.kind);
    return rc;
}

int SmsStore::truncateObject(ObjectKey key, uint32_t pages, bool) {
    LatchHold hold(latch_, true);
    std::shared_ptr<DataFile> file;
    if (int rc = fileOf(key, file)) return rc;
    return file->resize(uint64_t(pages) * pageSize_);
}

int SmsStore::pagesOf(uint32_t s, uint32_t& pages) {
    std::shared_ptr<DataFile> file;
    if (int rc = fileOf(keyOf(s), file)) return rc;
    uint64_t bytes = 0;
    int rc = file->size(bytes);
    pages = static_cast<uint32_t>((bytes + pageSize_ - 1) / pageSize_);
    return rc;
}

int SmsStore::objectPages(ObjectKey key, uint32_t& pages) {
    LatchHold hold(latch_, false);
    pages = 0;
    return pagesOf(slot(key), pages);
}

int SmsStore::mapPages(ObjectKey key, uint32_t first, uint32_t count, bool, std::vector<Run>& runs) {
    runs.clear();
    if (uint64_t(first) + count > uint64_t(SQLB_MAX_POOL_PAGE) + 1) return SQLD_MAX_PAGE_REACHED;
    LatchHold hold(latch_, false);
    std::shared_ptr<DataFile> file;
    if (int rc = fileOf(key, file)) return rc;
    runs.push_back({file, uint64_t(first) * pageSize_, count});
    return 0;
}

int SmsStore::poolPageOf(ObjectKey key, uint32_t objectPage, uint32_t& poolPage) {
    LatchHold hold(latch_, false);
    poolPage = objectPage;  // an SMS pool's pages are its objects' own
    return paths_.count(slot(key)) ? 0 : SQLO_NOT_FOUND;
}

int SmsStore::setRecord(ObjectKey key, const ObjectEntry& entry) {
    LatchHold hold(latch_, true);
    ObjectTable table = table_;
    ObjectEntry* found = table.find(key.object, key.kind);
    if (!found) return SQLO_NOT_FOUND;
    *found = entry;
    found->object = key.object;
    found->kind = key.kind;
    found->extents.clear();
    return saveTable(table);
}

bool SmsStore::holdsObject(uint16_t object) {
    LatchHold hold(latch_, false);
    auto it = paths_.lower_bound(uint32_t(object) << 8);
    return it != paths_.end() && keyOf(it->first).object == object;
}

void SmsStore::objectMap(uint8_t* map) {
    LatchHold hold(latch_, false);
    std::memset(map, 0, SQLB_OBJECT_MAP_SIZE);
    for (const auto& [s, path] : paths_) {
        const uint16_t object = keyOf(s).object;
        map[object / 8] |= static_cast<uint8_t>(0x80 >> (object % 8));
    }
}

uint32_t SmsStore::highWater() {
    LatchHold hold(latch_, false);
    uint32_t most = 0;
    for (const auto& [s, path] : paths_) {
        uint32_t pages = 0;
        if (pagesOf(s, pages) == 0) most = std::max(most, pages);
    }
    return most;
}

uint32_t SmsStore::totalPages() {
    LatchHold hold(latch_, false);
    uint64_t total = 0;
    for (const auto& [s, path] : paths_) {
        uint32_t pages = 0;
        if (pagesOf(s, pages) == 0) total += pages;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

int SmsStore::directIO(ObjectKey key, bool& direct) {
    LatchHold hold(latch_, false);
    std::shared_ptr<DataFile> file;
    int rc = fileOf(key, file);
    direct = rc == 0 && file->hasDirect();
    return rc;
}

int SmsStore::syncFolder(const std::string& folder) {
    folderSyncs_.fetch_add(1, std::memory_order_relaxed);
    return sqlofsyncFolder(folder.c_str());
}

int SmsStore::settleCreated() {
    std::lock_guard<std::mutex> lock(owedMutex_);
    while (!owedFolders_.empty()) {
        if (int rc = syncFolder(*owedFolders_.begin())) return rc;  // still owed
        owedFolders_.erase(owedFolders_.begin());
    }
    return 0;
}

int SmsStore::syncSet(ObjectKey key, bool all, std::vector<std::shared_ptr<DataFile>>& files) {
    const int first = settleCreated();
    LatchHold hold(latch_, false);
    std::lock_guard<std::mutex> lock(filesMutex_);
    for (const auto& [s, file] : files_)
        if (all || s == slot(key)) files.push_back(file);
    return first;
}

int SmsStore::switchVersion(ObjectKey original, ObjectKey shadow) {
    LatchHold hold(latch_, true);
    auto from = paths_.find(slot(shadow));
    if (from == paths_.end()) return SQLO_NOT_FOUND;
    const std::string target = paths_.count(slot(original)) ? paths_[slot(original)] : pathOf(original);
    const std::string old = target + kOldSuffix, source = from->second;
    const bool replaces = paths_.count(slot(original)) != 0;
    // The original steps aside, the shadow takes its name, the original
    // goes: a crash between the renames is repaired at the next open.
    if (replaces) {
        if (int rc = sqlomove(target.c_str(), old.c_str(), 0)) return rc;
        if (int rc = syncFolder(folderOf(target))) return rc;
    }
    KVT_KILLPOINT("storage.switch");
    if (int rc = sqlomove(source.c_str(), target.c_str(), 0)) {
        if (replaces) sqlomove(old.c_str(), target.c_str(), 0);
        return rc;
    }
    int rc = syncFolder(folderOf(target));
    if (rc == 0 && folderOf(source) != folderOf(target)) rc = syncFolder(folderOf(source));
    if (rc == 0 && replaces) rc = sqlodelete(old.c_str(), 0);
    if (rc == 0 && replaces) rc = syncFolder(folderOf(target));
    {
        std::lock_guard<std::mutex> lock(filesMutex_);
        std::shared_ptr<DataFile> moved = files_.count(slot(shadow)) ? files_[slot(shadow)] : nullptr;
        files_.erase(slot(shadow));
        files_.erase(slot(original));
        if (moved) {
            moved->rename(target);
            files_[slot(original)] = moved;
        }
    }
    paths_.erase(slot(shadow));
    paths_[slot(original)] = target;
    ObjectTable table = table_;
    table.erase(shadow.object, shadow.kind);
    if (!table.find(original.object, original.kind)) table.insert(recordOf(original));
    int saved = saveTable(table);
    return rc ? rc : saved;
}

void SmsStore::startWriteBack(ObjectKey key) {
    std::lock_guard<std::mutex> lock(filesMutex_);
    if (auto it = files_.find(slot(key)); it != files_.end() && it->second) it->second->startWriteBack();
}

}  // namespace kvt::storage
