// The error record of a backup or restore thread: which condition survives
// when several are reported (the first error wins, a warning never replaces
// a warning), the trace and diagnostic entries, and the sqlca it builds.
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// Reports one condition into an SQLU_ERR_REC. The reporting functions first fill the record's raw
// bytes and its tokens, then hand over to sqluSetError, which traces, optionally logs, and decides
// whether the condition may enter the sqlca. Raw bytes and tokens are scratch data that a report
// overwrites even when its condition loses; only the sqlca part is guarded by the precedence
// rules. rawStart must run before rawAdd, and tokens must be set before sqluSetError, because that
// is where they are joined.
constexpr int32_t kWarningAllowedCode = 2540;
constexpr int32_t kWarningRefusedCode = -2035;
constexpr int32_t kActionNoWarnings = 3;
constexpr uint32_t kWarningProbeTrace = 30;
constexpr uint32_t kWarningProbeLog = 1610;
constexpr size_t kTokenCut = 69;
// 256 raw bytes less the four-byte code leave 252 for a name.
constexpr size_t kNameRaw = 252;
constexpr size_t kTextRaw = 248;

// The component fills the upper 16 bits and the function the lower, so a function number must stay
// below 65536 or it would change the component.
uint32_t traceId(uint32_t function) { return uint32_t(SQLU_COMPONENT) << 16 | function; }

void trace(uint32_t function, uint32_t probe, const SQLU_ERR_REC* r) {
    sqltData(traceId(function), probe, size_t(r->rawLength), r->raw);
}

void logRaw(uint32_t function, uint32_t probe, const SQLU_ERR_REC* r) {
    (void)sqlt_logerr_dump(SQLU_COMPONENT, function, probe, "SQLU_ERR_REC", r->raw, size_t(r->rawLength),
                           SQLT_LEVEL_ERROR);
}

// Raw data: the code, then what the reporter adds, within the 256 bytes.
void rawStart(SQLU_ERR_REC* r, int32_t code) {
    // Bytes go in as the machine holds them, so the raw data reads in native byte order.
    std::memcpy(r->raw, &code, sizeof code);
    r->rawLength = sizeof code;
}
void rawAdd(SQLU_ERR_REC* r, const void* data, size_t length) {
    // Relies on rawLength being between 0 and 256, which rawStart establishes; a stale length
    // above that would wrap this unsigned subtraction.
    const size_t room = SQLU_ERR_RAW_SIZE - size_t(r->rawLength);
    // Data that does not fit is cut without notice: after 4 + 248 bytes, four more are taken.
    if (length > room) length = room;
    std::memcpy(r->raw + r->rawLength, data, length);
    r->rawLength += int32_t(length);
}
// A null text adds nothing; strnlen keeps the scan within `limit` when no terminator comes
// earlier.
void rawAddText(SQLU_ERR_REC* r, const char* text, size_t limit) { rawAdd(r, text, text ? strnlen(text, limit) : 0); }

// Token `index` as text in one of the record's two buffers, cut to 69.
void tokenText(SQLU_ERR_REC* r, int index, int buffer, const char* text) {
    char* b = r->tokenBuffers[buffer];
    // The precision also bounds how much of `text` is read. A token cut to 69 bytes fits sqlerrmc
    // by itself, so joinTokens can place it when it comes first.
    std::snprintf(b, SQLU_ERR_TOKEN_BUFFER, "%.*s", int(kTokenCut), text ? text : "");
    // The token points into the record's own buffer, so reusing that buffer changes this token as
    // well.
    r->tokens[index] = b;
    r->tokenLengths[index] = int32_t(std::strlen(b));
}
void tokenUnsigned(SQLU_ERR_REC* r, int index, int buffer, unsigned long value) {
    // The longest 64-bit value has 20 digits, so 32 bytes hold it with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    tokenText(r, index, buffer, text);
}
void tokenSigned(SQLU_ERR_REC* r, int index, int buffer, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    tokenText(r, index, buffer, text);
}

