// The engine's time calls (libkvtsys.so): readings of the engine clock
// (kvtclock.h), pauses, and the conversions between time values and texts.
// A time value counts seconds since 1970-01-01 00:00:00 UTC. An ISO text has
// the form "yyyy-mm-dd-hh.mm.ss.nnnnnn" (26 characters and a terminating
// zero, SQLO_ISO_TIME_SIZE bytes). Calls answer 0 or a reason code.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_ISO_TIME_SIZE 27  // an ISO text and its terminating zero
#define SQLO_ISO_DIGITS_SIZE 15  // "yyyymmddhhmmss" and its terminating zero
#define SQLO_TIME_TEXT_SIZE 30   // the most that sqlotims writes, terminating zero included
#define SQLO_TIMEAPPID_SIZE 13   // "yymmddhhmmss" and its terminating zero

// A clock reading: seconds and the microseconds of the second (two 32-bit
// words; callers that want a quickly changing number take the second).
typedef struct SQLO_TIME {
    uint32_t seconds;
    uint32_t microseconds;
} SQLO_TIME;

// A broken-down local date and time.
typedef struct SQLO_DATETIME {
    int year;    // 4 digits
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59 (60 for a leap second)
    int microsecond;
} SQLO_DATETIME;

// The engine time in seconds.
int sqlogmt(uint32_t* seconds);

// The engine time in seconds and microseconds.
int sqlogmt2(SQLO_TIME* time);

// A time as local date-and-time text: the ISO form, at most
// SQLO_TIME_TEXT_SIZE bytes. `flags` must be 0.
int sqlotims(uint32_t seconds, uint32_t microseconds, char* text, int flags);

// The engine time as local date and time.
int sqlogetdatetime(SQLO_DATETIME* now);

// The local time zone's offset at the engine time: the seconds to add to
// UTC to get local time (east of Greenwich positive).
int sqlotmzn(int32_t* offsetSeconds);

// The engine time as a local ISO text (SQLO_ISO_TIME_SIZE bytes).
int sqlolgct(char* text);

// The engine time in UTC as twelve digits "yymmddhhmmss" (SQLO_TIMEAPPID_SIZE
// bytes): the time part of an application id.
int sqlotimeappid(char* text);

// Pauses the calling thread for `milliseconds` of engine time.
void sqlorest(uint32_t milliseconds);

// A time value as a UTC ISO text (microseconds 0). SQLZ_BAD_TIME for a
// value outside the years 1 to 9999.
int sqlzLongTimeToISO(int64_t time, char* iso);

// A UTC ISO text as a time value (its microseconds dropped); the fraction
// may be left off ("yyyy-mm-dd-hh.mm.ss"). SQLZ_BAD_TIME for a text of
// another form or a date or time that does not exist.
int sqlzISOTimeToLong(const char* iso, int64_t* time);

// An ISO text of local time as the same moment's ISO text in UTC, and back.
int sqlzConvertISOLocalToGMTTime(const char* local, char* gmt);
int sqlzConvertISOGMTToLocalTime(const char* gmt, char* local);

// An ISO text as its fourteen digits "yyyymmddhhmmss" (SQLO_ISO_DIGITS_SIZE
// bytes); SQLZ_BAD_TIME for a text of another form.
int sqlzISOToDigits(const char* iso, char* digits);

#ifdef __cplusplus
}  // extern "C"
#endif
