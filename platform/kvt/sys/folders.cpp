// Paths and folders.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqlofolder.h"

namespace {

// Copies `part` into a field of `size` bytes with its terminator; false (and
// nothing copied) when it does not fit.
bool fits(std::string_view part, size_t size) { return part.size() < size; }

// The caller must have checked `part` with fits() first, as nothing here bounds the copy. A null
// field is skipped, so callers of sqloppth can leave out the parts they do not want.
void copyField(std::string_view part, char* field) {
    if (!field) return;
    // copy(), not memcpy: an empty part may have no data pointer at all.
    field[part.copy(field, part.size())] = '\0';
}

// Returns the bare errno, not a reason code, so that sqlomkdirp can still tell EEXIST from the
// other errors.
int makeOne(const std::string& folder, mode_t mode) {
    if (mkdir(folder.c_str(), mode) == 0) return 0;
    return errno;
}

}  // namespace

// Splits after the last slash or backslash, and the folder keeps that separator: "/a/b.c" gives
// "/a/" and "b.c", while "b.c" gives an empty folder. The drive is always empty.
extern "C" KVT_EXPORT int sqloppth(const char* path, char* drive, char* folder, char* name) {
    if (!path) return SQLO_PATH_NOT_VALID;
    std::string_view text(path);
    size_t last = text.find_last_of("/\\");
    std::string_view folderPart = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    std::string_view namePart = last == std::string_view::npos ? text : text.substr(last + 1);
    // Both parts are measured before anything is copied, so a failure leaves all three fields
    // untouched.
    if (!fits(folderPart, SQLO_FOLDER_SIZE) || !fits(namePart, SQLO_NAME_SIZE)) return SQLO_AREA_TOO_SMALL;
    copyField("", drive);
    copyField(folderPart, folder);
    copyField(namePart, name);
    return 0;
}

extern "C" KVT_EXPORT int sqlomkdirp(const char* path, uint32_t mode) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host) return SQLO_PATH_NOT_VALID;
    // Mode 0 means 0750. The mask drops write permission for others, so 0777 becomes 0775 before
    // the process's umask applies.
    mode_t bits = (mode ? static_cast<mode_t>(mode) : 0750) & 07775;
    // Each folder from the top down: an existing one on the way is fine, the
    // last one existing is a code.
    for (size_t at = host->find('/', 1);; at = host->find('/', at + 1)) {
        // For "/a/b" the parts are "/a", then "/a/b"; the search starts at 1, so the leading slash
        // yields no part of its own.
        std::string part = host->substr(0, at);
        bool last = at == std::string::npos || at + 1 == host->size();
        int error = part.empty() ? 0 : makeOne(part, bits);
        if (last) return error == 0 ? 0 : kvt::reasonOfError(error, path);
        if (error != 0 && error != EEXIST) return kvt::reasonOfError(error, path);
    }
}

extern "C" KVT_EXPORT int sqlormdir(const char* path) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host) return SQLO_PATH_NOT_VALID;
    // Systems may report a folder with entries as EEXIST or ENOTEMPTY; both become one reason.
    return rmdir(host->c_str()) == 0 ? 0 : kvt::reasonOfError(errno == EEXIST ? ENOTEMPTY : errno, path);
}

extern "C" KVT_EXPORT int sqlodeletedir(const char* path) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host) return SQLO_PATH_NOT_VALID;
    struct stat st {};
    if (lstat(host->c_str(), &st) != 0) return kvt::reasonOfError(errno, path);
    if (!S_ISDIR(st.st_mode)) return SQLO_PATH_NOT_VALID;
    // Depth first and physical: a link is removed as an entry, never entered.
    int rc = nftw(host->c_str(), [](const char* entry, const struct stat*, int kind, FTW*) {
        // FTW_DEPTH reports a folder as FTW_DP after its contents, when rmdir can succeed. A
        // nonzero errno stops the walk and becomes nftw's result; what was removed before stays
        // removed.
        return (kind == FTW_DP ? rmdir(entry) : unlink(entry)) == 0 ? 0 : errno;
    }, 16, FTW_DEPTH | FTW_PHYS);
    // A positive result is the callback's errno; -1 means that nftw itself failed and set errno.
    return rc == 0 ? 0 : kvt::reasonOfError(rc > 0 ? rc : errno, path);
}

// Works on the text alone, so the path need not exist and links are not resolved: "a/../b/./c" in
// "/home" gives "/home/b/c".
extern "C" KVT_EXPORT int sqloqualifydir(const char* path, char* buffer, size_t size) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host || !buffer) return SQLO_PATH_NOT_VALID;
    std::string absolute = *host;
    if (absolute[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return kvt::reasonOfError(errno);
        absolute = std::string(cwd) + "/" + absolute;
    }
    // These views point into `absolute`, which must not change while they are in use.
    std::vector<std::string_view> parts;
    std::string_view rest(absolute);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has nothing to remove and stays there, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string qualified;
    for (std::string_view part : parts) (qualified += '/') += part;
    if (qualified.empty()) qualified = "/";
    if (!fits(qualified, size)) return SQLO_AREA_TOO_SMALL;
    copyField(qualified, buffer);
    return 0;
}

extern "C" KVT_EXPORT uint32_t sqloPathType(const char* path, int) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host) return SQLO_PATH_RELATIVE | SQLO_PATH_NO_FOLDER;
    struct stat st {};
    uint32_t type = (*host)[0] == '/' ? 0 : SQLO_PATH_RELATIVE;
    // stat follows links, so a link to a folder counts as a folder.
    if (stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) type |= SQLO_PATH_NO_FOLDER;
    return type;
}
