#include "storedatabases.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sqle.h"

namespace kvt::app {

namespace {

const std::string kStoreTypePrefix = "SQL STORE ";
const std::string kPageStoreType = "PAGE STORE";

// The number of an internal name DB<number>; 0 when it is not one.
int numberOf(const std::string& internalName) {
    int number = 0;
    char end = 0;
    if (internalName.size() != 7 || std::sscanf(internalName.c_str(), "DB%5d%c", &number, &end) != 1) return 0;
    return number >= 1 && number <= inst::kMaxDatabase ? number : 0;
}

std::optional<StoreKind> storeOfType(const std::string& type) {
    if (type == kPageStoreType) return StoreKind::Page;
    if (type.rfind(kStoreTypePrefix, 0) != 0) return std::nullopt;
    return storeNamed(type.substr(kStoreTypePrefix.size()));
}

// Whether a type '1' entry's node leads to this instance: none, or a LOCAL
// node entry naming it.
bool nodeIsThisInstance(const inst::InstanceLayout& current, const std::string& node) {
    if (node.empty()) return true;
    inst::DirEntry entry;
    if (findInDirectory(nodeDirectory(current, false), node, entry).failed()) return false;
    return entry.get("protocol") == std::to_string(SQLE_PROTOCOL_LOCAL) && entry.get("instance") == current.name();
}

}  // namespace

std::string internalNameOf(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "DB%05d", number);
    return name;
}

std::string storeTypeOf(StoreKind kind) {
    if (kind == StoreKind::Page) return kPageStoreType;
    std::string type = kStoreTypePrefix + storeName(kind);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    return type;
}

std::string postgresDatabaseOf(const inst::InstanceLayout& current, const std::string& name) {
    std::string database = "kvt_" + current.name() + "_" + name;
    std::transform(database.begin(), database.end(), database.begin(), [](unsigned char c) { return std::tolower(c); });
    return database;
}

Outcome localDatabaseOf(const inst::InstanceLayout& current, const inst::DirEntry& entry,
                        std::optional<LocalDatabase>& database) {
    const Outcome absent(SQLE_RC_ALIAS_NOT_FOUND, {entry.get("alias")});
    const std::string type = entry.get("type");
    const bool here = type == std::string(1, SQLE_INDIRECT) ||
                      (type == std::string(1, SQLE_REMOTE) && nodeIsThisInstance(current, entry.get("node")));
    if (!here) return absent;
    const std::string path = entry.get("path").empty() ? current.root() : entry.get("path");
    std::optional<inst::InstanceLayout> layout = inst::InstanceLayout::make(path, current.name());
    std::optional<Directory> local = localDatabaseDirectory(current, path);
    inst::DirEntry there;
    if (!layout || !local || findInDirectory(*local, entry.get("database"), there).failed()) return absent;
    const int number = numberOf(there.get("internalName"));
    if (number == 0) return absent;
    database = LocalDatabase{there.get("database"), path, *layout, number, storeOfType(there.get("dbType"))};
    return Outcome();
}

Outcome findLocalDatabase(const inst::InstanceLayout& current, const std::string& alias,
                          std::optional<LocalDatabase>& database) {
    inst::DirEntry entry;
    if (findInDirectory(systemDatabaseDirectory(current), alias, entry).failed())
        return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias});
    return localDatabaseOf(current, entry, database);
}

std::vector<std::string> aliasesOf(const inst::InstanceLayout& current, const LocalDatabase& database) {
    std::vector<inst::DirEntry> entries;
    std::vector<std::string> aliases;
    if (readDirectory(systemDatabaseDirectory(current), entries).failed()) return aliases;
    for (const inst::DirEntry& entry : entries) {
        std::optional<LocalDatabase> named;
        if (localDatabaseOf(current, entry, named).failed()) continue;
        if (named->folder() == database.folder()) aliases.push_back(entry.get("alias"));
    }
    return aliases;
}

}  // namespace kvt::app
