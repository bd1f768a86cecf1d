// The load's locks: those it holds across the commits it makes (marked in
// the application utility entry, so that its end or a rollback ends their
// hold), and the table-space locks of its steps.
#include <algorithm>
#include <vector>

#include "sqlolatch.h"
#include "sqluint.h"

// Starts from an all-zero request, so whatever the parameters don't set, heldMode among them, is 0
// until the lock manager or the caller fills it. sqludplk and sqluHoldLocks read heldMode after
// sqlplrq to learn the mode the agent has.
SQLP_LOCK_REQUEST sqluLockRequest(uint8_t kind, uint16_t pool, uint16_t object, uint32_t mode, uint32_t duration,
                                  uint32_t attributes) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = pool;
    r.objectId = object;
    r.kind = kind;
    r.mode = mode;
    r.duration = duration;
    r.attributes = attributes;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

namespace {

// Holding and unholding both build their requests here, so the two match as long as kind, pool,
// object and mode are the same.
SQLP_LOCK_REQUEST heldLock(uint8_t kind, uint16_t pool, uint16_t object, uint32_t mode) {
    return sqluLockRequest(kind, pool, object, mode, SQLP_DURATION_HELD, SQLP_ATTR_HOLD);
}

// The entry as the lock steps read it, copied under its latch.
struct Entry {
    // count is capped at SQLU_APP_SLOTS, so it is a valid bound for pools, slotModes and the
    // slotsDone array of sqluUnholdLocks.
    uint32_t online, tableId, count, held;
    uint16_t pools[SQLU_APP_SLOTS + 1];
    // The mode each table space is held in; 0 means the slot has no held lock to give up.
    uint32_t slotModes[SQLU_APP_SLOTS];
    uint16_t catalogTable, catalogPool, indexCopyPool;
};

// Taking a copy lets the callers make their lock requests without the entry's latch; they latch it
// again only to write the marks.
Entry read(sqle_agent_privatecb* agent) {
    Entry e{};
    SQLE_APP_UTILITY_ENTRY& u = agent->application->utility;
    (void)sqloxltcEx(&u.latch);
    e.online = u.online;
    e.tableId = u.tableId;
    e.count = std::min<uint32_t>(u.poolCount, SQLU_APP_SLOTS);
    e.held = u.heldLocks;
    std::copy(u.poolIds, u.poolIds + e.count, e.pools);
    std::copy(u.lockFlags, u.lockFlags + SQLU_APP_SLOTS, e.slotModes);
    e.catalogTable = u.catalogTableId;
    e.catalogPool = u.catalogPoolId;
    e.indexCopyPool = u.filePoolId;
    (void)sqloxultEx(&u.latch);
    return e;
}

// The mode is derived afresh at hold and at unhold and not stored, so both see the same one only
// while the entry's online word is unchanged between them.
uint32_t tableMode(const Entry& e) { return e.online ? SQLP_MODE_U : SQLP_MODE_X; }

// A lock this step held, and what marks it in the entry.
struct Held {
    SQLP_LOCK_REQUEST lock;
    uint32_t bit;   // held bit, or 0 for a table-space slot
    int slot;       // the slot of a table-space lock, else -1
};

}  // namespace

