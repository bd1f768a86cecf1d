// sqluMoveLoadTempFiles: a load's working files copied from the stem of
// its old temporary path to the stem of the new one, the MIN file among
// them. The copies never follow a link and never replace a file (O_EXCL,
// 0600) and are synced with their folder before the location file is
// rewritten, through a temporary file and a rename, to name the new stem;
// only then do the old files go. A copy a killed move left behind is made
// again (kill points `loadmove.copied`, `loadmove.located`). A failed copy deletes the new copies and
// the folders this load made there, and leaves the location file as it was:
// it still names the old files, which are intact.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtfault.h"
#include "sqlofile.h"
#include "sqluvtld.h"

namespace {

constexpr const char* kModule = "sqluvtl4.C";
const char* const kSuffixes[] = {".msg", ".CT1", ".CT2", ".rid", ".dlr", ".min"};
const char* const kCopyTexts[] = {"copy .msg", "copy .ct1", "copy .ct2", "copy .rid", "copy .dlr", "copy .min"};
constexpr int kFiles = 6;

int32_t codeOf(int error) {
    switch (error) {
        case ENOENT: return int32_t(SQLO_NOT_FOUND);
        case ENOTDIR: return int32_t(SQLO_PATH_NOT_FOUND);
        case EEXIST: return int32_t(SQLO_ALREADY_EXISTS);
        case EACCES:
        case EPERM:
        case ELOOP: return int32_t(SQLO_ACCESS_DENIED);
        default: return int32_t(SQLO_WRITE_FAILED);
    }
}

bool syncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// One file copied whole and synced: 0, SQLO_NOT_FOUND when the old folder
// has no such file, or the failure's code (the partial copy removed).
// A copy a move killed midway left at the new place (a file of this user
// with the copies' mode) goes before the copy is made again; anything else
// there (a link, another user's file, another mode) is never replaced.
int32_t clearLeftover(const std::string& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) != 0) return errno == ENOENT ? 0 : codeOf(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0600) return codeOf(EEXIST);
    return ::unlink(to.c_str()) == 0 ? 0 : codeOf(errno);
}

int32_t copyOne(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return codeOf(errno);
    if (int32_t rc = clearLeftover(to)) {
        ::close(in);
        return rc;
    }
    int error = kvtFaultOpen();
    const int out = error ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        if (!error) error = errno;
        ::close(in);
        return codeOf(error);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < got && !error;) {
            if (kvtFaultWrite()) {
                error = EIO;
                break;
            }
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR) error = errno;
            if (put > 0) done += put;
        }
        if (error) break;
    }
    if (!error && ::fsync(out) != 0) error = errno;
    ::close(out);
    ::close(in);
    if (error) {
        (void)::unlink(to.c_str());
        return codeOf(error);
    }
    return 0;
}

// The folders of the scheme above a stem ("<base>/KVTnnnnn.PID/KVTnnnnn.OID/load"),
// innermost first, each removed only while it is empty; the base only when
// the load made it.
void removeEmptyLevels(const std::string& stem, bool base) {
    std::string folder = stem;
    for (int level = 0; level < (base ? 3 : 2); ++level) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return;
        folder.resize(slash);
        if (::rmdir(folder.c_str()) != 0) return;
    }
}

bool notThere(int32_t rc) { return rc == int32_t(SQLO_NOT_FOUND) || rc == int32_t(SQLO_PATH_NOT_FOUND); }

// The location file names `stem`, replaced whole: written beside it under
// a temporary name, synced, renamed over it and its folder synced.
int32_t rewriteLocation(const std::string& stem, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent) {
    char loc[SQLU_NAME_SIZE] = {};
    sqluBuildLocFileName(loc, poolId, tableId, agent);
    if (!loc[0]) return int32_t(SQLO_PATH_NOT_VALID);
    const std::string target = loc, temporary = target + ".new";
    (void)::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return codeOf(errno);
    const size_t length = stem.size() + 1;  // the path with its NUL
    int error = 0;
    for (size_t done = 0; done < length && !error;) {
        const ssize_t put = ::write(fd, stem.c_str() + done, length - done);
        if (put < 0 && errno != EINTR) error = errno;
        if (put > 0) done += size_t(put);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        (void)::unlink(temporary.c_str());
        return codeOf(error);
    }
    return syncFolderOf(target) ? 0 : int32_t(SQLO_WRITE_FAILED);
}

}  // namespace

int sqluMoveLoadTempFiles(const char* from, const char* to, int32_t fromCreated, int32_t toCreated, uint16_t poolId,
                          uint16_t tableId, sqle_agent_privatecb* agent, sqlca*) {
    if (!from || !to) return SQLO_CALL_FAILED;
    const std::string oldStem = from, newStem = to;
    bool copied[kFiles] = {};
    int32_t rc = 0;
    for (int i = 0; i < kFiles && rc == 0; ++i) {
        const int32_t one = copyOne(oldStem + kSuffixes[i], newStem + kSuffixes[i]);
        copied[i] = one == 0;
        if (one != 0 && !notThere(one)) {
            sqluReportErrToDiag(kCopyTexts[i], one, i, __LINE__, kModule);
            rc = one;
        }
    }
    if (rc == 0 && !syncFolderOf(newStem)) rc = int32_t(SQLO_WRITE_FAILED);
    if (rc == 0) KVT_KILLPOINT("loadmove.copied");
    if (rc == 0 && (rc = rewriteLocation(newStem, poolId, tableId, agent)) != 0)
        sqluReportErrToDiag("writelocfile", rc, 0, __LINE__, kModule);
    if (rc == 0) KVT_KILLPOINT("loadmove.located");
    if (rc != 0) {
        // Undone: the new copies and folders go; the old files are whole.
        for (int i = 0; i < kFiles; ++i)
            if (copied[i]) (void)sqlodelete((newStem + kSuffixes[i]).c_str(), 0);
        removeEmptyLevels(newStem, toCreated != 0);
        return rc;
    }
    for (int i = 0; i < kFiles; ++i) (void)sqlodelete((oldStem + kSuffixes[i]).c_str(), 0);
    removeEmptyLevels(oldStem, fromCreated != 0);
    return 0;
}
