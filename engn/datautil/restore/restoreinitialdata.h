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
// Switches SQLB_POOL_RESTORE_IN_PROGRESS of the restored table spaces on
// (1) or off (0), in one state request: 0 or the engine code.
int32_t sqludSetRestoreInProgress(SQLU_BUFMAN_CB* bm, int32_t on);
// Sets the bit of every table space of the agent's list that is restored.
void sqludBuildRestoreBitmap(SQLU_BUFMAN_CB* bm);
// Whether table space `poolId` is left out of the restore (its bit clear).
bool sqludIsPoolSkipped(const SQLU_BUFMAN_CB* bm, uint16_t poolId);

// The sections, each starting at the next object header: 0 or the error
// reported. The start marker and the end marker must be there (-2530 with
// the type met); the library, its data, the history, the mirror log header
// and the database files are taken when the next object is theirs.
int32_t sqludRestoreStartMarker(SQLU_BUFMAN_CB* bm);
// 1 in `stop` when the restore is of the library alone (type 6): the
// initial data ends after it. -2570 for another platform's image, -2578
// for an image without a library.
int32_t sqludRestoreComprLib(SQLU_BUFMAN_CB* bm, bool* stop);
int32_t sqludRestoreComprUserData(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreHistoryFile(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreDbConfig(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreBufferPoolFile(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreMirrorLogHeader(SQLU_BUFMAN_CB* bm);
int32_t sqludRestoreDbFiles(SQLU_BUFMAN_CB* bm);
int32_t sqludCheckEndOfInitialData(SQLU_BUFMAN_CB* bm);
