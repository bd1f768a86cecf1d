// The directory files the calls work on, those of the current instance,
// with the codes of each: the directory store's reason codes become the
// SQL codes the callers know here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cfglist.h"
#include "dirstore.h"
#include "instlayout.h"
#include "listbuilder.h"
#include "status.h"

namespace kvt::cfg {

struct Directory {
    std::string path;
    inst::DirectoryKind kind;
    int32_t missing;    // the file is not there
    int32_t absent;     // no entry of the name
    int32_t duplicate;  // an entry of the name is there: the sqlca's code
    std::string where;  // the missing code's token: the path of a local directory
};

// The current instance's layout: 0, or SQLE_RC_NO_INSTANCE (reported).
int32_t currentLayout(sqlca* ca, std::optional<inst::InstanceLayout>& layout);

// One of the instance's directories, given its layout.
using DirectoryOf = std::function<Directory(const inst::InstanceLayout&)>;

// The directory that `which` gives of the current instance: 0, or the
// code of currentLayout.
int32_t currentDirectory(sqlca* ca, const DirectoryOf& which, std::optional<Directory>& directory);

// The records' catalogue, uncatalogue and reset on the directory that
// `which` gives of the current instance, with the codes of addEntry,
// removeEntry and resetDirectory.
int32_t catalogEntry(sqlca* ca, const DirectoryOf& which, const inst::DirEntry& entry);
int32_t uncatalogName(sqlca* ca, const DirectoryOf& which, const std::string& name);
int32_t resetCurrent(sqlca* ca, const DirectoryOf& which, const std::function<bool(const inst::DirEntry&)>& keep);

Directory nodeDirectory(const inst::InstanceLayout& layout, bool admin);
Directory systemDatabaseDirectory(const inst::InstanceLayout& layout);
// The process's node (KVTNODE, else 0).
int currentNode();
// The local database directory of the instance under the folder `path`, on
// the process's node; nullopt when the path cannot hold the instance.
std::optional<Directory> localDatabaseDirectory(const inst::InstanceLayout& layout, const std::string& path);
Directory dcsDirectory(const inst::InstanceLayout& layout);

// The entries: the missing code when the file is not there.
int32_t readEntries(sqlca* ca, const Directory& directory, std::vector<inst::DirEntry>& entries);
// Adds an entry: badParameter naming a field the store refuses (nothing is
// written), or SQLE_DIR_ENTRY_EXISTS with the directory's duplicate code
// and the name in the sqlca.
int32_t addEntry(sqlca* ca, const Directory& directory, const inst::DirEntry& entry);
// Removes the entry of the name: the absent code, or the missing one.
int32_t removeEntry(sqlca* ca, const Directory& directory, const std::string& name);
// Removes every entry but those `keep` accepts, in one rewrite; a missing
// file becomes an empty one.
int32_t resetDirectory(sqlca* ca, const Directory& directory, const std::function<bool(const inst::DirEntry&)>& keep);
// The entry of the name: the absent code, or the missing one.
int32_t findEntry(sqlca* ca, const Directory& directory, const std::string& name, inst::DirEntry& entry);

// Reads a directory into a new list, one element per entry filled by
// `fill`; a missing file answers its code with an empty list.
template <class T>
int32_t readList(sqlca* ca, const Directory& directory, cfgList<T>** list, void (*fill)(const inst::DirEntry&, T&)) {
    if (!list) return badParameter(ca, "list");
    *list = nullptr;
    std::vector<inst::DirEntry> entries;
    const int32_t rc = readEntries(ca, directory, entries);
    if (rc != 0 && rc != directory.missing) return rc;
    if (int32_t built = buildList(ca, entries, list, [&](const inst::DirEntry& entry, T& element) {
            fill(entry, element);
            return true;
        }))
        return built;
    return rc;
}

// Reads the directory that `which` gives of the current instance, as readList.
template <class T>
int32_t readCurrent(sqlca* ca, const DirectoryOf& which, cfgList<T>** list, void (*fill)(const inst::DirEntry&, T&)) {
    if (list) *list = nullptr;
    std::optional<Directory> directory;
    if (int32_t rc = currentDirectory(ca, which, directory)) return rc;
    return readList(ca, *directory, list, fill);
}

}  // namespace kvt::cfg
