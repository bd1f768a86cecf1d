#include "logstream.h"

#include <unistd.h>

#include <cstdio>

#include "TimeStamp.h"
#include "logdir.h"
#include "trace.h"

namespace {

// The path of the open log stream; empty before openLogStream.
std::string& streamPath() {
    static std::string path;
    return path;
}

bool attach(const std::string& path) {
    const int fd = openLogFileForAppend(path);
    if (fd < 0) return false;
    std::fflush(stdout);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return true;
}

}  // namespace

bool openLogStream(const std::string& path) {
    if (!attach(path)) return false;
    streamPath() = path;
    traceWrite("----- Log Server Starting " + TimeStamp().toString().toAscii() + " (process " +
               std::to_string(getpid()) + ") -----");
    return true;
}

void keepLogStreamWithinLimit() {
    const std::string& path = streamPath();
    std::fflush(stdout);
    if (path.empty() || !rotateWhenFull(STDOUT_FILENO, path)) return;
    // Should the new file not open, the lines go on into the one moved aside.
    if (attach(path)) traceWrite("----- Log Server log continued from " + path + ".1 -----");
}
