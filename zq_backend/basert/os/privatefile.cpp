/*
 * Opens the path once and then checks owner, mode and bytes on that one descriptor, so a path
 * renamed meanwhile cannot switch files between check and read. Failures after opening close it
 * and leave content alone, which is assigned as the last step.
 */
#include "privatefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int refuse(int error, std::string* reason, const char* text) {
    if (reason) *reason = text;
    return error;
}

}  // namespace

int readPrivateFile(const char* path, std::size_t limit, std::string& content,
                    std::string* reason) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(errno, reason, "the file cannot be opened");
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        close(fd);
        return refuse(error, reason, "the file cannot be read");
    }
    // Mode 0640 leaves 040 under the mask and is refused; 0600 leaves 0.
    if ((st.st_mode & 077) != 0 || (st.st_uid != geteuid() && st.st_uid != 0)) {
        close(fd);
        return refuse(EACCES, reason, "the file must belong to this user and be closed to others");
    }
    // One byte more than allowed tells a file that is too long.
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = read(fd, text.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return refuse(error, reason, "the file cannot be read");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // A full buffer means limit bytes or more; with a limit of 0 even an empty file ends here.
    if (got == limit) return refuse(EFBIG, reason, "the file is too long");
    text.resize(got);
    content = std::move(text);
    return 0;
}
