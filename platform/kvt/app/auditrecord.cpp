// The audit records of operations: lines of the instance's kvtaudit.log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "instlayout.h"
#include "kvtexport.h"
#include "sqle.h"

extern "C" KVT_EXPORT int sqlex_aud_rec_func(int32_t kind, int32_t sqlcode, uint32_t flags, int32_t event, const void*,
                                             uint32_t* result, struct sqlca*) {
    if (result) *result = 0;
    std::optional<kvt::inst::InstanceLayout> layout;
    if (kvt::inst::InstanceLayout::named("", layout) != 0) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char line[256];
    const int length = std::snprintf(line, sizeof line, "%s kind=%d event=%d flags=0x%08x sqlcode=%d uid=%u pid=%d\n",
                                     stamp, kind, event, flags, sqlcode, static_cast<unsigned>(getuid()),
                                     static_cast<int>(getpid()));
    const std::string path = layout->logFolder() + "/kvtaudit.log";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
    const bool written = fd >= 0 && write(fd, line, static_cast<size_t>(length)) == length;
    if (fd >= 0) close(fd);
    if (!written && result) *result = SQLEX_AUDIT_FAILED;
    return 0;
}