// The first `count` tokens joined into sqlerrmc: each whole, 0xFF between
// two, while the whole stays within 69 bytes.
void joinTokens(SQLU_ERR_REC* r, int32_t count) {
    sqlca& ca = r->ca;
    // Cleared first so that no bytes of an earlier, longer message remain behind the new one.
    std::memset(ca.sqlerrmc, 0, sizeof ca.sqlerrmc);
    size_t total = 0;
    for (int32_t i = 0; i < count && i < SQLU_ERR_TOKENS; ++i) {
        // A null token counts as empty. From the second position on it still gets its separator,
        // so later tokens keep their place.
        const size_t length = r->tokens[i] && r->tokenLengths[i] > 0 ? size_t(r->tokenLengths[i]) : 0;
        const size_t needed = length + (i > 0 ? 1 : 0);
        // Tokens of 40 and 28 bytes need 40 + 1 + 28 = 69 and both go in; with 40 and 29 the
        // second is left out whole. The loop ends there, so a shorter third token cannot slip into
        // the second's position.
        if (total + needed > SQLU_TOKEN_ROOM) break;
        if (i > 0) ca.sqlerrmc[total++] = SQLCA_TOKEN_SEPARATOR;
        std::memcpy(ca.sqlerrmc + total, r->tokens[i], length);
        total += length;
    }
    ca.sqlerrml = int16_t(total);
}

// Decides by sign alone. An error replaces success or a warning but no earlier error; a warning or
// a zero is stored only over zero.
bool keeps(int32_t current, int32_t next) {
    if (next == 0) return current == 0;
    if (next < 0) return current >= 0;
    return current == 0;
}

}  // namespace

// Returns the code as reported, even when another was stored or the record kept its old one, so a
// caller that needs the surviving condition must read ca.sqlcode.
extern "C" int32_t sqluSetError(uint32_t function, int32_t count, int32_t code, SQLU_ERR_REC* record,
                                uint32_t logProbe, uint32_t traceProbe) {
    // Tracing and logging come before the precedence checks, so conditions that lose still leave
    // their entries.
    trace(function, traceProbe, record);
    // A log probe of zero means trace only.
    if (logProbe != 0) logRaw(function, logProbe, record);
    const int32_t current = record->ca.sqlcode;
    // Leaves before the substitution below, which would overwrite token 0 and the raw data. A
    // warning after a warning is not stopped here, because it may still turn into the refusal
    // error, and that one does replace a warning.
    if ((current > 0 && code == 0) || (current < 0 && code >= 0)) return code;
    int32_t stored = code;
    if (code > 0 && record->callerAction == kActionNoWarnings) {
        // A warning the caller cannot answer: replaced, its number the token.
        stored = record->warningAllowed ? kWarningAllowedCode : kWarningRefusedCode;
        tokenSigned(record, 0, 0, code);
        // The reporter's own tokens no longer belong to the stored code, so just the number is
        // joined.
        count = 1;
        // Drops what the reporter added to the raw data; the trace at the top has already recorded
        // it.
        rawStart(record, code);
        trace(SQLU_FN_ERROR_RECORD, kWarningProbeTrace, record);
        if (!record->warningAllowed) logRaw(SQLU_FN_ERROR_RECORD, kWarningProbeLog, record);
    }
    // Tests the substituted code, not the reported one: a reported warning that became -2035 has
    // the precedence of an error.
    if (!keeps(current, stored)) return code;
    record->ca.sqlcode = stored;
    // Zero gets this far only when the record already held zero, and then the message and sqlerrp
    // stay as they are.
    if (stored != 0) {
        joinTokens(record, count);
        char probe[9];
        sqltGetIdentiferStrings(traceId(function), probe);
        // sqlerrp is a fixed-width field without a terminator, hence a copy by size.
        std::memcpy(record->ca.sqlerrp, probe, SQLU_PROBE_SIZE);
    }
    return code;
}

extern "C" int32_t sqluSetErr(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                              int32_t code) {
    rawStart(r, code);
    // The probes change places here: this function takes trace then log, sqluSetError takes log
    // then trace. Both are uint32_t, so a mix-up would compile.
    return sqluSetError(function, 0, code, r, logProbe, traceProbe);
}

extern "C" int32_t sqluSetErrULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                   int32_t code, unsigned long value) {
    rawStart(r, code);
    rawAdd(r, &value, sizeof value);
    tokenUnsigned(r, 0, 0, value);
    return sqluSetError(function, 1, code, r, logProbe, traceProbe);
}

extern "C" int32_t sqluSetErrInt(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                 int32_t code, int32_t value) {
    rawStart(r, code);
    rawAdd(r, &value, sizeof value);
    tokenSigned(r, 0, 0, value);
    return sqluSetError(function, 1, code, r, logProbe, traceProbe);
}

