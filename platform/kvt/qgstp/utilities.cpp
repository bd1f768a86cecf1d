// The engine's state as a wrapper reads it, set by the program that plays
// the engine; the version splitter; the application control block.
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "qgtrace.h"
#include "sqlnls.h"
#include "sqlqg.h"
#include "sqlqgengine.h"
#include "sqlqgutil.h"

namespace {

// Guards g_settings, which one thread may replace while others read it.
std::mutex g_settingsMutex;
kvt::qg::EngineSettings g_settings;

// Hands out a copy, so the lock is held just for the copying and the caller never sees
// half-replaced settings.
kvt::qg::EngineSettings current() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

// One block for each thread, so threads do not overwrite each other's code page.
thread_local sqlqg_fmp_app_cb t_appCb{};

}  // namespace

namespace kvt::qg {
void setEngineSettings(const EngineSettings& settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}
EngineSettings engineSettings() { return current(); }
}  // namespace kvt::qg

// Each getter takes its own copy of the settings; two calls in a row may straddle a
// setEngineSettings(). Code that needs values that belong together takes them from one
// engineSettings() call.
int32_t Wrapper_Utilities::get_kvt_release() { return current().release; }
int Wrapper_Utilities::get_isolation() { return current().isolation; }
uint16_t Wrapper_Utilities::get_codepage() { return current().codepage; }
uint16_t Wrapper_Utilities::get_sb_DB_codepage() { return current().sbCodepage; }
uint16_t Wrapper_Utilities::get_db_DB_codepage() { return current().dbCodepage; }
uint32_t Wrapper_Utilities::get_app_cb_status() { return current().appStatus; }
int32_t Wrapper_Utilities::get_rqrioblk() { return current().rqrioblk; }

namespace {

// Converts `length` bytes in place; the text needs no terminator.
int convertCase(char* text, int length, uint16_t codepage, bool upper) {
    kvt::qg::TraceCall trace(kvt::qg::kFnConvertCase);
    // A negative length has to stop here, because the cast to size_t below would make it a huge
    // one.
    if (text == nullptr || length < 0) return trace.result(kvt::qg::raise("convert_case", "null text"));
    const size_t n = static_cast<size_t>(length);
    const int rc = upper ? sqlnlstoup(n, codepage, text) : sqlnlstolow(n, codepage, text);
    return trace.result(rc == 0 ? 0 : kvt::qg::raise("convert_case", "unknown code page"));
}

}  // namespace

int Wrapper_Utilities::convert_to_upper(char* text, int length, uint16_t codepage) {
    return convertCase(text, length, codepage, true);
}

int Wrapper_Utilities::convert_to_lower(char* text, int length, uint16_t codepage) {
    return convertCase(text, length, codepage, false);
}

// Works as strtok_r does: the text goes in on the first call and null on the later ones, with the
// same context. It writes terminators into the text and skips empty tokens, so "a,,b" split at ","
// gives "a" and "b".
char* Wrapper_Utilities::string_to_tokens(char* text, const char* delimiters, char** context) {
    if (context == nullptr || delimiters == nullptr) return nullptr;
    return strtok_r(text, delimiters, context);
}

int Wrapper_Utilities::report_error(const char* routine, int32_t sqlcode, int count, ...) {
    va_list tokens;
    va_start(tokens, count);
    const int rc = sqlqgErrorV(routine, sqlcode, count, tokens);
    va_end(tokens);
    return rc;
}

int deconstruct_version(const char* version, char* part1, char* part2, char* part3) {
    char* parts[3] = {part1, part2, part3};
    // Blanked first, so that parts the version does not have read as empty and an early failure
    // leaves no old text.
    for (char* part : parts)
        if (part) part[0] = '\0';
    if (version == nullptr || version[0] == '\0' || !part1 || !part2 || !part3) return -1;
    int index = 0;
    size_t used = 0;
    for (const char* at = version;; ++at) {
        if (*at == '.' || *at == '\0') {
            parts[index][used] = '\0';
            if (*at == '\0') return 0;
            if (++index == 3) break;  // a fourth part
            used = 0;
        } else if (used == 7) {
            break;  // a part of more than 7 characters
        } else {
            parts[index][used++] = *at;
        }
    }
    // Parts copied before the failure was found are wiped, so a caller never gets half a version.
    for (char* part : parts) part[0] = '\0';
    return -1;
}

// The pointer is to the calling thread's block; the code page in it is refreshed on each call.
sqlqg_fmp_app_cb* sqlqg_get_vxfmp_app_cb() {
    t_appCb.codepage_area[0] = Wrapper_Utilities::get_codepage();
    return &t_appCb;
}
