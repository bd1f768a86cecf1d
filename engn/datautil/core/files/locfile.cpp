// The location file: the base name of a load's working folder, one
// NUL-terminated path of at most 256 bytes, written when the load starts
// and read whenever a later step must find the working files again.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "loadpaths.h"
#include "sqlofile.h"
#include "sqluint.h"

namespace {

// Stores a load's working base name in its location file and gets it back. Writing builds the
// file's name from the ids, replaces the file and stores the path with its terminator. Reading
// measures the file, loads it into the caller's buffer and accepts it only if sqluCheckLocContent
// finds the scheme's path for the same ids. Failures go to the diagnostics and come back as
// SQLU_SQLCODE_TEMP_FILE.
constexpr const char* kModule = "sqlulocf";
constexpr uint32_t kOpenWrite = 78;  // create or replace, write
constexpr uint32_t kOpenRead = 20;   // read

void report(const char* message, int32_t number, intptr_t value, int line) {
    (void)sqluReportErrToDiag(message, number, value, line, kModule);
}

// Whether `path` ends in the scheme's tail for these ids, with or without
// the four node digits after "load".
bool endsInSchemeTail(const std::string& path, uint16_t poolId, uint16_t tableId) {
    const std::string tail = "/" + sqlu::poolLevel(poolId) + "/" + sqlu::tableLevel(tableId) + "/load";
    const size_t at = path.rfind(tail);
    // A match at position 0 would mean that no base folder stands before the tail.
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = path.substr(at + tail.size());
    if (rest.empty()) return true;
    // For pool 2 and table 26, ".../KVT00002.PID/KVT0001A.OID/load0003" passes, while "load003" or
    // "load0003.loc" does not.
    return rest.size() == 4 && rest.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The content is a path that drives deletes: it must be a whole path of the
// load's own scheme for these ids, absolute and without a ".." step.
extern "C" int sqluCheckLocContent(const void* data, size_t length, uint16_t poolId, uint16_t tableId) {
    // The length includes the terminator, so a path has at most 255 characters.
    if (!data || length == 0 || length > SQLU_NAME_SIZE) return SQLU_SQLCODE_TEMP_FILE;
    const char* text = static_cast<const char*>(data);
    if (text[length - 1] != '\0') return SQLU_SQLCODE_TEMP_FILE;
    const std::string path(text, strnlen(text, length));
    // The size comparison finds a NUL inside the data: six bytes "ab", NUL, "cd", NUL give a path
    // of 2 where 5 is expected.
    if (path.size() != length - 1 || path.empty() || path[0] != '/' || sqlu::hasParentStep(path) ||
        !endsInSchemeTail(path, poolId, tableId))
        return SQLU_SQLCODE_TEMP_FILE;
    return 0;
}

extern "C" int sqluWriteLocFile(const char* path, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent,
                                sqlca* ca) {
    char name[SQLU_NAME_SIZE];
    sqluBuildLocFileName(name, poolId, tableId, agent);
    // Becomes the second message token: 1 for a failed open, 2 for a path too long, 3 for a failed
    // or short write.
    int errorNumber = 0;
    // -1 marks that there is nothing to close. SQLO_FILE_EXISTED counts as success below, since
    // the open mode replaces an existing file.
    SQLO_FHANDLE handle = -1;
    // The terminator is written too, because the reader refuses a file whose last byte is not NUL.
    const size_t length = std::strlen(path) + 1;
    if (length > SQLU_NAME_SIZE) {
        report("locfile path too long!", int32_t(length), 0, __LINE__);
        errorNumber = 2;
    } else if (const int rc = sqloopenp(name, kOpenWrite, 0, &handle); rc != 0 && rc != SQLO_FILE_EXISTED) {
        report("open locfile for write failed!", rc, 0, __LINE__);
        report(name, 0, 0, __LINE__);
        errorNumber = 1;
        handle = -1;
    } else {
        size_t written = 0;
        const int wrc = sqlowrite(handle, path, length, &written);
        // A short write is a failure even with a zero return code, as the stored path would be
        // incomplete.
        if (wrc != 0 || written != length) {
            report("write locfile failed!", wrc, intptr_t(written), __LINE__);
            errorNumber = 3;
        }
    }
    if (handle != -1) (void)sqloclose(handle);
    if (!errorNumber) return 0;
    // The sqlca is optional; without one the return code and the diagnostics carry the failure.
    if (ca) {
        char number[8];
        std::snprintf(number, sizeof number, "%d", errorNumber);
        const char* tokens[] = {"LOCATION FILE", number, name};
        sqlegsca(SQLU_SQLCODE_TEMP_FILE, 3, nullptr, tokens, ca);
        sqluCopyProbe(ca->sqlerrp, "SQLULOCF");
    }
    return SQLU_SQLCODE_TEMP_FILE;
}

namespace {

// Reads the opened location file into `path`; 0 or -3508.
int readOpened(SQLO_FHANDLE handle, char* path, uint16_t poolId, uint16_t tableId) {
    int64_t size = 0;
    // Seeking to the end yields the size; the second seek goes back so that the read starts at the
    // first byte.
    if (const int rc = sqlochgfileptr(handle, 0, 0, 2, &size); rc != 0) {
        report("seek to end of locfile failed!", rc, 0, __LINE__);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    if (const int rc = sqlochgfileptr(handle, 0, 0, 0, nullptr); rc != 0) {
        report("seek to beginning of locfile failed!", rc, 0, __LINE__);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    // Must come before the read: `path` is taken to have SQLU_NAME_SIZE bytes, and the file's size
    // decides how much is read into it.
    if (size > SQLU_NAME_SIZE) {
        report("locfile size too big!", int32_t(size), 0, __LINE__);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    // An empty file has to stop here, since the terminator test below looks at path[count - 1].
    if (size == 0) {
        report("locfile data corrupt! (0 byte length)", 0, 0, __LINE__);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    size_t count = 0;
    const int rc = sqloread(handle, path, size_t(size), &count);
    if (rc != 0 || count != size_t(size)) {
        report("read locfile failed!", rc, intptr_t(count), __LINE__);
        // Emptied so that a partly read path cannot be taken for a folder name.
        path[0] = '\0';
        return SQLU_SQLCODE_TEMP_FILE;
    }
    if (path[count - 1] != '\0') {
        // Terminates the buffer for a caller that prints it; the result is still a failure.
        path[count - 1] = '\0';
        report("locfile data corrupt!", int32_t(count), 0, __LINE__);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    // Callers derive the folders they remove from this path, so a well-formed path for another
    // table's ids is refused as well.
    if (sqluCheckLocContent(path, count, poolId, tableId) != 0) {
        report("locfile names no working folder of this table!", int32_t(count), 0, __LINE__);
        path[0] = '\0';
        return SQLU_SQLCODE_TEMP_FILE;
    }
    return 0;
}

}  // namespace

// `path` needs SQLU_NAME_SIZE bytes and holds a working base name only when 0 is returned.
extern "C" int sqluReadLocFile(char* path, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent) {
    char name[SQLU_NAME_SIZE];
    sqluBuildLocFileName(name, poolId, tableId, agent);
    SQLO_FHANDLE handle = -1;
    if (const int rc = sqloopenp(name, kOpenRead, 0, &handle); rc != 0) {
        report("open locfile for read failed!", rc, 0, __LINE__);
        // After a failed open the caller finds the location file's own name here.
        std::memcpy(path, name, SQLU_NAME_SIZE);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    const int rc = readOpened(handle, path, poolId, tableId);
    (void)sqloclose(handle);
    return rc;
}
