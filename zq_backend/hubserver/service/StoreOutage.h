// StoreOutage: a condition that keeps a service program from storing for a
// while (a full disk, a control file that is gone). What is to be stored
// waits meanwhile; the condition is reported once when it begins and once
// when it ends, in the log stream and in the system log (syslog), which
// usually lives on another disk and so still takes a line when the log
// folder's disk is full.
#pragma once

#include <string>
#include <utility>

// Who speaks in the lines and what it stores ("Log Server", "messages").
struct OutageVoice {
    std::string speaker;
    std::string items;
};

class StoreOutage {
public:
    // what names the condition in both lines ("the disk is full").
    StoreOutage(OutageVoice voice, std::string what) : voice_(std::move(voice)), what_(std::move(what)) {}

    // Reports the beginning unless it is reported already; true when it
    // reported now.
    bool begin(const std::string& detail);
    // Reports the end when a beginning was reported.
    void end();
    bool active() const { return active_; }

private:
    OutageVoice voice_;
    std::string what_;
    bool active_ = false;
};

// One line to the system log, as warning of the daemon facility under the
// program's name.
void systemLog(const std::string& line);
