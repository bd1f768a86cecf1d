// Action 15 (the loaded objects get the commit's LSN as their life LSN)
// and the marking in error of the loaded objects that roll-forward found
// unavailable (action 23's first step).
#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

// Walks the object slots of a load entry and brings each named object up to the entry's LSN,
// either with a new life LSN or with a mark in error. For each slot, sqluCheckPoolReplay and then
// checkObject decide whether there is still work to do. The table is then fixed, its own
// descriptor is tested for state bits, and the change is followed by a flush and a purge before
// the unfix. A failed slot is logged and handed to handleBadPool: a nonzero answer ends the walk,
// while 0 lets it go on to the next slot.
constexpr uint32_t kFlagsAnyState = 0xFFC0;
// Lets an object of kind 1 take the life LSN although bits of kFlagsAnyState are set; the marking
// in error grants no such exception.
constexpr uint32_t kKind1Values = SQLB_DESC_TCB_VALUES;
constexpr uint32_t kFlushOption = 1;
constexpr uint32_t kPurgeOption = 18;
constexpr uint32_t kLifeLsnOption = 4;
constexpr uint32_t kLogFunction = 512;
constexpr uint32_t kLogProbe = 200;

SQLB_OBJECT_DESC slotObject(const uint8_t* slots, int n) {
    SQLB_OBJECT_DESC d{};
    sqluSlotObject(slots, n, &d);
    return d;
}

// An objectId of 0 is an empty slot and is passed over like one that carries the skip flag.
bool skipped(const uint8_t* slots, int n) {
    return (sqluSlotFlags(slots, n) & SQLU_SLOT_SKIP) || slotObject(slots, n).objectId == 0;
}

// The first and last values are the bounds of the caller's walk, not the failing slot; only the
// object descriptor tells which slot failed.
void logSlotFailure(int32_t rc, const uint8_t* slots, int first, int last, const SQLB_OBJECT_DESC& object) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kLogFunction, kLogProbe, "Change of the loaded objects' life LSN failed",
                          nullptr, 0, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("Obj Description", &object, sizeof object, SQLT_LEVEL_SEVERE);
    report("first object", rc, first, __LINE__);
    report("last object", rc, last, __LINE__);
    (void)sqluLogErrData("Obj List", slots, sizeof(SQLB_OBJECT_DESC), SQLT_LEVEL_SEVERE);
    sqloDumpEDU(kvtEduCurrentId());
}

// The table's own descriptor of a slot's object.
SQLB_OBJECT_DESC* ownDescriptor(SQLD_TCB* tcb, const SQLB_OBJECT_DESC& object) {
    // The low four bits of the kind index the descriptors that start at dataObject, so kind 0x21
    // gives index 1. The result points into the TCB and must not be used after the table is
    // unfixed.
    const uint32_t kind = object.kind & 0xF;
    return kind < SQLD_TCB_OBJECTS ? &(&tcb->dataObject)[kind] : nullptr;
}

// Outside restart this does nothing. In restart, sqluSetLoadPoolStates acts only on a pool whose
// recovery LSN equals its own lsn, so the value set here decides whether that pool's states change
// later. A failure to set it is ignored.
void setPoolRecoveryLsn(const SQLU_AGENT_VIEW& view, uint16_t poolId, const SQLP_LSN& lsn) {
    if (view.utilityState == SQLE_UTILITY_RESTART) (void)sqlbSetPoolRecoveryLSN(view.globals, poolId, &lsn);
}

// The object table record's life LSN, while the catalog is closed.
int changeWithoutTable(sqle_agent_privatecb* agent, const SQLU_AGENT_VIEW& view, const SQLB_OBJECT_DESC& object,
                       const SQLP_LSN& lsn) {
    SQLB_OBJECT_DESC desc;
    SQLD_OTR otr{};
    if (int rc = objectDescriptor(agent, object, &desc)) return rc;
    if (int rc = sqldoftc(view.globals, &desc, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT)) return rc;
    // Set only after the record has been read, so a failed read leaves the pool's recovery LSN as
    // it was.
    setPoolRecoveryLsn(view, object.poolId, lsn);
    otr.objectLSN = lsn;
    if (int rc = sqldoupd(view.globals, &desc, &otr, SQLD_OTR_UPDATE_ALL)) return rc;
    // A failed flush returns before the purge, unlike in changeSlot, which tries both.
    if (int rc = sqlbFlushObject(&desc, kFlushOption, view.globals)) return rc;
    return sqlbPurgeObject(&desc, kPurgeOption, view.globals);
}

