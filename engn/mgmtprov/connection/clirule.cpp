#include "clirule.h"

#include <cstring>
#include <string_view>

#include "kvtcli.h"
#include "kvtsqlcli.h"
#include "wmitrace.h"

using mgmtprov::wmiTrace;

namespace {
constexpr uint32_t kTraceCliOutcome = 0x1BC000DA;
constexpr int kMessageRoom = 1025;  // the error record's text
}  // namespace

int16_t wmiCliOutcome(int16_t rc, const char16_t* function, int16_t handleType, void* handle, struct sqlca* ca,
                      wmiErrorRecord* err) {
    if (rc == SQL_SUCCESS) return rc;
    wmiTrace trace(kTraceCliOutcome);
    trace.data(98, sizeof rc, &rc);
    trace.data(99, std::u16string_view(function));
    if (rc >= 0 || !ca || !err) return trace.result(rc);
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[kMessageRoom] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN diag = SQLGetDiagRec(handleType, handle, 1, state, &native, text, kMessageRoom, &length);
    // A message cut to the record's room (SQL_SUCCESS_WITH_INFO) is still the
    // diagnostic: it is recorded as one read whole.
    if (!SQL_SUCCEEDED(diag)) return trace.result(rc);
    std::memcpy(ca->sqlstate, state, sizeof ca->sqlstate);
    // A failure whose native error is no failing code (the driver manager's
    // own diagnostics carry 0) would read as success: its code comes from
    // the state and text by the CLI's rule; a state that names no failure
    // counts as none (the CLI's generic failure).
    const int code = native < 0 ? int(native)
                                : kvtcliNormaliseSqlCode(reinterpret_cast<const char*>(state), native,
                                                         reinterpret_cast<const char*>(text));
    ca->sqlcode = code < 0 ? code : kvtcliNormaliseSqlCode(nullptr, 0, nullptr);
    wmiRecordCliFailure(*err, function, reinterpret_cast<const char*>(text), *ca);
    return trace.result(rc);
}
