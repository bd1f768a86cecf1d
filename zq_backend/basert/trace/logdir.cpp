#include "logdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool usableFolder(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path, R_OK | W_OK) == 0;
}

}  // namespace

ZQSTRING setupLogDir() {
    const char* folder = "/tmp";
    for (const char* name : {"ZQS_LOGGING", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (usableFolder(value)) {
            folder = value;
            break;
        }
    }
    ZQSTRING dir(folder);
    if (dir.empty() || dir.back() != u'/') dir += u'/';
    return dir;
}
