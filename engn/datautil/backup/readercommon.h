// What the readers of sqlubrd share: the engine blocks of the thread, the
// report of a failure, the pieces of changed pages and the empty pieces.
#pragma once

#include <cstdint>
#include <functional>

#include "sqlb.h"
#include "sqlubrd.h"

namespace sqlubrd {

SQLB_GLOBALS* globals(SQLU_BUFMAN_CB* bm);
bool online(const SQLU_BUFMAN_CB* bm);
bool incremental(const SQLU_BUFMAN_CB* bm);

// Records `code` (an sqlcode) in the error record, reports it to the agent
// and answers it.
int32_t report(SQLU_BUFMAN_CB* bm, int32_t code);
// An engine reason code, mapped, reported.
int32_t reportZrc(SQLU_BUFMAN_CB* bm, uint32_t probe, int rc);
// -2048 with the object's name and `reason`, reported.
int32_t reportReason(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* reason);
// A diagnostic entry naming pool, object, kind, page and what was read.
void logRead(const SQLU_BUFMAN_CB* bm, uint32_t probe, const char* what, uint64_t page, uint64_t count, int rc);

// Reads `count` units (SQLB_UNIT_*) of the object from unit `first` into
// `into` through the engine's direct reads of a scan, parallel I/O when the
// table space has more than one container, in reads of at most 64 KB: an
// object's file of a table is small, and a cold small file streams
// through the system's read-ahead about twice as fast in such reads as in
// one read of the slot. `done` gets the units read; the first failure or
// the end of the file ends it.
int directRead(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t unit, uint32_t first, uint32_t count,
               uint8_t* into, uint32_t* done);

// Gives back the slot a plain backup reserved and left empty (a compressed
// backup's slot is its work area and holds no buffer room).
void releaseSlot(SQLU_BUFMAN_CB* bm);
// A piece without data at `start` (the current object's kind and extra value).
int32_t emptyPiece(SQLU_BUFMAN_CB* bm, uint32_t start);

// Stores the changed pages among `count` pages read into the current slot
// at `data` (page numbers from `first`) as runs, one piece each: a run that
// does not begin at the slot's start is moved there (a plain backup), and
// the room behind a stored run is the next run's slot. `atZero` (given
// for the object's first pages only, `first` 0) asks for the object's
// first piece at page 0: an empty one when page 0 did not change. A slot
// that stored nothing is given back.
int32_t storeRuns(SQLU_BUFMAN_CB* bm, uint8_t* data, uint32_t count, uint32_t first,
                  const std::function<bool(uint32_t index, const uint8_t* page)>& changed, bool* atZero);
// A page changed since the reference position: its LSN (bytes 10-15)
// compares at or above it, byte by byte.
bool pageChanged(const SQLU_BUFMAN_CB* bm, const uint8_t* page);

}  // namespace sqlubrd
