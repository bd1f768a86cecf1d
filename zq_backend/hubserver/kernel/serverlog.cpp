#include "serverlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "logdir.h"
#include "trace.h"

namespace {

std::string logFolder() { return setupLogDir().toAscii(); }

}  // namespace

bool openServerLog(const char* name) {
    const std::string path = logFolder() + name;
    // Begun empty; the trace file then appends to it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return setTraceFile(path, "----- " + std::string(name) + " continued from " + name + ".1 -----");
}

void renameServerLog(int traceLevel) {
    if (traceLevel < 1) return;
    const std::string folder = logFolder();
    const std::string from = folder + "HUBSERVER.LOG";
    const std::string to = folder + "HUBSERVER" + std::to_string(static_cast<long long>(std::time(nullptr))) + ".LOG";
    // A move within the folder: no command interpreter, no path to quote.
    if (std::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT) return;
    const int error = errno;
    traceWrite("Command :rename " + from + " " + to);
    traceWrite("\tGot invalid sysRC = " + std::to_string(error) + " (" + std::strerror(error) + ").");
}

void printSmallBlockThreshold() {
    traceWrite("\tcurrent small block threshold value: 0");
    const char* value = std::getenv("ZQS_SMALL_BLOCK_THRESHOLD");
    if (!value) {
        traceWrite("ZQS_SMALL_BLOCK_THRESHOLD == null.");
        return;
    }
    traceWrite(std::string("ZQS_SMALL_BLOCK_THRESHOLD: ") + value);
}
