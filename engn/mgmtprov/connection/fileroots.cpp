/*
 * Decides whether a file path given by a client lies inside a set of permitted folders. The
 * folders come from a registry value or, when that value is not there, from the folder of the
 * message file; each is normalised before it enters the list. A path is then compared with them
 * part by part, and what exists of it below the matching folder is checked for symbolic links. An
 * empty folder list refuses every path, and a refusal is recorded as a parameter error.
 */
#include "fileroots.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "RegistryKey.h"
#include "connection.h"
#include "instances.h"
#include "namedvalues.h"
#include "tablespace.h"

namespace {

constexpr char16_t kSettingKey[] = u"SOFTWARE\\JQZ\\KVT\\WMI";
constexpr char16_t kRootsValue[] = u"FileRoots";
constexpr size_t kPathBytes = 256;

// The parts of an absolute path without empty and "." parts; false for a
// relative path or one with a ".." part.
bool partsOf(const std::string& path, std::vector<std::string>& parts) {
    if (path.empty() || path[0] != '/') return false;
    size_t at = 1;
    // The bound includes the size itself, where substr still yields an empty part, so a trailing
    // slash adds nothing: "/a//./b/" gives "a" and "b".
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    return true;
}

void addRoot(std::string root, std::vector<std::string>& roots) {
    root = wmiSystemPath(root);
    std::vector<std::string> parts;
    if (!partsOf(root, parts)) return;  // a relative folder names nothing fixed
    std::string lexical;
    for (const std::string& p : parts) lexical += "/" + p;
    if (lexical.empty()) return;  // the whole tree is no confinement
    roots.push_back(lexical);
    char resolved[PATH_MAX];
    // A folder reached through a link is listed under both spellings, since paths are later
    // matched by their text; one that does not exist yet keeps only its lexical form.
    if (realpath(lexical.c_str(), resolved) && lexical != resolved) roots.push_back(resolved);
}

// The registry's list: a multi-string, or one string split at ';'.
bool configuredRoots(std::vector<std::string>& roots) {
    zqwin::RegistryKey key;
    if (key.open(kSettingKey) != zqwin::kErrorSuccess) return false;
    std::vector<zqwin::RegistryKey::ValueEntry> values;
    if (key.values(values) != zqwin::kErrorSuccess) return false;
    for (const auto& v : values) {
        if (!wmiSameName(v.name, kRootsValue)) continue;
        if (v.type != zqwin::RegType::String && v.type != zqwin::RegType::ExpandString &&
            v.type != zqwin::RegType::MultiString)
            return true;  // set but unreadable: no folder at all, never the default
        std::u16string text(reinterpret_cast<const char16_t*>(v.data.data()), v.data.size() / 2);
        for (char16_t& c : text)
            if (c == u';') c = 0;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find(char16_t(0), at), text.size());
            if (end > at) addRoot(wmiNarrow(std::u16string_view(text).substr(at, end - at)), roots);
            at = end + 1;
        }
        // True means the value was found, even if no entry was usable; the caller then keeps the
        // empty list and does not fall back to the default.
        return true;
    }
    return false;
}

bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> wmiFileRoots() {
    std::vector<std::string> roots;
    if (configuredRoots(roots)) return roots;
    char message[kPathBytes] = {};
    wmiGetMessageFilePath(message);
    const std::string file = wmiSystemPath(message);
    const size_t slash = file.rfind('/');
    // A message file directly under "/" gives no folder, as slash is 0 there.
    if (slash != std::string::npos && slash > 0) addRoot(file.substr(0, slash), roots);
    return roots;
}

bool wmiPathInsideRoots(const std::string& path, const std::vector<std::string>& roots) {
    std::vector<std::string> parts;
    // C calls stop at a NUL, so they would see a shorter path than the one compared here.
    if (path.find('\0') != std::string::npos || !partsOf(path, parts) || parts.empty()) return false;
    for (const std::string& root : roots) {
        std::vector<std::string> rootParts;
        if (!partsOf(root, rootParts) || rootParts.empty() || rootParts.size() > parts.size()) continue;
        // Whole parts are compared, so "/srv/ab" is not inside "/srv/a"; the folder itself counts
        // as inside.
        if (!std::equal(rootParts.begin(), rootParts.end(), parts.begin())) continue;
        // Below the folder: every part that exists is no link.
        std::string walk = root;
        bool linked = false;
        for (size_t i = rootParts.size(); i < parts.size() && !linked; ++i) {
            walk += "/" + parts[i];
            if (isLink(walk)) linked = true;
            else if (!exists(walk)) break;
        }
        if (!linked) return true;
    }
    return false;
}

bool wmiCheckClientPath(const char* path, const char16_t* operation, const char16_t* property, struct sqlca& ca,
                        wmiErrorRecord& err) {
    // The folders are read anew for each check, so a changed setting applies from the next call; a
    // null path is refused.
    if (path && wmiPathInsideRoots(path, wmiFileRoots())) return true;
    wmiRecordParameterError(err, ca, operation, property);
    return false;
}
