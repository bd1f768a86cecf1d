// How every media controller reports a condition: the text into the block,
// the trace, the diagnostic log at the routine's severity, a dump of the
// block for errors, the state, and the warning or error message to the agent.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFunction = SQLUM_FN_COMMON;

// Each report overwrites messageText, and a longer text is cut to fit. An argument must therefore
// not point into messageText itself.
void format(sqlumciblkh* b, const char* fmt, va_list args) {
    std::vsnprintf(b->messageText, sizeof b->messageText, fmt, args);
}

void traceText(const sqlumciblkh* b, uint32_t probe) {
    sqltData(kFunction, probe, std::strlen(b->messageText), b->messageText);
}

// The token text is cut at the field size and stored without a terminator, so its length is told
// by sqlerrml alone. Null or empty tokens give length 0.
void fillCa(sqlca& ca, int32_t sqlcode, const char* tokens) {
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    ca.sqlcode = sqlcode;
    const size_t n = tokens ? strnlen(tokens, sizeof ca.sqlerrmc) : 0;
    if (n) std::memcpy(ca.sqlerrmc, tokens, n);
    ca.sqlerrml = int16_t(n);
    std::memcpy(ca.sqlerrp, "sqlumcom", 8);
}

// Taking the array by reference keeps sizeof at 128; with a plain pointer it would be the
// pointer's size.
void copyText(char (&out)[128], const char* text) {
    std::snprintf(out, sizeof out, "%s", text);
}

}  // namespace

const char* sqlumVendorKindName(char c) {
    switch (c) {
    case 'A': return "KWF";
    case 'X': return "XBSA";
    case 'O': return "VENDOR";
    default: return "";
    }
}

int32_t sqlumReportWarning(sqlumciblkh* b, uint32_t probe, int32_t code, const char* tokens, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    format(b, fmt, args);
    va_end(args);
    traceText(b, probe);
    // A probe of 0 keeps the warning out of the diagnostic log, while the trace and the message to
    // the agent still happen.
    if (probe) sqlt_logerr_str(SQLUM_COMPONENT, kFunction, probe, b->messageText, &code, sizeof code, SQLT_LEVEL_WARNING);
    b->state = SQLUM_ST_WARNED;
    SQLU_WARNING_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_WARNING_MSG, b->action, b->eduId};
    m.warningClass = sqluWarningClass(code);
    copyText(m.text, b->messageText);
    fillCa(m.ca, code, tokens);
    // If the warning cannot be sent, no answer to it will come, so the state becomes
    // SQLUM_ST_ERROR and the controller closes instead of waiting.
    if (sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats) != 0) b->state = SQLUM_ST_ERROR;
    return code;
}

int32_t sqlumReportError(sqlumciblkh* b, uint32_t probe, int32_t code, const char* tokens, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    format(b, fmt, args);
    va_end(args);
    traceText(b, probe);
    sqlt_logerr_str(SQLUM_COMPONENT, kFunction, probe, b->messageText, &code, sizeof code, SQLT_LEVEL_ERROR);
    // Dumped before the state changes, so the dump shows the state in which the error arose, along
    // with the text just formatted.
    sqlumDumpMCib(b);
    b->state = SQLUM_ST_ERROR;
    SQLU_ERROR_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_ERROR_MSG, b->action, b->eduId};
    m.condition = code;
    copyText(m.text, b->messageText);
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    // The SQLCA always carries SQLUM_INTERNAL, and the real code is in m.condition. Without tokens
    // the code becomes the token: -94 is sent as "-94".
    fillCa(m.ca, SQLUM_INTERNAL, tokens && *tokens ? tokens : number);
    (void)sqluWriteMsg(&b->queues.agent, &m.head, &b->agentStats);
    return code;
}

// Logs and dumps only: the state stays as it is and the agent is not told, so the caller must do
// both if needed.
void sqlumLogError(sqlumciblkh* b, uint32_t probe, const void* data, size_t length, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    format(b, fmt, args);
    va_end(args);
    traceText(b, probe);
    if (data) sqltData(kFunction, probe + 1, length, data);
    sqlt_logerr_str(SQLUM_COMPONENT, kFunction, probe, b->messageText, data, length, SQLT_LEVEL_SEVERE);
    sqlumDumpMCib(b);
}

// Leaves the state alone and sends nothing, which makes it usable when the agent queue itself has
// failed.
void sqlumTraceCondition(sqlumciblkh* b, uint32_t probe, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    format(b, fmt, args);
    va_end(args);
    traceText(b, probe);
    sqlt_logerr_str(SQLUM_COMPONENT, kFunction, probe, b->messageText, nullptr, 0, SQLT_LEVEL_WARNING);
}

void sqlumTokenTextReason(char* out, const char* text, int32_t reason) {
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", reason);
    // The text gives way, never the number: reason 28 has 2 digits, so 68 - 1 - 2 leaves 65
    // characters of text.
    const int room = 68 - 1 - digits;
    std::snprintf(out, SQLUM_TOKENS_SIZE, "%.*s%c%s", room > 0 ? room : 0, text ? text : "", SQLCA_TOKEN_SEPARATOR,
                  number);
}

void sqlumTokenReasonText(char* out, int32_t reason, const char* text) {
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", reason);
    // The same limit of 68 with the number first, so a long path loses its end and the reason
    // stays whole.
    const int room = 68 - 1 - digits;
    std::snprintf(out, SQLUM_TOKENS_SIZE, "%s%c%.*s", number, SQLCA_TOKEN_SEPARATOR, room > 0 ? room : 0,
                  text ? text : "");
}

void sqlumTokenText(char* out, const char* text, size_t limit) {
    std::snprintf(out, SQLUM_TOKENS_SIZE, "%.*s", int(limit < SQLUM_TOKENS_SIZE ? limit : SQLUM_TOKENS_SIZE - 1),
                  text ? text : "");
}
