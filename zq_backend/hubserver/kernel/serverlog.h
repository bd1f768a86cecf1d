// The warehouse server's log files in the log folder (logdir.h), for its
// service form, where standard output goes into them:
//
//   HUBSERVERPRE.LOG          from the start until the configuration is loaded
//   HUBSERVER.LOG             from then on
//   HUBSERVER<seconds>.LOG    the previous HUBSERVER.LOG, moved aside at every
//                             start (HUBSERVER<seconds>-<n>.LOG for a second
//                             start within the second); the newest
//                             kKeptServerLogs of them stay, the older go
//
// Each is begun empty, created 0600 and never opened through a symbolic link
// (setTraceFile, trace.h), and kept to logFileLimit() like every log.
#pragma once

// Makes the file of the log folder standard output, begun empty; false when
// it cannot be opened (output stays where it is).
bool openServerLog(const char* name);
inline constexpr int kKeptServerLogs = 5;
// Moves HUBSERVER.LOG of the log folder aside as above, so that a start
// never loses what the run before wrote, and removes the copies beyond the
// newest kKeptServerLogs. A move that fails is printed; the start goes on.
void renameServerLog();
// The lines of the small-block heap threshold, which this platform's C
// library does not have: $ZQS_SMALL_BLOCK_THRESHOLD is shown, nothing is set.
void printSmallBlockThreshold();
