#include "logdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "RegistryKey.h"
#include "exceptionlog.h"

namespace {

constexpr off_t kDefaultLimit = off_t{16} << 20;

bool usableFolder(const char* path, bool mustBePrivate) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path, R_OK | W_OK) == 0 && !(mustBePrivate && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0);
}

// The private log folder, made 0700 (its missing parents too) when missing.
std::string privateFolder() {
    const std::string state = zqwin::stateFolder();
    if (state.empty()) return ".";
    const std::string folder = state + "/log";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The system's own folders: closed to others, made now or before.
    for (const std::string& made : {state, folder}) (void)chmod(made.c_str(), 0700);
    return folder;
}

}  // namespace

ZQSTRING setupLogDir() {
    std::string folder;
    if (const char* named = std::getenv("ZQS_LOGGING"); usableFolder(named, false)) {
        folder = named;
    } else {
        for (const char* name : {"TEMP", "TMPDIR"}) {
            const char* value = std::getenv(name);
            if (usableFolder(value, true)) {
                folder = value;
                break;
            }
        }
    }
    if (folder.empty()) folder = privateFolder();
    rw::setExceptionLogFolder(folder);
    ZQSTRING dir(folder);
    if (dir.back() != u'/') dir += u'/';
    return dir;
}

int openLogFileForAppend(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::FILE* openLogStreamForAppend(const std::string& path) {
    const int fd = openLogFileForAppend(path);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "a");
    if (!stream) close(fd);
    return stream;
}

off_t logFileLimit() {
    const char* text = std::getenv("ZQ_LOG_FILE_LIMIT");
    if (!text || !*text) return kDefaultLimit;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    return (errno == 0 && *end == '\0' && value > 0) ? static_cast<off_t>(value) : kDefaultLimit;
}

bool rotateWhenFull(int fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < logFileLimit()) return false;
    return rename(path.c_str(), (path + ".1").c_str()) == 0;
}
