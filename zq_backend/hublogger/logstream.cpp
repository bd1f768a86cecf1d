/*
 * Redirects the trace to the given file and writes the start line once that redirection has
 * succeeded.
 */
#include "logstream.h"

#include <unistd.h>

#include "TimeStamp.h"
#include "trace.h"

bool openLogStream(const std::string& path) {
    if (!setTraceFile(path, "----- Log Server log continued from " + path + ".1 -----")) return false;
    traceWrite("----- Log Server Starting " + TimeStamp().toString().toAscii() + " (process " +
               std::to_string(getpid()) + ") -----");
    return true;
}
