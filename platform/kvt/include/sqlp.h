// The lock manager (libkvteng.so): one lock table per database, which keeps
// loads, quiesces, backups and SQL of its agents apart. A lock's name is its
// kind byte (SQLP_KIND_*), a pool id, an object id and, for a row, a row id;
// its modes are those of tables/lockmodes.def, whose matrix says which modes
// of different agents may be held together. An agent takes locks of the
// database it was bound to (sqldInitAgent, sqld.h).
//
// A request that cannot be granted waits, first come first served (a
// conversion of a lock the agent holds goes first), at most the request's
// time-out or the database's LOCKTIMEOUT (db.cfg, seconds, -1 without a
// limit) of engine time; one that runs out answers SQLP_LOCK_TIMEOUT and
// lists every holder and waiter of the table in the diagnostic log. A
// deadlock is not looked for; kvtLockInjectDeadlock makes the next wait
// answer SQLP_DEADLOCK. A table lock ('T') of mode X or Z also takes the
// lock file <db>/locks/T<pool>.<table>.lck (flock), so that two engine
// processes of one database (a node and an offline program) exclude each
// other.
//
// Locks last until the agent's unit of work ends (kvtLockEndUnitOfWork),
// except those held (duration SQLP_DURATION_HELD with SQLP_ATTR_HOLD, or
// sqlplhld), which stay until sqlpluhd ends the hold; the next end of a
// unit of work then releases them. Every call answers 0 or a reason code.
#pragma once

#include <stdint.h>

#include "kvtnumbers.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

// A lock request: the name, the mode, duration and attributes asked for,
// the time-out, and on the way back the mode the agent holds.
typedef struct SQLP_LOCK_REQUEST {
    uint16_t poolId;      // 0
    uint16_t objectId;    // 2: the table's (or object's) id; 0 for a pool
    uint32_t rowId;       // 4: kind 'R': the row id; else 0
    uint8_t kind;         // 8: SQLP_KIND_*
    uint8_t reserved[3];
    uint32_t mode;        // 12: SQLP_MODE_*
    uint32_t duration;    // 16: SQLP_DURATION_*
    uint32_t attributes;  // 20: SQLP_ATTR_*
    int32_t timeout;      // 24: seconds; SQLP_WAIT_LOCKTIMEOUT, SQLP_WAIT_NO_LIMIT, SQLP_WAIT_NONE
    uint32_t heldMode;    // 28: out: the mode the agent holds after the call, 0 none
    uint32_t mark;        // 32: SQLP_REQUEST_MARK
} SQLP_LOCK_REQUEST;

// Requests the lock. Duration SQLP_DURATION_INSTANT keeps nothing: mode
// SIX answers at once the mode the agent holds (heldMode, 0 none), any other
// mode waits until it could be granted. A request for a lock the agent holds
// converts it to the weakest mode that excludes what both exclude.
int sqlplrq(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Releases the agent's lock of the request's name, held or not
// (SQLP_LOCK_NOT_HELD when it has none).
int sqlplrl(struct sqle_agent_privatecb* agent, const SQLP_LOCK_REQUEST* request);
// Requests the lock (as sqlplrq) and holds it across the ends of units of work.
int sqlplhld(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Ends the hold of the agent's lock: the next end of its unit of work
// releases it (SQLP_LOCK_NOT_HELD when it has none).
int sqlpluhd(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Converts the agent's lock to the weakest mode that excludes what both its
// mode and the request's exclude, waiting as a request does.
int sqlpUpgradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Lowers the agent's lock to the request's mode, which must exclude no more
// than the mode held (SQLP_LOCK_NOT_VALID otherwise); waiters it no longer
// excludes are granted. The duration and attributes become the request's.
int sqlpDowngradeLock(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request);
// Taken for the engine's callers; deadlocks are not looked for, so it has no effect.
int sqlpSetDeadlockPriority(struct sqle_agent_privatecb* agent, int32_t priority);

// Releases every lock of the agent that is not held: the end of its unit
// of work (commit or rollback).
int kvtLockEndUnitOfWork(struct sqle_agent_privatecb* agent);
// Writes every holder and waiter of the agent's database (agent, mode, kind,
// name) into the diagnostic log.
int kvtLockDump(struct sqle_agent_privatecb* agent);
// Tests: the next lock wait of the process answers SQLP_DEADLOCK at once.
void kvtLockInjectDeadlock(void);

#ifdef __cplusplus
}  // extern "C"
#endif
