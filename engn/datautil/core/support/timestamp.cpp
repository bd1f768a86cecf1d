// sqluv_gen_timestamp: time stamps unique across the instance. The kernel
// keeps the last one issued under its latch; a clock that has not moved
// on (or went back) gives the last one plus a second.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqlolatch.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr size_t kStampSize = 15;

void format(uint32_t seconds, bool gmt, char* out) {
    const time_t t = time_t(seconds);
    struct tm parts {};
    if (!(gmt ? gmtime_r(&t, &parts) : localtime_r(&t, &parts))) {
        out[0] = '\0';
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::memcpy(out, text, kStampSize - 1);
    out[kStampSize - 1] = '\0';
}

// The next value: after the kernel's last one, under the kernel's latch.
uint32_t nextValue(uint32_t now) {
    sqle_instancecb* kernel = kvtInstanceBlock();
    if (!kernel || !kernel->lastTimeStamp || !kernel->timeStampLatch) return now;
    (void)sqloxltcEx(kernel->timeStampLatch);
    uint32_t& last = *kernel->lastTimeStamp;
    const uint32_t value = last >= now ? last + 1 : now;
    last = value;
    (void)sqloxultEx(kernel->timeStampLatch);
    return value;
}

}  // namespace

extern "C" KVT_EXPORT void sqluv_gen_timestamp(char* local, char* gmt, uint32_t* seconds) {
    uint32_t now = 0;
    if (const int rc = sqlogmt(&now)) {
        (void)sqluLogErrData("Get time error: rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        if (local) local[0] = '\0';
        if (gmt) gmt[0] = '\0';
        return;
    }
    const uint32_t value = nextValue(now);
    if (local) format(value, false, local);
    if (gmt) format(value, true, gmt);
    if (seconds) *seconds = value;
}
