// The working folder of a load and the base name of its files:
// B/KVT<pool>.PID/KVT<table>.OID[/load[nnnn]], where B is the user's
// temporary-files path when it is absolute, else the database folder
// followed by "load".
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "loadpaths.h"
#include "sqlofolder.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlulpth";
constexpr uint32_t kFolderMode = 0700;
constexpr size_t kNameLimit = SQLU_NAME_SIZE - 4;  // room for ".msg"

// Creates one level. A level that exists is taken only when it is a folder
// of this process's user and no link (the user's path may be a shared
// folder where another user could plant one). Other failures are traced
// only: the caller meets them when it creates its files. 0, or -3508 for a
// level that must not be used; *existed tells whether it was there.
int makeLevel(const std::string& path, bool* existed) {
    const int rc = sqlomkdirp(path.c_str(), kFolderMode);
    if (existed) *existed = rc == SQLO_ALREADY_EXISTS;
    if (rc == SQLO_ALREADY_EXISTS) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            (void)sqluReportErrToDiag("temp folder exists but is no folder of this user!", rc, 0, __LINE__, kModule);
            return SQLU_SQLCODE_TEMP_FILE;
        }
    } else if (rc != 0) {
        sqltData(SQLU_COMPONENT << 16 | SQLU_FN_UTILITY_SUPPORT, 1, sizeof rc, &rc);
    }
    return 0;
}

// The levels of the scheme below `base`, each created.
int makeLevels(const std::string& base, uint16_t poolId, uint16_t tableId) {
    const std::string pool = base + "/" + sqlu::poolLevel(poolId);
    if (int rc = makeLevel(pool, nullptr)) return rc;
    return makeLevel(pool + "/" + sqlu::tableLevel(tableId), nullptr);
}

}  // namespace

extern "C" int sqluGetLoadTempPath(const char** userPath, int32_t create, int32_t* created,
                                   sqle_agent_privatecb* agent, char* out, uint16_t poolId, uint16_t tableId,
                                   int32_t directoryOnly) {
    const bool partitioned = sqluIsPartitioned(agent) != 0;
    const size_t limit = partitioned ? kNameLimit - 4 : kNameLimit;
    std::memset(out, 0, SQLU_TEMP_PATH_SIZE);
    const std::string onDatabase = sqlu::databaseFolder(agent) + "load";
    const char* user = userPath ? *userPath : nullptr;
    const std::string base = user && user[0] == '/' ? std::string(user) : onDatabase;
    std::string name = base + "/" + sqlu::poolLevel(poolId) + "/" + sqlu::tableLevel(tableId);
    if (!directoryOnly) {
        name += "/load";
        if (partitioned) {
            char suffixed[SQLU_NAME_SIZE] = {};
            if (name.size() < SQLU_NAME_SIZE) sqlulAppendNodeToFilename(name.c_str(), suffixed);
            if (suffixed[0]) name = suffixed;
        }
    }
    // A cut name could name another table's folder: nothing is made for
    // it, and the output stays empty.
    if ((!directoryOnly && name.size() > limit) || name.size() >= SQLU_TEMP_PATH_SIZE) return SQLU_TEMP_PATH_TOO_LONG;
    if (create) {
        (void)makeLevel(onDatabase, nullptr);
        if (int rc = makeLevels(onDatabase, poolId, tableId)) return rc;
        bool existed = false;
        if (int rc = makeLevel(base, &existed)) return rc;
        if (created) *created = existed ? 0 : 1;
        if (int rc = makeLevels(base, poolId, tableId)) return rc;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}
