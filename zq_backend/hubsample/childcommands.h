// The child programs of the sample run: the set-up program's function 12 on
// the sample control database and the import of the sample definitions.
// Each is an argument vector (started without a shell) and the line the log
// shows. The password is in neither: the children read it from the run's
// password file (ZQ_PASSWORD_FILE) when its word is empty; the log shows "X".
#pragma once

#include <string>
#include <vector>

namespace sample {

struct ChildCommand {
    std::vector<std::string> args;
    std::string logged;
};

inline constexpr const char* kControlDatabase = "TBC_MD";
inline constexpr const char* kSourceDatabase = "TKLTBC";

ChildCommand setupCommand(const std::string& userId);
// tagPath: the control-data folder + "tklsample.tag"; logFolder: the run's
// log folder, ending in '/'.
ChildCommand importCommand(const std::string& tagPath, const std::string& logFolder, const std::string& userId);

// A path with a blank in double quotes (a folder without its trailing
// separator first), else as it stands: the logged form of a path.
std::string shownPath(const std::string& path, bool folder);

}  // namespace sample
