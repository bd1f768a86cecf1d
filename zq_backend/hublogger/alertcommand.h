// The alert command of the logger (configuration value ALERTONERRORCL), run
// in the background so that a run-time error never holds up the receive
// loop: at most one command runs at a time. Alerts that come while it runs
// are counted; when it ends it runs once more for all of them, after a line
// in the log stream that tells how many came. Every command is reaped. What
// a command writes to its standard output and error reaches the log stream
// line by line through the trace (traceWrite), which keeps the log to its
// size; the command never writes into the log file itself.
#pragma once

#include <sys/types.h>

#include <memory>

#include "ZQSTRING.h"

class AlertCommand {
public:
    AlertCommand();
    // Does not wait for a running command: it goes on, and is reaped, after
    // this object has gone.
    ~AlertCommand();
    AlertCommand(const AlertCommand&) = delete;
    AlertCommand& operator=(const AlertCommand&) = delete;

    // Starts the command line as an argument vector (blanks separate, double
    // quotes group; no shell) and returns at once; while a command runs, only
    // counts the alert (the latest command line is the one run next).
    // Returns 0, or the error number when the command could not be started; a
    // line of blanks runs nothing.
    int alert(const ZQSTRING& commandLine);

    struct State;

private:
    std::shared_ptr<State> state_;
};
