// Trace lines and diagnostic entries of the control file's layers.
#include "ctlfilediag.h"

#include <stdio.h>
#include <string.h>

#include "sqlt.h"
#include "sqluint.h"

namespace {

// The function id of the control file's trace records (component in the
// high 16 bits).
constexpr uint32_t kTraceId = (uint32_t)SQLU_COMPONENT << 16 | SQLU_FN_REPORT_ERR_TO_DIAG;

// The last 200 characters of a source path, as the entries show it.
const char* pathTail(const char* file) {
    const size_t length = strlen(file);
    return length > 200 ? file + length - 200 : file;
}

}  // namespace

void ctlTrace(const char* message, long a, long b, const char* file, int line) {
    if (!SQLT_WANTS_ERROR(SQLU_COMPONENT)) return;
    char text[512];
    const int n = snprintf(text, sizeof text, "%s %ld, %ld,  Detected in file: %s, line %d", message, a, b,
                           pathTail(file), line);
    sqltError(kTraceId, (uint32_t)line, n < 0 ? 0 : strnlen(text, sizeof text), text);
}

void ctlReportDiag(const char* message, long value, const void* pointer, const char* file, int line) {
    sqluReportErrToDiag(message, (int32_t)value, reinterpret_cast<intptr_t>(pointer), line, file);
}
