#include "exceptionlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace rw {

namespace {

std::mutex folderLock;
std::string& logFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void setExceptionLogFolder(const std::string& folder) {
    const std::lock_guard<std::mutex> hold(folderLock);
    logFolder() = folder;
}

std::string exceptionLogPath() {
    std::string path;
    if (const char* dir = std::getenv("ZQS_LOGGING"); dir != nullptr && *dir != '\0') {
        path = dir;
    } else {
        const std::lock_guard<std::mutex> hold(folderLock);
        path = logFolder();
    }
    if (path.empty()) return path;
    if (path.back() != '/') path += '/';
    return path + "exception.log";
}

void appendExceptionLog(const char* text) noexcept {
    try {
        // Never through a link planted in the (possibly shared) folder, never
        // readable by others, never inherited by a child.
        const std::string path = exceptionLogPath();
        if (path.empty()) return;
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        for (std::size_t left = std::strlen(text); left > 0;) {
            const ssize_t written = write(fd, text, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            text += written;
            left -= static_cast<std::size_t>(written);
        }
        close(fd);
    } catch (...) {
        // Best effort by contract: even a failed allocation of the path is dropped.
    }
}

}  // namespace rw
