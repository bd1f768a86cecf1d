// The time readings of the engine clock: numbers, local texts and the time
// zone. Wall-clock conversions happen here only, for texts and stamps.
#include "clock.h"
#include "isotime.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlotime.h"

namespace {

// The engine time split into seconds and microseconds.
SQLO_TIME engineTime() {
    // One clock reading supplies both parts, so they describe the same instant: 1700000000250000
    // splits into 1700000000 seconds and 250000 microseconds.
    const int64_t now = kvt::engineNowMicros();
    return {static_cast<uint32_t>(now / 1000000), static_cast<uint32_t>(now % 1000000)};
}

}  // namespace

extern "C" KVT_EXPORT int sqlogmt(uint32_t* seconds) {
    *seconds = engineTime().seconds;
    return 0;
}

extern "C" KVT_EXPORT int sqlogmt2(SQLO_TIME* time) {
    *time = engineTime();
    return 0;
}

extern "C" KVT_EXPORT int sqlotims(uint32_t seconds, uint32_t microseconds, char* text, int flags) {
    std::optional<kvt::IsoFields> t = kvt::fieldsOf(seconds, static_cast<int>(microseconds), true);
    // Everything is checked before the first write, so a failed call leaves the caller's text as
    // it was.
    if (flags != 0 || microseconds > 999999 || !t) return SQLO_CALL_FAILED;
    kvt::writeIso(*t, text);
    return 0;
}

extern "C" KVT_EXPORT int sqlogetdatetime(SQLO_DATETIME* now) {
    const SQLO_TIME time = engineTime();
    std::optional<kvt::IsoFields> t = kvt::fieldsOf(time.seconds, static_cast<int>(time.microseconds), true);
    // The caller's struct stays untouched on failure. Since tm_year counts from 1900 and tm_mon
    // from 0, the values 124 and 0 become year 2024, month 1.
    if (!t) return SQLO_CALL_FAILED;
    *now = {.year = t->fields.tm_year + 1900,
            .month = t->fields.tm_mon + 1,
            .day = t->fields.tm_mday,
            .hour = t->fields.tm_hour,
            .minute = t->fields.tm_min,
            .second = t->fields.tm_sec,
            .microsecond = t->microsecond};
    return 0;
}

extern "C" KVT_EXPORT int sqlotmzn(int32_t* offsetSeconds) {
    // The offset is the one in force at the current engine time, so it may differ between calls
    // when daylight saving changes. It counts seconds east of UTC: one hour ahead gives 3600.
    std::optional<kvt::IsoFields> t = kvt::fieldsOf(engineTime().seconds, 0, true);
    if (!t) return SQLO_CALL_FAILED;
    *offsetSeconds = static_cast<int32_t>(t->fields.tm_gmtoff);
    return 0;
}

extern "C" KVT_EXPORT int sqlolgct(char* text) {
    // Both parts come from one reading; a second reading could pair the old second with new
    // microseconds.
    const SQLO_TIME time = engineTime();
    return sqlotims(time.seconds, time.microseconds, text, 0);
}

extern "C" KVT_EXPORT int sqlotimeappid(char* text) {
    std::optional<kvt::IsoFields> t = kvt::fieldsOf(engineTime().seconds, 0, false);
    if (!t) return SQLO_CALL_FAILED;
    char* out = text;
    // Six fields of two digits need 13 bytes with the terminator: 2024-03-05 07:08:09 becomes
    // "240305070809".
    for (int value : {t->fields.tm_year % 100, t->fields.tm_mon + 1, t->fields.tm_mday, t->fields.tm_hour,
                      t->fields.tm_min, t->fields.tm_sec})
        out = kvt::putDigits(out, value, 2);
    *out = '\0';
    return 0;
}
