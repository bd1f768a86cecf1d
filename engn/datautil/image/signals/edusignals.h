// The started/ended signal pair of one engine thread (EDU) of a backup or
// restore, part of its entry in the agent's EDU list: the thread posts
// started once it runs and ended when it is about to end; the agent waits
// on them, tests whether the thread still runs, and can abandon the pair
// of a thread that never came up, after which every operation is a no-op
// and every wait answers at once.
#pragma once

#include <cstdint>

#include "sqlowaitpost.h"

struct SQLU_EDU_SIGNALS {
    uint8_t abandoned = 0;     // 1: posts do nothing, waits return at once
    uint8_t startedReady = 0;  // the started signal is set up
    uint8_t endedReady = 0;    // the ended signal is set up
    SQLO_WAITPOST_AREA started = {};
    SQLO_WAITPOST_AREA ended = {};
};

// Sets up and resets each signal that is not set up yet: 0, or the first
// failure (written to the diagnostic log as a system error; the pair is
// then abandoned).
int sqluEduSignalsInit(SQLU_EDU_SIGNALS* signals);
// Ends each signal that is set up.
void sqluEduSignalsTerm(SQLU_EDU_SIGNALS* signals);
void sqluEduPostStarted(SQLU_EDU_SIGNALS* signals);
void sqluEduPostEnded(SQLU_EDU_SIGNALS* signals);
void sqluEduAbandon(SQLU_EDU_SIGNALS* signals);
// True when the thread has posted started and not ended (false when abandoned).
bool sqluEduIsRunning(SQLU_EDU_SIGNALS* signals);
// Waits on a signal for `timeout` milliseconds of engine time (-1 no limit):
// the wait's result; 0x870F0035 at once when the pair is abandoned.
int sqluEduWaitStarted(SQLU_EDU_SIGNALS* signals, int32_t timeout);
int sqluEduWaitEnded(SQLU_EDU_SIGNALS* signals, int32_t timeout);
