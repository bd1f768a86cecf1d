#include "exceptionlog.h"

#include <cstdio>
#include <cstdlib>

namespace rw {

std::string exceptionLogPath() {
    const char* dir = std::getenv("ZQS_LOGGING");
    std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    path += "/exception.log";
    return path;
}

void appendExceptionLog(const char* text) noexcept {
    try {
        if (std::FILE* f = std::fopen(exceptionLogPath().c_str(), "a")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    } catch (...) {
        // Best effort by contract: even a failed allocation of the path is dropped.
    }
}

}  // namespace rw
