// The chain of an automatic incremental restore from the recovery history:
// the scan that selects the entries, the chain's slots with their media,
// the backup matrix (one row per image, one column per table space of the
// ".BRI": 'X' not needed, 'F', 'I', 'D' the image's role) with its
// verification, and each slot's table-space list.
#pragma once

#include <cstdint>

#include "sqludaut.h"

// Selects the history entries of the database in `dbPath` against the
// target image's time stamp: 0, -2571 token 1 when the target is not in
// the history, or the history's code.
int32_t sqludAutScanHistory(const char* dbPath, const char* target, SQLUD_AUT_HISTLIST& list, SQLU_ERR_REC& err);
// The number of images up to and including the target.
uint32_t sqludAutChainLength(const SQLUD_AUT_HISTLIST& list);
int32_t sqludAutBuildChain(SQLUD_AUT_CHAIN& chain, uint32_t tablespaces, const SQLUD_AUT_HISTLIST& list,
                           SQLU_ERR_REC& err);
// `restoreType` is the run's (0: the whole database).
int32_t sqludAutBuildMatrix(char* matrix, const SQLUD_AUT_CHAIN& chain, uint32_t count, const SQLUD_AUT_TBSP* tbsp,
                            const SQLUD_AUT_HISTLIST& list, uint32_t restoreType, SQLU_ERR_REC& err);
void sqludAutFillImageLists(const char* matrix, SQLUD_AUT_CHAIN& chain, uint32_t count, const SQLUD_AUT_TBSP* tbsp);
void sqludAutFreeHistory(SQLUD_AUT_HISTLIST& list);

// The location of a backup session without the image tree under it
// (alias.type, instance, NODEnnnn, CATNnnnn, the date), in place.
void sqludAutStripImagePath(char* location);
char sqludAutDeviceToMedia(char deviceType);
// Keeps each path of `count` 220-byte 'L' entries once, in first-seen
// order: the number kept.
uint32_t sqludAutDedupPaths(uint8_t* entries, uint32_t count);
