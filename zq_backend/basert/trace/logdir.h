// The log folder: where programs put their log files, the event log and the
// fallback files; and how the files there are opened and kept to a size.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "ZQSTRING.h"

// The first of $ZQS_LOGGING, $TEMP and $TMPDIR that names a folder this
// process can read and write ($TEMP and $TMPDIR only when no other user may
// write in it: a shared temporary folder such as /tmp is never chosen), else
// the private folder "log" of the system's state folder
// (zqwin::stateFolder()), created 0700 when missing, else the current
// folder. Always ends in "/".
ZQSTRING setupLogDir();

// Opens a log file for appending: created 0600, never through a symbolic
// link (one planted in the folder would send the lines elsewhere), closed to
// child processes. The descriptor, or -1 with errno set.
int openLogFileForAppend(const std::string& path);
// The same, as a stream; null with errno set.
std::FILE* openLogStreamForAppend(const std::string& path);

// The size a log file may reach before it is moved aside:
// $ZQ_LOG_FILE_LIMIT bytes when that is a positive number, else 16 MiB.
off_t logFileLimit();

// Moves the file at path to "<path>.1" (replacing an older one) when fd,
// open on it, has reached logFileLimit(). True when it was moved: the caller
// opens path anew. A file holds at most the limit plus one write, and two
// files are kept.
bool rotateWhenFull(int fd, const std::string& path);