// All or nothing: the locks are held first, and the entry is marked only once every one has
// succeeded. A failure undoes those already held and leaves the entry as it was.
extern "C" int sqluHoldLocks(sqle_agent_privatecb* agent) {
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    const Entry e = read(agent);
    // The table's own locks are named by the first table space of the entry, or by pool 0 when the
    // entry lists none.
    const uint16_t dataPool = e.count ? e.pools[0] : 0;
    std::vector<Held> taken;
    // Records each success for the undo and the marking. A positive code counts as success and
    // becomes 0, because the steps below go on only while rc is exactly 0.
    auto hold = [&](SQLP_LOCK_REQUEST lock, uint32_t bit, int slot) {
        const int rc = sqlplhld(agent, &lock);
        if (rc >= 0) taken.push_back({lock, bit, slot});
        return rc < 0 ? rc : 0;
    };
    int rc = hold(heldLock(SQLP_KIND_TABLE, dataPool, uint16_t(e.tableId), tableMode(e)), SQLU_HELD_TABLE, -1);
    if (rc == 0 && e.catalogTable)
        rc = hold(heldLock(SQLP_KIND_TABLE, e.catalogPool, e.catalogTable, SQLP_MODE_IS), SQLU_HELD_CATALOG, -1);
    if (e.online) {
        if (rc == 0)
            rc = hold(heldLock(SQLP_KIND_LOAD_OBJECT, dataPool, uint16_t(e.tableId), SQLP_MODE_S),
                      SQLU_HELD_LOAD_OBJECT, -1);
        if (rc == 0)
            rc = hold(heldLock(SQLP_KIND_TABLE_OBJECT, dataPool, uint16_t(e.tableId), SQLP_MODE_IX),
                      SQLU_HELD_TABLE_OBJECT, -1);
        for (uint32_t i = 0; rc == 0 && i < e.count; ++i) {
            // The table space is held in the mode the agent has it in.
            SQLP_LOCK_REQUEST query = sqluLockRequest(SQLP_KIND_POOL, e.pools[i], 0, SQLP_MODE_SIX, SQLP_DURATION_INSTANT, 0);
            // An instant request serves as a question: its answer is the heldMode it leaves in the
            // query. A positive code is overwritten by the next statement.
            if ((rc = sqlplrq(agent, &query)) < 0) break;
            // A heldMode of 0 means there is nothing to hold, and the loop ends with the not-held
            // code.
            rc = query.heldMode ? hold(heldLock(SQLP_KIND_POOL, e.pools[i], 0, query.heldMode), 0, int(i))
                                : int(SQLP_LOCK_NOT_HELD);
        }
        if (rc == 0 && e.indexCopyPool)
            rc = hold(heldLock(SQLP_KIND_POOL, e.indexCopyPool, 0, SQLP_MODE_IS), SQLU_HELD_INDEX_COPY, -1);
    }
    if (rc < 0) {
        // Undone last first. Results are ignored so that the caller gets the code of the hold that
        // failed.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) (void)sqlpluhd(agent, &it->lock);
        return rc;
    }
    SQLE_APP_UTILITY_ENTRY& u = agent->application->utility;
    (void)sqloxltcEx(&u.latch);
    // A table-space lock has bit 0, so the OR changes nothing for it and its mode in the slot is
    // its mark; the others have slot -1 and are marked by their bit alone.
    for (const Held& h : taken) {
        u.heldLocks |= h.bit;
        if (h.slot >= 0) u.lockFlags[h.slot] = h.lock.mode;
    }
    (void)sqloxultEx(&u.latch);
    return 0;
}

