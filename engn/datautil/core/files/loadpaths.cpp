// Path helpers of the load's file names and working folders.
#include "loadpaths.h"

#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlofolder.h"
#include "sqluint.h"

namespace sqlu {

namespace {

// Builds and takes apart the folder names of the load's scheme and lists folders. A level is
// "KVT", the id as five upper-case hex digits and a four-character suffix, so id 26 gives
// KVT0001A.PID; that fixed length of 12 is what followsScheme tests. The path functions work on
// text alone and accept both separators, whereas listFolder asks the file system.
std::string level(uint16_t id, const char* suffix) {
    char text[16];
    std::snprintf(text, sizeof text, "KVT%05lX%s", static_cast<unsigned long>(id), suffix);
    return text;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string poolLevel(uint16_t poolId) { return level(poolId, ".PID"); }
std::string tableLevel(uint16_t tableId) { return level(tableId, ".OID"); }

std::string databaseFolder(sqle_agent_privatecb* agent) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    return view.folder;
}

// Trailing separators do not count as a component: "/db/x/" gives "/db". The last loop stops at
// one character, so "/x" gives "/", while a bare "x" gives an empty string.
std::string parentOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1])) --end;
    while (end > 0 && !isSeparator(path[end - 1])) --end;
    while (end > 1 && isSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

std::string lastComponent(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !isSeparator(path[start - 1])) --start;
    return path.substr(start, end - start);
}

bool followsScheme(const std::string& path, const char* suffix) {
    const std::string last = lastComponent(path);
    return last.size() == 12 && last.compare(0, 3, "KVT") == 0 && last.compare(8, 4, suffix) == 0;
}

bool hasParentStep(const std::string& path) {
    size_t start = 0;
    // Runs one step past the end so that a final ".." is tested too; "a..b" is no match because
    // whole components are compared.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isSeparator(path[i])) continue;
        if (i - start == 2 && path.compare(start, 2, "..") == 0) return true;
        start = i + 1;
    }
    return false;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    const std::string pattern = folder + "/*";
    const uint32_t mask = SQLO_FIND_READONLY | SQLO_FIND_HIDDEN | SQLO_FIND_SYSTEM | SQLO_FIND_FOLDERS;
    SQLO_FIND_HANDLE handle = nullptr;
    SQLO_FIND_ENTRY entries[23];
    uint32_t count = 23;
    int rc = sqlofindf2(pattern.c_str(), mask, &handle, entries, &count);
    // A missing folder looks the same as an empty one to the caller.
    if (rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND) return 0;
    while (rc == 0) {
        for (uint32_t i = 0; i < count; ++i) names.emplace_back(entries[i].name);
        // The search overwrites count with the number found, so the capacity is set again before
        // each further call.
        count = 23;
        rc = sqlofindn2(handle, entries, &count);
    }
    if (handle) (void)sqlofindclose(handle);
    // Running out of entries is the normal end. With another code, names may hold a partial list.
    return rc == SQLO_NO_MORE_FILES || rc == SQLO_END_OF_FILE ? 0 : rc;
}

}  // namespace sqlu
