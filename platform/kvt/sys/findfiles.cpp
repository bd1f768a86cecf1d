// The folder search: one folder, read once at the start, its names matched
// (a leading dot by the mask, not the pattern)
// against the last component with fnmatch and handed out in batches.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqlofolder.h"

struct sqlo_find {
    std::vector<SQLO_FIND_ENTRY> entries;
    size_t next = 0;
};

namespace {

// The SQLO_ATTR_* bits of an entry, and whether the mask takes it. Entries
// are looked at through the folder's descriptor without following links; a
// link is taken as what it leads to only when that is not a folder.
std::optional<SQLO_FIND_ENTRY> entryOf(int folder, const char* name, uint32_t mask) {
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode) && (fstatat(folder, name, &st, 0) != 0 || S_ISDIR(st.st_mode))) return std::nullopt;
    bool isFolder = S_ISDIR(st.st_mode), isRegular = S_ISREG(st.st_mode);
    if (isFolder && !(mask & SQLO_FIND_FOLDERS)) return std::nullopt;
    if (!isFolder && !isRegular && !(mask & SQLO_FIND_SYSTEM)) return std::nullopt;
    if (name[0] == '.' && !(mask & SQLO_FIND_HIDDEN)) return std::nullopt;
    bool writable = faccessat(folder, name, W_OK, 0) == 0;
    if (!writable && !isFolder && !(mask & SQLO_FIND_READONLY)) return std::nullopt;
    SQLO_FIND_ENTRY entry{};
    std::strcpy(entry.name, name);  // a folder entry's name is at most 255 bytes
    entry.attributes = (isFolder ? SQLO_ATTR_FOLDER : 0) | (isRegular ? SQLO_ATTR_FILE : 0) |
                       (S_ISFIFO(st.st_mode) ? SQLO_ATTR_FIFO : 0) | (writable ? SQLO_ATTR_WRITABLE : 0);
    entry.size = static_cast<uint64_t>(st.st_size);
    return entry;
}

int32_t readFolder(const std::string& folder, const std::string& pattern, uint32_t mask,
                   std::vector<SQLO_FIND_ENTRY>& found) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return kvt::reasonOfError(errno, (folder + "/x").c_str());
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return kvt::reasonOfError(errno);
    }
    while (dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        if (fnmatch(pattern.c_str(), d->d_name, 0) != 0) continue;
        if (std::optional<SQLO_FIND_ENTRY> entry = entryOf(fd, d->d_name, mask)) found.push_back(*entry);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const SQLO_FIND_ENTRY& a, const SQLO_FIND_ENTRY& b) { return std::strcmp(a.name, b.name) < 0; });
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqlofindn2(SQLO_FIND_HANDLE handle, SQLO_FIND_ENTRY* entries, uint32_t* count) {
    if (!handle || !entries || !count || *count == 0) return SQLO_CALL_FAILED;
    size_t left = handle->entries.size() - handle->next;
    if (left == 0) {
        *count = 0;
        return SQLO_NO_MORE_FILES;
    }
    size_t batch = std::min<size_t>(left, *count);
    std::copy_n(handle->entries.begin() + static_cast<std::ptrdiff_t>(handle->next), batch, entries);
    handle->next += batch;
    *count = static_cast<uint32_t>(batch);
    return 0;
}

extern "C" KVT_EXPORT int sqlofindf2(const char* pattern, uint32_t mask, SQLO_FIND_HANDLE* handle,
                                     SQLO_FIND_ENTRY* entries, uint32_t* count) {
    std::optional<std::string> host = kvt::hostPath(pattern);
    if (!host || !handle) return SQLO_PATH_NOT_VALID;
    *handle = nullptr;
    size_t slash = host->find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host->substr(0, slash);
    std::string last = slash == std::string::npos ? *host : host->substr(slash + 1);
    if (last.empty()) return SQLO_PATH_NOT_VALID;
    auto search = new sqlo_find;
    if (int32_t rc = readFolder(folder, last, mask, search->entries)) {
        delete search;
        return rc;
    }
    if (search->entries.empty()) {
        delete search;
        return SQLO_NOT_FOUND;
    }
    int rc = sqlofindn2(search, entries, count);
    if (rc != 0) {
        delete search;
        return rc;
    }
    *handle = search;
    return 0;
}

extern "C" KVT_EXPORT int sqlofindclose(SQLO_FIND_HANDLE handle) {
    if (!handle) return SQLO_BAD_HANDLE;
    delete handle;
    return 0;
}