// Goes on after a failure so that one lock does not keep the rest held, and clears only the marks
// of locks really given up. The marks left tell a later call what remains.
extern "C" int sqluUnholdLocks(sqle_agent_privatecb* agent) {
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    const Entry e = read(agent);
    const uint16_t dataPool = e.count ? e.pools[0] : 0;
    int first = 0, firstPool = 0;
    uint32_t unheld = 0;
    bool slotsDone[SQLU_APP_SLOTS] = {};
    // A lock the entry marks held that this agent does not hold (its
    // holder's request has ended) leaves nothing to give up: not a failure.
    auto unhold = [&](SQLP_LOCK_REQUEST lock, int& failure) {
        // True only for a lock given up, so one that was not held is no failure but keeps its
        // mark. Only the first failure is kept in the variable passed in.
        const int rc = sqlpluhd(agent, &lock);
        if (rc < 0 && rc != SQLP_LOCK_NOT_HELD && failure == 0) failure = rc;
        return rc >= 0;
    };
    // The entries with online true are given up only while the entry says the load is online.
    // sqluHoldLocks sets the bits of the first five; the last two are marked elsewhere.
    const struct {
        uint32_t bit;
        SQLP_LOCK_REQUEST lock;
        bool online;
    } locks[] = {
        {SQLU_HELD_TABLE, heldLock(SQLP_KIND_TABLE, dataPool, uint16_t(e.tableId), tableMode(e)), false},
        {SQLU_HELD_CATALOG, heldLock(SQLP_KIND_TABLE, e.catalogPool, e.catalogTable, SQLP_MODE_IS), false},
        {SQLU_HELD_LOAD_OBJECT, heldLock(SQLP_KIND_LOAD_OBJECT, dataPool, uint16_t(e.tableId), SQLP_MODE_S), true},
        {SQLU_HELD_TABLE_OBJECT, heldLock(SQLP_KIND_TABLE_OBJECT, dataPool, uint16_t(e.tableId), SQLP_MODE_IX), true},
        {SQLU_HELD_INDEX_COPY, heldLock(SQLP_KIND_POOL, e.indexCopyPool, 0, SQLP_MODE_IS), true},
        {SQLU_HELD_LOAD_N, heldLock(SQLP_KIND_LOAD_N, dataPool, uint16_t(e.tableId), SQLP_MODE_IX), false},
        {SQLU_HELD_LOAD_BIG_N, heldLock(SQLP_KIND_LOAD_BIG_N, dataPool, uint16_t(e.tableId), SQLP_MODE_IX), false},
    };
    // The unhold call stands last in the condition, so no request is made for a lock that is not
    // marked or does not apply.
    for (const auto& l : locks)
        if ((e.held & l.bit) && (!l.online || e.online) && unhold(l.lock, first)) unheld |= l.bit;
    // Each table space in the mode it was held in (kept in its slot).
    for (uint32_t i = 0; i < e.count; ++i)
        if (e.slotModes[i] && unhold(heldLock(SQLP_KIND_POOL, e.pools[i], 0, e.slotModes[i]), firstPool))
            slotsDone[i] = true;
    SQLE_APP_UTILITY_ENTRY& u = agent->application->utility;
    (void)sqloxltcEx(&u.latch);
    // Clears just the bits given up instead of storing the copied word back, since the latch was
    // free meanwhile and other bits may have changed.
    u.heldLocks &= ~unheld;
    for (uint32_t i = 0; i < SQLU_APP_SLOTS; ++i)
        if (slotsDone[i]) u.lockFlags[i] = 0;
    (void)sqloxultEx(&u.latch);
    // A table-space failure takes precedence over one of the other locks.
    return firstPool ? firstPool : first;
}

extern "C" int sqlulckp(sqle_agent_privatecb* agent, const uint16_t* poolIds, uint32_t count, uint32_t mode,
                        int32_t force, sqlca* ca) {
    std::vector<uint16_t> ids(poolIds, poolIds + count);
    // Ascending order gives every caller the same sequence, so two of them locking overlapping
    // sets here do not wait for each other in a circle. It also brings duplicates together for
    // unique: 7, 3, 7 becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (uint16_t id : ids) {
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, id, 0, mode, SQLP_DURATION_UNIT, force ? SQLP_ATTR_FORCE : 0);
        if (int rc = sqlplrq(agent, &r); rc < 0) {
            sqluMapReasonCode(agent, ca, "SQLULCKP", rc);
            // Table spaces locked before the failing one are not given up here.
            return rc;
        }
    }
    return 0;
}

// Works in two steps for each table space: an instant request finds the mode held, then the
// downgrade goes from that mode to the wanted one. The ids are taken in the caller's order.
extern "C" int sqludplk(sqle_agent_privatecb* agent, const uint16_t* poolIds, uint32_t count, uint32_t mode,
                        sqlca* ca) {
    for (uint32_t i = 0; i < count; ++i) {
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, poolIds[i], 0, SQLP_MODE_SIX, SQLP_DURATION_INSTANT, 0);
        int rc = sqlplrq(agent, &r);
        if (rc >= 0) {
            // Saved first because rebuilding the request sets heldMode back to 0, and the
            // downgrade request carries the mode held now.
            const uint32_t granted = r.heldMode;
            r = sqluLockRequest(SQLP_KIND_POOL, poolIds[i], 0, mode, SQLP_DURATION_UNIT, 0);
            r.heldMode = granted;
            rc = sqlpDowngradeLock(agent, &r);
        }
        // Catches a failure of either step; table spaces already downgraded stay so.
        if (rc < 0) {
            sqluMapReasonCode(agent, ca, "SQLUDPLK", rc);
            return rc;
        }
    }
    return 0;
}
