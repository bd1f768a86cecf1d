// The restore of an image's initial sections on the first buffer
// manipulator, and the start and end of the others' work.
#pragma once

#include <cstdint>

struct SQLU_BUFMAN_CB;

// 0 or the error reported; sends SQLU_INIT_COMP_MSG, state 2 on success.
int32_t sqludRestoreInitialData(SQLU_BUFMAN_CB* bm);
// A buffer manipulator that did not run the initial data, on CONTINUE.
int32_t sqludBufManContinue(SQLU_BUFMAN_CB* bm);
// The end of a buffer manipulator: the restore-in-progress state off where
// it applies; state 6.
int32_t sqludBufManFinish(SQLU_BUFMAN_CB* bm);
int32_t sqludSetRestoreInProgress(SQLU_BUFMAN_CB* bm, int32_t on);
// Sets the bit of every table space of the agent's list that is restored.
void sqludBuildRestoreBitmap(SQLU_BUFMAN_CB* bm);
