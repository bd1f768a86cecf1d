// The instance on disk: $KVT_INSTROOT/<instance>/ with its cfg/, dir/,
// log/, run/ and tmp/ folders, the instance named by KVTINSTANCE (letters,
// digits and '_', at most 8; sqloputenv2 may switch it), and the profile
// registry's files: global.env under the root for all instances,
// <instance>/cfg/profile.env for one, and the user's in the home folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// Whether `name` is a valid instance name: no name with '/' or ".." can
// move a path outside the root.
bool isInstanceName(std::string_view name);

// The current instance's name, when it is set and valid.
std::optional<std::string> instanceName();

// The root of the instances ($KVT_INSTROOT), when it is set.
std::optional<std::string> instanceRoot();

// The folder of the instance `name`, when the root is set and the name is valid.
std::optional<std::string> instanceFolderOf(std::string_view name);

// The current instance's folder, when the root is set and the name is valid.
std::optional<std::string> instanceFolder();

// The instance's log folder: the diagnostic and administration logs and the
// trace files.
std::optional<std::string> instanceLogFolder();

// The instance's run folder (0700): its sockets and named pipes.
std::optional<std::string> instanceRunFolder();

// The profile files: the global one under the root, the instance's (the
// current instance when `name` is empty), and the user's; the cluster
// registry's global file.
std::optional<std::string> globalProfilePath();
std::optional<std::string> clusterProfilePath();
std::optional<std::string> instanceProfilePath(std::string_view name = {});
std::optional<std::string> userProfilePath();

}  // namespace kvt
