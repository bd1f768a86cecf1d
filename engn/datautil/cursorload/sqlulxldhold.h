// A fetched row that waits for the next transfer buffer unformatted: when
// the engine has no locator left while the buffer being filled holds
// locators of its own, no formatter can free one before that buffer goes,
// so the buffer goes first and the row, its values copied, opens the next.
// The locators made for the row being formatted are noted so that a row
// that stops (or is rejected) gives them back.
#pragma once

#include <stdint.h>

#include "sqluint.h"

// The locator limit was reached while the buffer holds locators.
#define SQLU_XLD_LOCATORS_HELD ((int32_t)0x7F120001)

// A locator made for the row being formatted; the row's start forgets them.
int sqlulxldNoteLocator(SQLU_CROSS_CB* cb, uint32_t handle);
void sqlulxldRowStarts(SQLU_CROSS_CB* cb);
// The locators made so far for the row being formatted.
int32_t sqlulxldRowLocators(const SQLU_CROSS_CB* cb);
// The row's locators freed (a row that stops or is rejected carries none).
void sqlulxldFreeRowLocators(SQLU_CROSS_CB* cb);
// The row's values copied whole (a piece list's bytes into one in-memory
// piece) to be formatted again (the taken row itself is held again as it
// is): 0 or -3011.
int sqlulxldHoldRow(SQLU_CROSS_CB* cb, const sqlz_value* values, uint32_t count);
// The held row's values and count, or null when no row is held.
const sqlz_value* sqlulxldHeldRow(const SQLU_CROSS_CB* cb, uint32_t* count);
// The held row taken for formatting (no longer held, its values kept), and
// its values dropped after unless it was held again.
const sqlz_value* sqlulxldTakeHeldRow(SQLU_CROSS_CB* cb, uint32_t* count);
void sqlulxldDropTakenRow(SQLU_CROSS_CB* cb);
// Everything the block keeps for rows, at its end.
void sqlulxldFreeHold(SQLU_CROSS_CB* cb);
