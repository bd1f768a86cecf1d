// The one mapping of the system's errors to the reason codes that the
// layer's callers test, and the paths that the layer's callers write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvt {

// The reason code of `error` (an errno value) from a call on `path` (null
// when no path is involved): a missing entry is SQLO_PATH_NOT_FOUND when a
// folder on the path is missing, else SQLO_NOT_FOUND.
int32_t reasonOfError(int error, const char* path = nullptr);

// The reason code of `error` (an errno value) from a socket call: the
// codes the partitioned load's sockets tell apart.
int32_t reasonOfSocketError(int error);

// A path as the system takes it: '\\' is a separator as '/' is. Null and
// empty paths give nothing.
std::optional<std::string> hostPath(const char* path);

}  // namespace kvt
