// An instance's quiesce: the file cfg/quiesce of the instance (0600, the
// safe writer), two lines, the user and the group it admits (either may be
// empty). While it stands the instance's nodes refuse ATTACH and CONNECT
// of a user who is neither that user nor in that group. A database's
// quiesce is the same file as "kvtstate" in the database's folder, which
// the CLI reads at every connect to the database's data source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "instlayout.h"

namespace kvt::inst {

struct QuiesceState {
    std::string user, group;
};

std::string quiesceFile(const InstanceLayout& layout);
// Writes the state (replacing one that stands): 0 or a reason code;
// SQLO_CALL_FAILED for a name with a line break or NUL.
int32_t writeQuiesce(const InstanceLayout& layout, const QuiesceState& state);
// Ends the quiesce (0 also when none stands).
int32_t removeQuiesce(const InstanceLayout& layout);
// The state that stands, or nullopt. A file that cannot be read whole
// counts as a quiesce that admits nobody, so that a damaged file never
// opens the instance.
std::optional<QuiesceState> readQuiesce(const InstanceLayout& layout);
// The same for a quiesce file by its path.
std::string databaseQuiesceFile(const std::string& databaseFolder);
int32_t writeQuiesceFile(const std::string& path, const QuiesceState& state);
int32_t removeQuiesceFile(const std::string& path);
std::optional<QuiesceState> readQuiesceFile(const std::string& path);
// Whether the quiesce admits the user (by name, or by a group of its in
// the user database).
bool quiesceAdmits(const QuiesceState& state, const std::string& user);

}  // namespace kvt::inst
