// The safe writer: a whole new file under the named lock of its target.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "fileio.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "namedlock.h"
#include "oserrors.h"
#include "safewriter.h"

namespace kvt {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The random part of a temporary name, from the system's source: one call a
// name, where the file costs a sync or two besides. Should the source fail,
// the process id and the count still keep the name unique.
uint64_t randomPart() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = 0;
    return value;
}

// A name beside the target that no one else uses: the process id, a count
// and a random part.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> count{0};
    return target + ".tmp." + std::to_string(getpid()) + "." + std::to_string(count++) + "." +
           std::to_string(randomPart() % 1000000);
}

// Replaces the target by the bytes given; the caller holds its lock.
int32_t writeWhole(const std::string& target, mode_t mode, const void* data, size_t length) {
    return replaceFile(target, mode, [&](int fd) {
        size_t written = 0;
        return writeAll(fd, data, length, written);
    });
}

}  // namespace

int32_t replaceFile(const std::string& target, mode_t mode, const std::function<int32_t(int fd)>& fill) {
    std::string temporary = temporaryName(target);
    int fd = openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0775);
    if (fd < 0) return reasonOfError(errno, target.c_str());
    int32_t rc = fchmod(fd, mode & 0775) == 0 ? 0 : reasonOfError(errno);  // the mode asked, whatever the umask
    if (rc == 0) rc = fill(fd);
    if (rc == 0) rc = syncDescriptor(fd);
    if (close(fd) != 0 && rc == 0) rc = SQLO_PATH_NOT_VALID;
    KVT_KILLPOINT("safewrite.rename");
    if (rc == 0 && rename(temporary.c_str(), target.c_str()) != 0) rc = reasonOfError(errno, target.c_str());
    if (rc != 0) {
        unlink(temporary.c_str());
        return rc;
    }
    return syncFolder(folderOf(target));
}

int32_t readSmallFile(const std::string& path, size_t limit, std::string& content) {
    content.clear();
    // Never through a link, and never waiting for a writer of a FIFO.
    int fd = openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return reasonOfError(errno, path.c_str());
    struct stat st {};
    int32_t rc = fstat(fd, &st) != 0 ? reasonOfError(errno) : S_ISREG(st.st_mode) ? 0 : SQLO_ACCESS_DENIED;
    // The buffer fits the file's length and one byte more, which tells a
    // file that grew since; only such a file is read on up to one byte more
    // than the limit, which tells a file that is too long. (A buffer of the
    // limit's size would cost a large limit's zeroing on every read.)
    const size_t known = rc == 0 ? std::min(limit, static_cast<size_t>(st.st_size)) + 1 : 0;
    std::string buffer(known, '\0');
    size_t count = 0;
    if (rc == 0) rc = readAll(fd, buffer.data(), buffer.size(), count);
    if (rc == 0 && count == known && known <= limit) {
        buffer.resize(limit + 1);
        size_t more = 0;
        rc = readAll(fd, buffer.data() + count, buffer.size() - count, more);
        count += more;
    }
    close(fd);
    if (rc) return rc;
    if (count > limit) return SQLO_CALL_FAILED;
    buffer.resize(count);
    content = std::move(buffer);
    return 0;
}

int32_t rewriteFile(const std::string& target, mode_t mode, size_t limit,
                    const std::function<int32_t(std::string& content)>& change) {
    NamedLockHold lock(target);
    if (int32_t rc = lock.result()) return rc;
    // No file yet, or a link where the file belongs (it is replaced, never
    // read or written through): the change starts from nothing.
    std::string content;
    struct stat st {};
    const bool link = lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    int32_t rc = link ? 0 : readSmallFile(target, limit, content);
    if (rc == SQLO_NOT_FOUND) rc = 0;
    if (rc) return rc;
    if (int32_t rc = change(content)) return rc;
    return writeWhole(target, mode, content.data(), content.size());
}

}  // namespace kvt

extern "C" KVT_EXPORT int kvtSafeWrite(const char* path, const void* data, size_t length, uint32_t mode) {
    std::optional<std::string> target = kvt::hostPath(path);
    if (!target || (!data && length)) return SQLO_CALL_FAILED;
    kvt::NamedLockHold lock(*target);
    if (int32_t rc = lock.result()) return rc;
    return kvt::writeWhole(*target, static_cast<mode_t>(mode), data, length);
}

KVT_EXPORT int kvt::safeRewrite(const char* path, uint32_t mode, size_t limit,
                                const std::function<int(std::string& content)>& change) {
    std::optional<std::string> target = kvt::hostPath(path);
    if (!target || !change) return SQLO_CALL_FAILED;
    return kvt::rewriteFile(*target, static_cast<mode_t>(mode), limit,
                            [&](std::string& content) { return change(content); });
}

KVT_EXPORT int kvt::readSmallFile(const char* path, size_t limit, std::string& content) {
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host) return SQLO_PATH_NOT_VALID;
    return kvt::readSmallFile(*host, limit, content);
}