// Steps 2 to 4 for one slot whose object needs the new life LSN.
int changeSlot(sqle_agent_privatecb* agent, const SQLU_AGENT_VIEW& view, const uint8_t* slots, int n,
               const SQLB_OBJECT_DESC& object, const SQLP_LSN& lsn) {
    SQLD_TCB* tcb = nullptr;
    SQLD_TCB* second = nullptr;
    // Nothing is fixed when this fails, so both ways out can return without an unfix. A closed
    // catalog is an expected case and goes through the object table record instead.
    if (int rc = fixTable(agent, object, &tcb))
        return catalogClosed(agent, rc) ? changeWithoutTable(agent, view, object, lsn) : rc;
    // The block map's table is fixed with the data object's.
    if (n == 0 && (sqluSlotFlags(slots, 5) & SQLU_SLOT_SELECT)) (void)fixTable(agent, slotObject(slots, 5), &second);
    int rc = 0;
    SQLB_OBJECT_DESC* desc = ownDescriptor(tcb, object);
    // Flags 0x3F have no bit of 0xFFC0 and take the new LSN. Flags 0x40 take it only for kind 1
    // with kKind1Values also set; otherwise the object is traced and left unchanged.
    if (!desc) {
        rc = SQLU_RC_SEVERE;
    } else if (!(desc->flags & kFlagsAnyState) || ((desc->kind & 0xF) == 1 && (desc->flags & kKind1Values))) {
        setPoolRecoveryLsn(view, object.poolId, lsn);
        rc = sqldChangeLifeLSN(agent, tcb, object.kind & 0xF, &lsn, kLifeLsnOption);
    } else {
        char line[96];
        std::snprintf(line, sizeof line, "Bad object kind %u flags 0x%x", unsigned(desc->kind), unsigned(desc->flags));
        traceLine(kLogFunction, kLogProbe, line);
        // An object already unavailable counts as handled, and is still flushed and purged below;
        // any other state is a severe error.
        rc = (desc->flags & SQLB_DESC_UNAVAILABLE) ? 0 : SQLU_RC_SEVERE;
    }
    // The purge is tried even when the flush failed, and the flush's code is the one reported.
    if (desc && rc == 0) {
        if (int f = sqlbFlushObject(desc, kFlushOption, view.globals)) rc = f;
        if (int p = sqlbPurgeObject(desc, kPurgeOption, view.globals); p && rc == 0) rc = p;
    }
    if (second) (void)sqldUnfixTCB(agent, second);
    (void)sqldUnfixTCB(agent, tcb);
    return rc;
}

}  // namespace

// Both bounds are inclusive and the walk is capped at the slot count. Action 15 passes the whole
// range, while sqluRedoLoadPoolRecovery passes n twice to change a single slot.
extern "C" int sqluChangeObjectsLifeLSN(sqle_agent_privatecb* agent, const uint8_t* slots, const SQLP_LSN* lsn,
                                        int first, int last, SQLD_RECOV_INFO* recovery) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    for (int n = first; n <= last && n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        if (skipped(slots, n)) continue;
        const SQLB_OBJECT_DESC object = slotObject(slots, n);
        int32_t status = 0, replay = 0, comparison = 0;
        int rc = sqluCheckPoolReplay(agent, lsn, object.poolId, &status, &replay, recovery);
        if (rc == 0 && replay)
            rc = checkObject(agent, *lsn, object, status, &replay, &comparison, recovery, nullptr, 1, 0, 1);
        // A comparison of 0 leaves the object alone here, whereas sqluMarkLoadObjectsInError also
        // acts on 0.
        if (rc == 0 && replay && comparison > 0) rc = changeSlot(agent, view, slots, n, object, *lsn);
        if (rc) {
            logSlotFailure(rc, slots, first, last, object);
            if (int bad = handleBadPool(agent, object.poolId, rc, recovery)) return bad;
        }
    }
    return 0;
}

extern "C" int sqluMarkLoadObjectsInError(sqle_agent_privatecb* agent, const uint8_t* slots, const SQLP_LSN* lsn,
                                          SQLD_RECOV_INFO* recovery) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
        const SQLB_OBJECT_DESC object = slotObject(slots, n);
        // Only kinds 0 to 3 are marked: kind 0x25 has low bits 5 and is passed over.
        if (skipped(slots, n) || (object.kind & 0xF) > 3) continue;
        int32_t status = 0, replay = 0, comparison = 0, unavailable = 0;
        int rc = sqluCheckPoolReplay(agent, lsn, object.poolId, &status, &replay, recovery);
        if (rc == 0 && replay)
            rc = checkObject(agent, *lsn, object, status, &replay, &comparison, recovery, &unavailable, 1, 1, 0);
        // Only a clean "nothing to do" moves on here; an error code falls through to the logging
        // at the end of the loop.
        if (rc == 0 && !(replay && comparison >= 0)) continue;
        SQLD_TCB* tcb = nullptr;
        if (rc == 0) rc = fixTable(agent, object, &tcb);
        if (rc == 0) {
            SQLB_OBJECT_DESC* desc = ownDescriptor(tcb, object);
            // Any state bit prevents the marking, so an object already unavailable is accepted
            // without being marked again.
            if (!desc || (desc->flags & kFlagsAnyState)) {
                rc = desc && (desc->flags & SQLB_DESC_UNAVAILABLE) ? 0 : SQLU_RC_SEVERE;
            } else {
                setPoolRecoveryLsn(view, object.poolId, *lsn);
                const uint32_t kind = object.kind & 0xF;
                // The flush and purge follow even if the marking fails, and the first error of the
                // three is kept.
                rc = sqldMarkObjInErr(agent, tcb, kind, kind == 1 ? 1024 : 2048, SQLU_COMPONENT, 662, uint32_t(n));
                if (int f = sqlbFlushObject(desc, kFlushOption, view.globals); f && rc == 0) rc = f;
                if (int p = sqlbPurgeObject(desc, kPurgeOption, view.globals); p && rc == 0) rc = p;
            }
            (void)sqldUnfixTCB(agent, tcb);
        }
        if (rc) {
            logSlotFailure(rc, slots, n, n, object);
            if (int bad = handleBadPool(agent, object.poolId, rc, recovery)) return bad;
        }
    }
    return 0;
}
