// The logger's log stream in service mode: the file HUBLOGGER.LOG in the log
// folder, made the process's standard output. It is kept across restarts
// (appended to, each start beginning with a start line), so that the record
// of what went wrong before a restart survives, and kept to a size: once it
// has reached logFileLimit() (logdir.h) it is moved to HUBLOGGER.LOG.1 and
// begun anew.
#pragma once

#include <string>

// Opens the file at path for appending (created 0600, never through a
// symbolic link), writes the start line and makes it standard output. False
// when it cannot be opened: output stays where it was.
bool openLogStream(const std::string& path);

// Moves the log stream aside when it has reached the limit and goes on in a
// new file; nothing before openLogStream. Call it between whole reports.
void keepLogStreamWithinLimit();
