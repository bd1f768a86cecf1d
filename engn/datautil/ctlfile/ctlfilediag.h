// Trace lines and diagnostic entries of the control file's layers.
#pragma once

#include <stdint.h>

// The datautil component's trace word and diagnostic component.
#define CTL_DIAG_COMPONENT 21u

// One trace line "<message> <a>, <b>,  Detected in file: <file>, line <n>"
// when the component's error trace is on.
void ctlTrace(const char* message, long a, long b, const char* file, int line);
// One diagnostic-log entry for a failing step: the message, a value (the
// step's code) and the file and line that detected it.
void ctlReportDiag(const char* message, long value, const void* pointer, const char* file, int line);

#define CTL_TRACE(message, a, b) ctlTrace((message), (long)(a), (long)(b), __FILE__, __LINE__)
#define CTL_REPORT(message, value) ctlReportDiag((message), (long)(value), nullptr, __FILE__, __LINE__)
