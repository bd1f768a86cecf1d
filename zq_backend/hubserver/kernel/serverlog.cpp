/*
 * Keeps the server's log files in the log folder: begins a log empty and hands it to the trace
 * file, moves the previous HUBSERVER.LOG aside, and prunes the copies. The rename has to come
 * before openServerLog is called for HUBSERVER.LOG, because opening truncates whatever is there.
 * Pruning runs only after a successful move.
 */
#include "serverlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "logdir.h"
#include "trace.h"

namespace {

std::string logFolder() { return setupLogDir().toAscii(); }

// Whether the name is one of a log moved aside: HUBSERVER<digits>[-<digits>].LOG.
bool movedAside(const std::string& name) {
    // The whole name must match and needs a digit after HUBSERVER, so HUBSERVER.LOG and
    // HUBSERVERPRE.LOG are never taken for old copies.
    static const std::regex pattern("HUBSERVER[0-9]+(-[0-9]+)?\\.LOG");
    return std::regex_match(name, pattern);
}

// Removes the logs moved aside beyond the newest kKeptServerLogs.
void keepNewestAside(const std::string& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> aside;
    std::error_code error;
    // A folder that cannot be opened gives an empty range here, and nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || !movedAside(entry.path().filename().string())) continue;
        aside.emplace_back(entry.last_write_time(error), entry.path());
    }
    if (aside.size() <= static_cast<std::size_t>(kKeptServerLogs)) return;
    // Newest first by last write time, so the surplus stands at the end: of 7 copies, indexes 5
    // and 6 are removed.
    std::sort(aside.begin(), aside.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kKeptServerLogs; i < aside.size(); ++i) std::filesystem::remove(aside[i].second, error);
}

}  // namespace

bool openServerLog(const char* name) {
    const std::string path = logFolder() + name;
    // Begun empty; the trace file then appends to it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The descriptor served only to create and empty the file; setTraceFile is given the path.
    close(fd);
    return setTraceFile(path, "----- " + std::string(name) + " continued from " + name + ".1 -----");
}

void renameServerLog() {
    const std::string folder = logFolder();
    const std::string from = folder + "HUBSERVER.LOG";
    const std::string stamp = "HUBSERVER" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string to = folder + stamp + ".LOG";
    std::error_code ignored;
    // Looks for a free name: if HUBSERVER100.LOG exists, HUBSERVER100-2.LOG is tried next, then
    // -3.
    for (int n = 2; std::filesystem::exists(to, ignored) && n < 1000; ++n) to = folder + stamp + "-" + std::to_string(n) + ".LOG";
    // A move within the folder: no command interpreter, no path to quote.
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        keepNewestAside(folder);
        return;
    }
    // No log to move, as on a first start, is not worth a message.
    if (errno == ENOENT) return;
    // Saved at once, since building and writing the trace lines may change errno.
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
