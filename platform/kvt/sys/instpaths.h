// The instance on disk: $KVT_INSTROOT/<instance>/ with its cfg/, dir/,
// log/, run/ and tmp/ folders, the instance named by $KVTINSTANCE (letters,
// digits and '_', at most 8). This first slice gives the instance's name and
// folder, its log folder and its run folder; the paths and settings of the
// instance complete it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// Whether `name` is a valid instance name.
bool isInstanceName(std::string_view name);

// The current instance's name ($KVTINSTANCE), when it is set and valid.
std::optional<std::string> instanceName();

// The current instance's folder, when $KVT_INSTROOT is set and the instance
// name is valid.
std::optional<std::string> instanceFolder();

// The instance's log folder: the diagnostic and administration logs and the
// trace files.
std::optional<std::string> instanceLogFolder();

// The instance's run folder (0700): its sockets and named pipes.
std::optional<std::string> instanceRunFolder();

}  // namespace kvt
