#include "passfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "kvtnumbers.h"

namespace kvt::inst {

namespace {

constexpr size_t kMaxPassFile = 1024;

int32_t checkOwnFile(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return SQLO_ACCESS_DENIED;
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return SQLO_ACCESS_DENIED;
    return 0;
}

}  // namespace

int32_t readPassFile(const std::string& path, std::string& password) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? SQLO_NOT_FOUND : SQLO_ACCESS_DENIED;
    std::array<char, kMaxPassFile + 1> buffer{};
    int32_t rc = checkOwnFile(fd);
    size_t length = 0;
    while (rc == 0 && length < buffer.size()) {
        const ssize_t got = read(fd, buffer.data() + length, buffer.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) rc = SQLO_ACCESS_DENIED;
        if (got <= 0) break;
        length += static_cast<size_t>(got);
    }
    close(fd);
    if (rc == 0 && length > kMaxPassFile) rc = SQLO_CALL_FAILED;
    if (rc == 0) {
        size_t end = 0;
        while (end < length && buffer[end] != '\n' && buffer[end] != '\r') ++end;
        wipeSecret(password);
        // Room first, so that the assignment makes no copy elsewhere.
        password.reserve(end);
        password.assign(buffer.data(), end);
    }
    explicit_bzero(buffer.data(), buffer.size());
    return rc;
}

void wipeSecret(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace kvt::inst
