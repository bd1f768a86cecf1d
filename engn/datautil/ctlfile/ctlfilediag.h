// Trace lines and diagnostic entries of the control file's layers.
#pragma once

#include <stdint.h>

// One trace line "<message> <a>, <b>,  Detected in file: <file>, line <n>"
// when datautil's error trace is on.
void ctlTrace(const char* message, long a, long b, const char* file, int line);
// One diagnostic-log entry for a failing step (sqluReportErrToDiag): the
// message, a value (the step's code) and the file and line that detected it.
void ctlReportDiag(const char* message, long value, const void* pointer, const char* file, int line);

#define CTL_TRACE(message, a, b) ctlTrace((message), (long)(a), (long)(b), __FILE__, __LINE__)
#define CTL_REPORT(message, value) ctlReportDiag((message), (long)(value), nullptr, __FILE__, __LINE__)
