// The start of the data restore: the database marked as being restored
// and its ".BRG" made, the transfer buffers, the first messages to the
// media controller and the first buffer manipulator, and for an online
// table-space restore the table spaces locked; and the pool lock the
// backup readers hold their table and object locks with.
#pragma once

#include <cstdint>

#include "sqlp.h"

struct SQLU_BAGT_CB;
struct SQLE_UC_INTERFACE;
struct sqle_agent_privatecb;

inline constexpr uint32_t SQLUD_MAX_BUFFERS = 42949672;  // count × 100 fits in 32 bits
inline constexpr uint32_t SQLUD_BUFFER_SLACK = 4103;      // room to align a buffer to 4096
inline constexpr int32_t SQLUD_SQLCODE_DB_STATE = -2023;
inline constexpr int32_t SQLUD_SQLCODE_LOCKED_OUT = -290;

// 0 or the recorded sqlcode (the agent's error state is 2 after a failure).
int32_t sqludBeginDataRestore(SQLU_BAGT_CB* agent, SQLE_UC_INTERFACE* uc);
int32_t sqludLockTablespaces(SQLU_BAGT_CB* agent, SQLE_UC_INTERFACE* uc);
// Frees the data restore's buffers and ends the online-restore signal
// pair, which wakes a buffer manipulator still waiting on it with failure.
void sqludEndDataRestore(SQLU_BAGT_CB* agent);

// One lock on an object of a table space.
class sqludPoolLock {
public:
    sqludPoolLock(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t objectId)
        : agent_(agent), poolId_(poolId), objectId_(objectId) {}
    ~sqludPoolLock() = default;  // releases nothing: a held lock is unlocked first
    sqludPoolLock(const sqludPoolLock&) = delete;
    sqludPoolLock& operator=(const sqludPoolLock&) = delete;
    // 0 or the engine's code ("Error getting lock." logged with the ids).
    int lock(uint32_t mode, uint8_t attribute);
    int unlock();
    int upgrade(uint32_t mode);
    int downgrade(uint32_t mode);
    bool held() const { return held_; }
    const SQLP_LOCK_REQUEST& request() const { return request_; }

private:
    sqle_agent_privatecb* agent_;
    uint16_t poolId_;
    uint16_t objectId_;
    SQLP_LOCK_REQUEST request_{};
    bool held_ = false;
};
