#include "containerpath.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace kvt::inst {

namespace {

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// Whether `folder` is a folder, not reached through a link in its last step.
bool isRealFolder(const std::string& folder, struct stat& st) {
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> containerPath(const std::string& databaseFolder, std::string_view given, uid_t owner) {
    std::string path(given);
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool absolute = !path.empty() && path[0] == '/';
    const std::vector<std::string> parts = components(path);
    if (parts.empty()) return std::nullopt;
    for (const std::string& p : parts)
        if (p == "." || p == "..") return std::nullopt;
    // Every folder from the start to the container's parent: real folders,
    // none a link; an absolute path's parent is the instance owner's.
    std::string folder = absolute ? "" : databaseFolder;
    struct stat st {};
    if (!absolute && !isRealFolder(folder, st)) return std::nullopt;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        folder += "/" + parts[i];
        if (!isRealFolder(folder, st)) return std::nullopt;
    }
    if (absolute) {
        if (!isRealFolder(folder.empty() ? "/" : folder, st) || st.st_uid != owner) return std::nullopt;
    }
    return folder + "/" + parts.back();
}

}  // namespace kvt::inst
