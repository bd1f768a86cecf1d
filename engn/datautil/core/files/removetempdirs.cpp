// sqluRemoveTempDirs: removes a load's temporary folders once the load is
// cleaned up or undone. Only folders of the scheme are removed, and only
// when empty; the location file names the working folder, and its content
// is checked against the scheme before anything is touched.
#include <strings.h>

#include <string>
#include <vector>

#include "loadpaths.h"
#include "sqlofile.h"
#include "sqlofolder.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlulpth";

void report(const char* message, int32_t number, int line) {
    (void)sqluReportErrToDiag(message, number, 0, line, kModule);
}

bool endsInLoc(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".loc") == 0;
}

// Removes `folder` when it holds nothing; 0 also when it holds something.
int removeWhenEmpty(const std::string& folder, const char* listFailure, bool* removed) {
    *removed = false;
    std::vector<std::string> names;
    if (const int rc = sqlu::listFolder(folder, names); rc != 0) {
        report(listFailure, rc, __LINE__);
        return 0;
    }
    if (names.empty()) *removed = sqlormdir(folder.c_str()) == 0;
    return 0;
}

// The two diagnostics of a folder that does not follow the scheme.
int refuse(const char* message, const std::string& folder, int line) {
    report(message, SQLU_SQLCODE_TEMP_FILE, line);
    report(folder.c_str(), SQLU_SQLCODE_TEMP_FILE, line);
    return SQLU_SQLCODE_TEMP_FILE;
}

// The working folder's files that share the base name's prefix; -1 with
// R = 0 when one of them is a location file (removal stops there).
int countOtherFiles(const std::string& base, bool removeLocation) {
    std::vector<std::string> names;
    if (const int rc = sqlu::listFolder(sqlu::parentOf(base), names); rc != 0) {
        report("sqluRemoveTempDirs: Error searching loc location!", rc, __LINE__);
        return 0;
    }
    const std::string prefix = sqlu::lastComponent(base);
    int others = 0;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;  // literal prefix, never a pattern
        if (endsInLoc(name)) {
            if (!removeLocation) return -1;
            continue;
        }
        ++others;
    }
    return others;
}

// The copy of the folders on the database path (for a working folder on
// the user's path), each removed when empty.
int removeDatabaseCopy(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId) {
    char loc[SQLU_NAME_SIZE];
    sqluBuildLocFileName(loc, poolId, tableId, agent);
    const std::string object = sqlu::parentOf(loc);
    if (!sqlu::followsScheme(object, ".OID"))
        return refuse("Error checking temp directories before removing!", object, __LINE__);
    bool removed = false;
    (void)removeWhenEmpty(object, "sqluRemoveTempDirs: findf", &removed);
    const std::string pool = sqlu::parentOf(object);
    if (!sqlu::followsScheme(pool, ".PID"))
        return refuse("Error attempting to remove temp directories!", pool, __LINE__);
    return removeWhenEmpty(pool, "sqluRemoveTempDirs: findf", &removed);
}

}  // namespace

extern "C" int sqluRemoveTempDirs(int32_t removeAll, int32_t removeLocation, sqle_agent_privatecb* agent,
                                  uint16_t poolId, uint16_t tableId) {
    char base[SQLU_NAME_SIZE];
    if (const int rc = sqluReadLocFile(base, poolId, tableId, agent); rc != 0) {
        report("sqluRemoveTempDirs: could not read loc file properly!", rc, __LINE__);
        return rc;
    }
    const int others = countOtherFiles(base, removeLocation != 0);
    if (others < 0) return 0;
    if (removeLocation && others == 0) {
        char loc[SQLU_NAME_SIZE];
        sqluBuildLocFileName(loc, poolId, tableId, agent);
        (void)sqlodelete(loc, 0);
    }
    const std::string object = sqlu::parentOf(base);
    if (!sqlu::followsScheme(object, ".OID"))
        return refuse("Error checking temp directories before removing!", object, __LINE__);
    if (sqlormdir(object.c_str()) != 0) return 0;  // files remain: nothing more is removed
    const std::string pool = sqlu::parentOf(object);
    if (!sqlu::followsScheme(pool, ".PID"))
        return refuse("Error checking temp directories before removing!", pool, __LINE__);
    bool removed = false;
    (void)removeWhenEmpty(pool, "sqluRemoveTempDirs: findf", &removed);
    if (removed && removeAll) (void)removeWhenEmpty(sqlu::parentOf(pool), "sqluRemoveTempDirs: findf", &removed);
    if (removeLocation) return removeDatabaseCopy(agent, poolId, tableId);
    return 0;
}
