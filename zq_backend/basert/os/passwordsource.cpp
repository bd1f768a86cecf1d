#include "passwordsource.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "privatefile.h"
#include "systemfailure.h"
#include "zqcodes.h"

namespace {

// Longer than any password the system stores.
constexpr std::size_t kMaxFile = 4096;

ZQSTRING takeVariable(const char* name) {
    // Wiped in place: the value lives in the environment block that /proc shows.
    char* value = std::getenv(name);
    if (!value) return ZQSTRING();
    ZQSTRING text(value);
    std::memset(value, 0, std::strlen(value));
    unsetenv(name);
    return text;
}

}  // namespace

ZQRC passwordFromEnvironment(ZQSTRING& password) {
    // Taken first, so that it is gone on every path, a refused file's too.
    const ZQSTRING variable = takeVariable("ZQ_PASSWORD");
    const char* path = std::getenv("ZQ_PASSWORD_FILE");
    if (path && *path) {
        std::string content, reason;
        if (const int error = readPrivateFile(path, kMaxFile, content, &reason); error != 0) {
            ZQRC rc = systemFailure(zqcode::kPasswordFile, error, "passwordFromEnvironment", path);
            rc.SetSystemMessage(reason);
            return rc;
        }
        content = content.substr(0, content.find_first_of("\r\n"));
        password = ZQSTRING(content);
        return ZQRC();
    }
    password = variable;
    return ZQRC();
}

void discardPasswordVariable() { (void)takeVariable("ZQ_PASSWORD"); }

void guardPasswordProcess() {
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);  // cannot fail for these arguments
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    (void)setrlimit(RLIMIT_CORE, &noCore);  // lowering a limit is always allowed
    umask(077);
}
