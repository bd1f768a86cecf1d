// The rule for the paths of table-space containers, the same for the page
// store and the SQL store: a relative path is taken under the database
// folder; an absolute one only under a folder that the instance owner owns.
// No component may be "." or "..", and no component on the way may be a
// symbolic link, so that a client's path can neither climb out of where it
// was put nor be sent elsewhere by a link planted on the way. The
// container itself must not exist yet (its maker creates it with O_EXCL or
// mkdir), and its parent folder must.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace kvt::inst {

// The container's absolute path when the rule allows `given` ('\' counts as
// '/'), else nullopt. `owner` is the instance owner's user id.
std::optional<std::string> containerPath(const std::string& databaseFolder, std::string_view given, uid_t owner);

}  // namespace kvt::inst
