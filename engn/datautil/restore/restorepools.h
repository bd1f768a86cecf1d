// The restore of the image's table-space list (LIST.OF.DATA.POOLS, type 9)
// and pool table (DATA.POOL.TABLE, type 11): which table spaces this image
// restores, matched against the request, a chain in progress and the
// target's current table spaces, and their definitions handed to the
// engine's pool restore.
#pragma once

#include <cstdint>

struct SQLU_BAGT_CB;
struct SQLU_BUFMAN_CB;
struct SQLU_POOL_LIST_ENTRY;

inline constexpr uint8_t SQLUD_KIND_POOL_LIST = 9;
inline constexpr uint8_t SQLUD_KIND_POOL_TABLE = 11;
inline constexpr uint16_t SQLUD_NO_POOL = 0xFFFF;
inline constexpr int32_t SQLUD_SQLCODE_NO_TABLESPACE = -2549;
inline constexpr int32_t SQLUD_SQLCODE_HISTORY_MISMATCH = -2572;
inline constexpr int32_t SQLUD_SQLCODE_CHAIN_NOT_INCREMENTAL = -2576;
inline constexpr int32_t SQLUD_SQLCODE_NO_MEMORY = -2009;

// Both start with the block's current object, the section's first piece.
int32_t sqludRestorePoolList(SQLU_BUFMAN_CB* bm);
int32_t sqludRestorePoolTable(SQLU_BUFMAN_CB* bm);
// Copies the agent's list into its saved list: 0 or -2009.
int32_t sqludSavePoolList(SQLU_BAGT_CB* agent);
// While a chain is in progress: 1 when the table space may be restored, 0
// on a mismatch (the earliest kept in the record).
struct sqludMismatch {
    int64_t backupId = -1;
    uint16_t poolId = 0xFFFF;
};
int32_t sqludCheckBackupIds(SQLU_BUFMAN_CB* bm, uint16_t poolId, const uint8_t* block, sqludMismatch& mismatch);
// Takes a table space whose definition could not be restored out of this restore.
void sqludDropPoolFromRestore(SQLU_BUFMAN_CB* bm, uint16_t poolId);
// The identity LSN of a list entry as the engine's 6 bytes, and back.
void sqludLsnParts(const uint8_t lsn[6], uint32_t* high, uint16_t* low);
