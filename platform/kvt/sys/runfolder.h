// The run folders: private folders (0700, the user's own, never a link)
// that hold the layer's sockets and named pipes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvt {

// Makes `folder` 0700 when it is missing and checks it: SQLO_ACCESS_DENIED
// when it is a link, not a folder, not this user's or open to others.
int32_t privateFolder(const std::string& folder);

// The current instance's run folder, made and checked; SQLO_NO_INSTANCE
// without an instance.
int32_t instanceRunFolderChecked(std::string& folder);

// The run folder of the instance `name`, made and checked.
int32_t runFolderOfInstance(const std::string& name, std::string& folder);

// The run folder of queues between processes: the current instance's, and
// without an instance the user's own, "kvtrun-<uid>" in the system's
// temporary folder ($TMPDIR, else /tmp); when that name is taken by a
// folder that is not the user's private one, ".kvtrun" in the user's home
// folder ($HOME, else the password database's). SQLO_NO_INSTANCE without a
// home folder.
int32_t queueRunFolder(std::string& folder);

}  // namespace kvt
