/*
 * Turns each change of one flag into a trace line and a system log line, so begin may be called at
 * every failed try and end at every success.
 */
#include "StoreOutage.h"

#include <syslog.h>

#include <mutex>

#include "trace.h"

bool StoreOutage::begin(const std::string& detail) {
    if (active_) return false;
    active_ = true;
    const std::string line = voice_.speaker + " cannot store " + voice_.items + ": " + what_ + " (" + detail +
                             "); they are kept and stored once it clears";
    traceWrite("***** " + line + " *****");
    systemLog(line);
    return true;
}

void StoreOutage::end() {
    if (!active_) return;
    active_ = false;
    const std::string line = voice_.speaker + " stores " + voice_.items + " again: " + what_ + " no more";
    traceWrite("----- " + line);
    systemLog(line);
}

void systemLog(const std::string& line) {
    static std::once_flag opened;
    // No name given: the system log names the program.
    std::call_once(opened, [] { openlog(nullptr, LOG_PID, LOG_DAEMON); });
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    syslog(LOG_WARNING, "%s", line.c_str());
}
