// libFuzzer target: received log messages through the logger's row
// extraction (see logrowcheck.h for the input and the properties checked).
// The event log goes to a folder of the run's own, kept small.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logrowcheck.h"

namespace {

LogRowChecker& checker() {
    static LogRowChecker* made = [] {
        std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zqlogrow.XXXXXX";
        if (!mkdtemp(folder.data())) std::abort();
        setenv("ZQS_LOGGING", folder.c_str(), 1);
        setenv("ZQ_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
        setenv("ZQ_LOG_FILE_LIMIT", "1000000", 1);
        return new LogRowChecker();
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LogRowCheck result = checker().check(data, size);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "log row of kind %d: %s\n", result.kind, result.failure.c_str());
        std::abort();
    }
    return 0;
}
