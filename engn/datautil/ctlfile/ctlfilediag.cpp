// Trace lines and diagnostic entries of the control file's layers.
#include "ctlfilediag.h"

#include <stdio.h>
#include <string.h>

#include "sqlt.h"

namespace {

// The function id of the control file's records (component in the high
// 16 bits) and the function number of its diagnostic entries.
constexpr uint32_t kFunction = 647;
constexpr uint32_t kTraceId = (CTL_DIAG_COMPONENT << 16) | kFunction;

// The last 200 characters of a source path, as the entries show it.
const char* pathTail(const char* file) {
    const size_t length = strlen(file);
    return length > 200 ? file + length - 200 : file;
}

}  // namespace

void ctlTrace(const char* message, long a, long b, const char* file, int line) {
    if (!SQLT_WANTS_ERROR(CTL_DIAG_COMPONENT)) return;
    char text[512];
    const int n = snprintf(text, sizeof text, "%s %ld, %ld,  Detected in file: %s, line %d", message, a, b,
                           pathTail(file), line);
    sqltError(kTraceId, (uint32_t)line, n < 0 ? 0 : strnlen(text, sizeof text), text);
}

void ctlReportDiag(const char* message, long value, const void* pointer, const char* file, int line) {
    char text[512];
    snprintf(text, sizeof text, "%s %ld, %p,  Detected in file: %s, line %d", message ? message : "", value,
             pointer, pathTail(file), line);
    sqlt_logerr_str(CTL_DIAG_COMPONENT, kFunction, (uint32_t)line, text, nullptr, 0, SQLT_LEVEL_ERROR);
}