// The value shows up in trace and log only; with a count of zero no token reaches the sqlca.
extern "C" int32_t sqluSetErrRaw(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                 int32_t code, uint32_t value) {
    rawStart(r, code);
    rawAdd(r, &value, sizeof value);
    return sqluSetError(function, 0, code, r, logProbe, traceProbe);
}

extern "C" int32_t sqluSetErrName(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                  int32_t code, const char* name) {
    rawStart(r, code);
    // The diagnostics can show up to 252 bytes of the name, while the token carries at most 69.
    rawAddText(r, name, kNameRaw);
    tokenText(r, 0, 0, name);
    return sqluSetError(function, 1, code, r, logProbe, traceProbe);
}

extern "C" int32_t sqluSetErr2ULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                    int32_t code, unsigned long value1, unsigned long value2) {
    rawStart(r, code);
    rawAdd(r, &value1, sizeof value1);
    rawAdd(r, &value2, sizeof value2);
    tokenUnsigned(r, 0, 0, value1);
    // The second token needs the second buffer; sharing buffer 0 would make both tokens show
    // value2.
    tokenUnsigned(r, 1, 1, value2);
    return sqluSetError(function, 2, code, r, logProbe, traceProbe);
}

// The texts travel as tokens only; the raw data holds just the code.
extern "C" int32_t sqluSetErr2Text(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                   int32_t code, const char* text1, const char* text2) {
    rawStart(r, code);
    tokenText(r, 0, 0, text1);
    tokenText(r, 1, 1, text2);
    return sqluSetError(function, 2, code, r, logProbe, traceProbe);
}

// Raw data and tokens both follow the parameter order, value before text; sqluSetErrTextULong is
// the mirror image.
extern "C" int32_t sqluSetErrULongText(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                       int32_t code, unsigned long value, const char* text) {
    rawStart(r, code);
    rawAdd(r, &value, sizeof value);
    rawAddText(r, text, kTextRaw);
    tokenUnsigned(r, 0, 0, value);
    tokenText(r, 1, 1, text);
    return sqluSetError(function, 2, code, r, logProbe, traceProbe);
}

extern "C" int32_t sqluSetErrTextULong(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                       int32_t code, const char* text, unsigned long value) {
    rawStart(r, code);
    rawAddText(r, text, kTextRaw);
    rawAdd(r, &value, sizeof value);
    tokenText(r, 0, 0, text);
    tokenUnsigned(r, 1, 1, value);
    return sqluSetError(function, 2, code, r, logProbe, traceProbe);
}

// Translates a platform result through a scratch sqlca and reports the resulting sqlcode. The
// mapped message text is not carried over.
extern "C" int32_t sqluSetErrZrc(uint32_t function, uint32_t traceProbe, uint32_t logProbe, SQLU_ERR_REC* r,
                                 int32_t platformResult) {
    sqlca mapped;
    sqloinca(&mapped);
    sqlzRcToSqlca(platformResult, &mapped);
    int32_t reason = 0;
    sqlzGetZRCInfo(platformResult, nullptr, &reason, nullptr, nullptr);
    const int32_t code = mapped.sqlcode;
    rawStart(r, code);
    int32_t count = 0;
    if (mapped.sqlerrml > 0) {  // the mapping brings a reason value
        // The reason stands in for the mapped tokens: sqlerrml serves only as a sign that there is
        // one to show.
        rawAdd(r, &reason, sizeof reason);
        tokenSigned(r, 0, 0, reason);
        count = 1;
    }
    (void)sqluSetError(function, count, code, r, logProbe, traceProbe);
    // The caller gets the mapped sqlcode, not the platform result it passed in.
    return code;
}

// Keeps the caller's pointer instead of copying, so the text must stay alive until sqluSetError
// has joined it. An index out of range is ignored, and a null text empties the slot.
extern "C" void sqluSetErrToken(int32_t index, const char* text, SQLU_ERR_REC* r) {
    if (index < 0 || index >= SQLU_ERR_TOKENS) return;
    r->tokens[index] = text;
    // The length is not cut to 69 here; a longer token makes joinTokens stop at it, leaving out
    // that token and those after it.
    r->tokenLengths[index] = text ? int32_t(std::strlen(text)) : 0;
}
