/*
 * Keeps one folder and its generation for the whole process, both guarded by one mutex. Unless a
 * setter came first, the first reader fills them from the environment or, failing that, the
 * instance's log folder. Readers get a copy, so a later change cannot alter it under them.
 */
#include "diagfolder.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "instpaths.h"
#include "kvtexport.h"
#include "sqlt.h"

namespace kvt {
namespace {

std::mutex g_mutex;
std::optional<DiagFolder> g_folder;  // read from the environment at first use

std::string folderFromEnvironment() {
    const char* set = std::getenv("KVT_DIAGPATH");
    if (set && *set) return set;
    return instanceLogFolder().value_or("");
}

// The caller holds g_mutex. The first folder gets generation 1.
void setFolder(std::string path) {
    uint64_t next = g_folder ? g_folder->generation + 1 : 1;
    g_folder = DiagFolder{std::move(path), next};
}

}  // namespace

DiagFolder diagFolder() {
    std::lock_guard lock(g_mutex);
    if (!g_folder) setFolder(folderFromEnvironment());
    return *g_folder;
}

}  // namespace kvt

extern "C" KVT_EXPORT int sqltGetDiagPath(char* buffer, int) {
    if (!buffer) return -1;
    std::string path = kvt::diagFolder().path;
    buffer[0] = '\0';
    // The closing zero needs a byte too, so an equal length is refused.
    if (path.size() >= SQLT_DIAG_PATH_SIZE) return -2;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

extern "C" KVT_EXPORT void sqltSetDiagPath(const char* folder) {
    std::lock_guard lock(kvt::g_mutex);
    kvt::setFolder(folder ? std::string(folder) : kvt::folderFromEnvironment());
}
