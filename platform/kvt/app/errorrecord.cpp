// The federated engine's error record (sqlqg.h): one per thread, the first
// error of a statement, until the engine forgets it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqlo.h"
#include "sqlqg.h"
#include "sqlz.h"

namespace {

struct ErrorRecord {
    bool recorded = false;
    sqlca ca{};
};

// Not initial-exec: the library is loaded by hosts that did not link it.
thread_local ErrorRecord t_record;

// Joins the va_list's tokens into the thread's sqlca. A token's length may
// count its terminator (the wrappers pass the size of a fixed text), so a
// token ends at its first zero byte within its length.
void record(const char* probe, int32_t sqlcode, int count, va_list tokens) {
    const char* texts[SQLQG_MAX_TOKENS];
    uint16_t lengths[SQLQG_MAX_TOKENS];
    const int kept = count < 0 ? 0 : (count > SQLQG_MAX_TOKENS ? SQLQG_MAX_TOKENS : count);
    for (int i = 0; i < kept; ++i) {
        const int length = va_arg(tokens, int);
        const char* text = va_arg(tokens, const char*);
        texts[i] = text ? text : "";
        const size_t n = length < 0 ? std::strlen(texts[i]) : strnlen(texts[i], static_cast<size_t>(length));
        lengths[i] = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    }
    sqlca& ca = t_record.ca;
    sqloinca(&ca);
    sqlegsca(sqlcode, kept, lengths, texts, &ca);
    std::memset(ca.sqlerrp, ' ', sizeof ca.sqlerrp);
    std::memcpy(ca.sqlerrp, probe, strnlen(probe, sizeof ca.sqlerrp));
    t_record.recorded = true;
}

}  // namespace

extern "C" KVT_EXPORT int sqlqgErrorV(const char* routine, int32_t sqlcode, int count, va_list tokens) {
    if (!t_record.recorded) record(routine ? routine : "", sqlcode, count, tokens);
    return sqlcode;
}

extern "C" KVT_EXPORT int sqlqgError(const char* routine, int32_t sqlcode, int count, ...) {
    va_list tokens;
    va_start(tokens, count);
    sqlqgErrorV(routine, sqlcode, count, tokens);
    va_end(tokens);
    return sqlcode;
}

extern "C" KVT_EXPORT int sqlqgErrorNum(uint32_t component, uint32_t function, int32_t sqlcode, int count, ...) {
    if (t_record.recorded) return sqlcode;
    char probe[16];
    std::snprintf(probe, sizeof probe, "C%uF%u", component % 1000, function % 10000);
    va_list tokens;
    va_start(tokens, count);
    record(probe, sqlcode, count > 1 ? 1 : count, tokens);
    va_end(tokens);
    return sqlcode;
}

extern "C" KVT_EXPORT void sqlqgErrorreset(void) { t_record = ErrorRecord{}; }

extern "C" KVT_EXPORT int sqlqgErrortest(void) { return t_record.recorded ? 1 : 0; }

extern "C" KVT_EXPORT int32_t sqlqgGetError(struct sqlca* ca) {
    if (ca == nullptr) return t_record.ca.sqlcode;
    if (t_record.recorded) *ca = t_record.ca;
    else sqloinca(ca);
    return ca->sqlcode;
}
