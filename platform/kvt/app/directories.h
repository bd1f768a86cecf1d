// The directory files the calls work on: those of the process's current
// instance, and the local database directory on a path. The directory
// store's reason codes become the calls' SQL codes here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dirstore.h"
#include "instlayout.h"
#include "outcome.h"

namespace kvt::app {

// The current instance's layout: 0 or SQLE_RC_NO_INSTANCE.
int32_t currentLayout(std::optional<inst::InstanceLayout>& layout);

// A directory file and the codes of its kind: a missing file, a name that
// is there already, a name that is not.
struct Directory {
    std::string path;
    inst::DirectoryKind kind;
    Outcome missing;
    int32_t duplicate;
    int32_t absent;
};

Directory nodeDirectory(const inst::InstanceLayout& layout, bool admin);
Directory systemDatabaseDirectory(const inst::InstanceLayout& layout);
// The local database directory on `path` (the instance's folder under that
// root); nullopt when the path cannot hold the instance.
std::optional<Directory> localDatabaseDirectory(const inst::InstanceLayout& layout, const std::string& path);
Directory dcsDirectory(const inst::InstanceLayout& layout);

// The entries of the directory: its missing-file code when it is gone.
Outcome readDirectory(const Directory& directory, std::vector<inst::DirEntry>& entries);
// Adds, removes or finds the entry of `name`, with the directory's codes
// (the name as token); a field the store refuses is a parameter not valid.
Outcome addToDirectory(const Directory& directory, const inst::DirEntry& entry);
Outcome removeFromDirectory(const Directory& directory, const std::string& name);
Outcome findInDirectory(const Directory& directory, const std::string& name, inst::DirEntry& entry);
Outcome replaceInDirectory(const Directory& directory, const inst::DirEntry& entry);

}  // namespace kvt::app
