// The EDU signal pair over the layer's wait/post areas.
#include "edusignals.h"

#include "kvtnumbers.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 21, kFunction = 1786;

// Sets up and resets one signal; the probe points name the failing call.
int initSignal(SQLU_EDU_SIGNALS* s, SQLO_WAITPOST_AREA* area, uint8_t* ready, uint32_t initPoint) {
    if (*ready) return 0;
    int rc = sqloInitEDUWaitPost(area, 0);
    uint32_t point = initPoint;
    if (rc == 0) {
        rc = sqloResetIPCWaitPost(area);
        point = initPoint + 11;
        if (rc != 0) sqloTermEDUWaitPost(area);
    }
    if (rc != 0) {
        sqlt_system_error(kComponent, kFunction, point, rc, "EDU signal", 1);
        s->abandoned = 1;
        return rc;
    }
    *ready = 1;
    return 0;
}

void post(SQLU_EDU_SIGNALS* s, SQLO_WAITPOST_AREA* area) {
    if (!s->abandoned) sqloPostIPCWaitPost(area, 0);
}

int wait(SQLU_EDU_SIGNALS* s, SQLO_WAITPOST_AREA* area, int32_t timeout) {
    if (s->abandoned) return SQLO_LATCH_CONFLICT;
    int32_t code = 0;
    return sqloWaitIPCWaitPost(area, &code, timeout, 0);
}

}  // namespace

int sqluEduSignalsInit(SQLU_EDU_SIGNALS* s) {
    if (int rc = initSignal(s, &s->started, &s->startedReady, 67)) return rc;
    return initSignal(s, &s->ended, &s->endedReady, 91);
}

void sqluEduSignalsTerm(SQLU_EDU_SIGNALS* s) {
    if (s->startedReady) sqloTermEDUWaitPost(&s->started);
    if (s->endedReady) sqloTermEDUWaitPost(&s->ended);
    s->startedReady = s->endedReady = 0;
}

void sqluEduPostStarted(SQLU_EDU_SIGNALS* s) { post(s, &s->started); }
void sqluEduPostEnded(SQLU_EDU_SIGNALS* s) { post(s, &s->ended); }
void sqluEduAbandon(SQLU_EDU_SIGNALS* s) { s->abandoned = 1; }

bool sqluEduIsRunning(SQLU_EDU_SIGNALS* s) {
    if (s->abandoned) return false;
    return wait(s, &s->ended, 0) == SQLO_TIMED_OUT && wait(s, &s->started, 0) == 0;
}

int sqluEduWaitStarted(SQLU_EDU_SIGNALS* s, int32_t timeout) { return wait(s, &s->started, timeout); }
int sqluEduWaitEnded(SQLU_EDU_SIGNALS* s, int32_t timeout) { return wait(s, &s->ended, timeout); }
