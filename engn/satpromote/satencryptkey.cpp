// The installation's key of the satellite password blocks: the instance's
// file cfg/satencrypt.key (eight characters, a line end allowed), which must
// be the user's own regular file closed to group and others; without the
// file, the setting's default.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "satencrypt.h"
#include "sqloinst.h"

namespace satpromote {

namespace {

SatKeyStatus fromDefault(SatKey& key) {
    std::memcpy(key.bytes, kSatDefaultKey, kSatKeySize);
    return SatKeyStatus::Default;
}

}  // namespace

SatKeyStatus readSatKey(SatKey& key) {
    char folder[SQLO_PATH_SIZE] = {};
    if (sqloInstancePath(SQLO_THIS_INSTANCE, folder) != 0) return fromDefault(key);
    const std::string path = std::string(folder) + "/" + kSatKeyFile;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? fromDefault(key) : SatKeyStatus::Unusable;
    struct stat st {};
    char text[16] = {};
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0)
        n = read(fd, text, sizeof text);
    close(fd);
    std::size_t length = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (length > 0 && text[length - 1] == '\n') --length;
    if (length > 0 && text[length - 1] == '\r') --length;
    const bool usable = n >= 0 && length == kSatKeySize && std::memchr(text, 0, kSatKeySize) == nullptr;
    if (usable) std::memcpy(key.bytes, text, kSatKeySize);
    explicit_bzero(text, sizeof text);
    return usable ? SatKeyStatus::Configured : SatKeyStatus::Unusable;
}

}  // namespace satpromote
