#include "exceptionlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rw {

std::string exceptionLogPath() {
    const char* dir = std::getenv("ZQS_LOGGING");
    std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    path += "/exception.log";
    return path;
}

void appendExceptionLog(const char* text) noexcept {
    try {
        // Never through a link planted in the (possibly shared) folder, never
        // readable by others, never inherited by a child.
        const int fd = open(exceptionLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
