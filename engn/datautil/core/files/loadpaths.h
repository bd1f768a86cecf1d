// Path helpers of the load's file names and working folders (internal to
// the core area): the scheme's pieces, folder listings and the checks of
// names that drive removals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqle_agent_privatecb;

namespace sqlu {

// "KVT%05lX.PID" and "KVT%05lX.OID": one level of the working-folder scheme.
std::string poolLevel(uint16_t poolId);
std::string tableLevel(uint16_t tableId);
// The database's folder with its trailing separator.
std::string databaseFolder(struct sqle_agent_privatecb* agent);
// The path without its last component (and the separator before it).
std::string parentOf(const std::string& path);
std::string lastComponent(const std::string& path);
// True when the path's last component is "KVT", five characters and
// `suffix` (".OID" or ".PID"), compared case-sensitively.
bool followsScheme(const std::string& path, const char* suffix);
// True when a component of the path (split at '/' and '\') is "..".
bool hasParentStep(const std::string& path);

// The entries of a folder (every kind, "." and ".." never among them):
// 0 with the names, 0 with none when the folder is missing, else the
// search's code.
int listFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace sqlu
