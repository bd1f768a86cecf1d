#include "passwordsource.h"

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
    char* value = std::getenv(name);
    if (!value) return ZQSTRING();
    ZQSTRING text(value);
    // The value lives in the environment block that /proc shows: clear it there.
    std::memset(value, 0, std::strlen(value));
    unsetenv(name);
    return text;
}

}  // namespace

ZQRC passwordFromEnvironment(ZQSTRING& password) {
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
        takeVariable("ZQ_PASSWORD");
        return ZQRC();
    }
    password = takeVariable("ZQ_PASSWORD");
    return ZQRC();
}
