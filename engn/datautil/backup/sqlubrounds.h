// A backup buffer manipulator's work between the agent's messages
// (sqlubbuf): the initial data (the first thread), one table space per
// round, the end data (the first thread), and the check of each state a
// message asks for.
#pragma once

#include <cstdint>

#include "sqlubufman.h"

// The thread's states.
inline constexpr int32_t SQLUB_BM_WAITING = 1;
inline constexpr int32_t SQLUB_BM_INITIATED = 2;
inline constexpr int32_t SQLUB_BM_READING = 4;
inline constexpr int32_t SQLUB_BM_END_DATA = 5;
inline constexpr int32_t SQLUB_BM_DONE = 6;
// sqlubBackupNextTablespace: the work list is empty and the agent told.
inline constexpr int32_t SQLUB_ROUNDS_ENDED = 1;
inline constexpr int32_t SQLUB_END_DATA_WARNING = 2425;

// One round: the next table space of the work list read, 0; or, with none
// left, the agent told and SQLUB_ROUNDS_ENDED; or the reported sqlcode.
int32_t sqlubBackupNextTablespace(SQLU_BUFMAN_CB* bm);
// Under the table space's latch: its backup position and counter, the
// incremental decision, the backup flags, its block written. 0 or the
// engine's code (not reported).
int32_t sqlubMarkTablespaceBackup(SQLU_BUFMAN_CB* bm, SQLU_TBSP_ENTRY* entry);
// A state asked for by a message: taken when it is above the highest
// state reached; otherwise "Incorrect BM state transition", -2044 reported
// (token 4) and the state becomes SQLUB_BM_DONE.
int32_t sqlubSetBufManState(SQLU_BUFMAN_CB* bm, int32_t* state, int32_t requested);
// The initial sections in the image's order, the buffer handed on and
// SQLU_INIT_COMP_MSG sent: 0 or the reported sqlcode.
int32_t sqlubWriteInitialData(SQLU_BUFMAN_CB* bm);
// The end point, the log file header, the linked files and the tail, the
// buffer handed on and SQLU_END_OF_ENDDATA_MSG sent: 0, or the reported
// sqlcode.
int32_t sqlubWriteEndData(SQLU_BUFMAN_CB* bm);
