// The logger's log stream in service mode: the file HUBLOGGER.LOG in the log
// folder, made the process's standard output. It is kept across restarts
// (appended to, each start beginning with a start line), so that the record
// of what went wrong before a restart survives, and kept to a size on every
// write (setTraceFile, trace.h): once it has reached logFileLimit() it is
// moved to HUBLOGGER.LOG.1 and begun anew.
#pragma once

#include <string>

// Opens the file at path for appending (created 0600, never through a
// symbolic link), makes it standard output and writes the start line. False
// when it cannot be opened: output stays where it was.
bool openLogStream(const std::string& path);
