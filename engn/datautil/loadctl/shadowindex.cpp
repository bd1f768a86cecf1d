// Shadow index objects: the descriptor of a shadow built beside the
// table's index, its creation (file token, version entry, storage, page 0)
// and the preparation of the switch at the end of the load.
#include <initializer_list>

#include "kvtexport.h"
#include "shadowpage0.h"
#include "sqluint.h"
#include "sqlz.h"

using namespace sqlushadow;

namespace {

// A failure of the preparation: the engine's reading of the code is
// reported with it, and the code is the answer.
int prepareFailed(const char* text, int rc, int probe) {
    // The second log entry carries the SQLCODE in the place of the code and the reason code in the
    // place of the probe, so its probe number marks no spot in this file. The caller gets rc back
    // unchanged, not the SQLCODE.
    int32_t severity = 0, reason = 0, sqlcode = 0;
    sqlzGetZRCInfo(rc, &severity, &reason, &sqlcode, nullptr);
    (void)sqluReportErrToDiag(text, rc, probe, __LINE__, kModule);
    (void)sqluReportErrToDiag("Reason code lookup: SQLCODE", sqlcode, reason, __LINE__, kModule);
    return rc;
}

}  // namespace

// Starts from a full copy of the original, so tableObjectId stays that of the table, and
// sqluCreateShadowObjectDescriptor later finds the original's id through it. SQLB_NO_POOL_ID means
// the shadow shares the original's pool; a null lsn keeps the original's lifeLSN.
extern "C" KVT_EXPORT int sqluInitShadowObjectDescriptor(SQLB_OBJECT_DESC* shadow, const SQLB_OBJECT_DESC* original,
                                                         uint16_t poolId, uint16_t objectId, uint32_t wordA,
                                                         uint32_t wordB, SQLB_GLOBALS* globals, const SQLP_LSN* lsn) {
    if (!shadow || !original) return SQLO_CALL_FAILED;
    *shadow = *original;
    if (poolId != SQLB_NO_POOL_ID) {
        shadow->kind |= SQLB_OBJ_OTHER_POOL;
        shadow->poolId = poolId;
        // Replaces the copied flags outright, so SQLB_DESC_SHADOW can only be added after this.
        shadow->flags = 3;
        shadow->poolType = 0;  // the other pool's type, fetched below
    }
    if (lsn) shadow->lifeLSN = *lsn;
    shadow->flags |= SQLB_DESC_SHADOW;
    shadow->kind |= SQLB_OBJ_SHADOW;
    shadow->wordA = wordA;
    shadow->wordB = wordB;
    // Must be set before sqlbSetupObjDesc, which derives the descriptor's key from the id.
    shadow->objectId = objectId;
    (void)sqlbSetupObjDesc(shadow, globals);
    return 0;
}

// Expects a descriptor that already names the shadow's pool: poolId only decides whether a new
// file token replaces the object id, and is not stored in the descriptor. With a null creationLSN,
// page 0 gets no creation LSN.
extern "C" KVT_EXPORT int sqluCreateShadowObjectDescriptor(sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* shadow,
                                                           const SQLP_LSN* pageLSN, const SQLP_LSN* creationLSN,
                                                           uint16_t poolId, SQLB_GLOBALS* globals, uint32_t kind) {
    if (!shadow || !pageLSN) return SQLO_CALL_FAILED;
    if (poolId != SQLB_NO_POOL_ID) {
        uint16_t token = 0;
        if (int rc = sqlbGenFileToken(globals, poolId, &token)) return report("sqlbGenFileToken failed", rc, 282);
        shadow->objectId = token;
        // The load's end gives the token back through the entry.
        if (agent && agent->application) {
            SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
            (void)sqloxltcEx(&e.latch);
            e.fileToken = token;
            e.filePoolId = poolId;
            (void)sqloxultEx(&e.latch);
        }
        (void)sqlbSetupObjDesc(shadow, globals);  // the key of the new id
    }
    // The original's descriptor is rebuilt from the shadow's: the id comes from tableObjectId, and
    // the shadow marks come off kind and flags while the other bits pass through.
    SQLB_OBJECT_DESC original = *shadow;
    original.objectId = shadow->tableObjectId;
    original.kind = uint8_t(shadow->kind & ~(SQLB_OBJ_SHADOW | SQLB_OBJ_OTHER_POOL));
    original.flags &= ~SQLB_DESC_SHADOW;
    // The entry pairs original and shadow. The switch looks it up by the shadow and makes one
    // itself only when that lookup fails, as after a restart.
    if (int rc = sqlbCreateVersionEntry(globals, &original, shadow))
        return report("Failed to create version entry", rc, 321);
    // Storage that already exists is accepted, and page 0 is then laid out over it.
    if (int rc = sqlbCreateObject(shadow, 0, globals); rc && rc != SQLO_FILE_EXISTED)
        return report("Failed to create BPS object storage", rc, 340);
    const int sms = (shadow->poolType & SQLB_POOL_SMS) ? 1 : 0;
    if (int rc = sqluShadowInitPage0(shadow, kind, creationLSN, sms, pageLSN, globals))
        return report("Failed to initialize SMP page0", rc, 334);
    return 0;
}

// The pool type decides which object changes: in a DMS pool only the original, which loses its
// storage, and otherwise only the shadow, whose page 0 is marked.
extern "C" KVT_EXPORT int sqluPrepareObjectSwitching(sqle_agent_privatecb*, SQLB_OBJECT_DESC* original,
                                                     SQLB_OBJECT_DESC* shadow, SQLB_GLOBALS* globals) {
    if (!original || !shadow) return SQLO_CALL_FAILED;
    // Both descriptors are completed before either object is touched, so a setup failure leaves
    // the objects as they were. A nonzero poolType counts as already set up.
    for (SQLB_OBJECT_DESC* d : {original, shadow})
        if (int rc = d->poolType ? 0 : sqlbSetupObjDesc(d, globals)) return prepareFailed("sqlbSetupObjDesc failed", rc, 1160);
    if (original->poolType & SQLB_POOL_DMS) {
        // The original's extents go now; the switch gives its id the shadow's.
        if (int rc = sqlbFlushObject(original, SQLB_FLUSH_WRITE, globals))
            return prepareFailed("Failed to flush index object", rc, 1169);
        if (int rc = sqlbPurgeObject(original, SQLB_PURGE_LOAD, globals))
            return prepareFailed("Failed to purge index object", rc, 1181);
        // From here until the switch the original is gone. When switchDms finds no object table
        // record for it but the shadow still holds pages, it creates the original again, empty.
        if (int rc = sqlbDMSDeleteObject(original, globals))
            return prepareFailed("Failed to delete original object", rc, 1191);
        return 0;
    }
    SQLB_PAGE* page = nullptr;
    if (kvtStorageAllocPages(1, shadow->pageSize, &page) != 0) {
        (void)sqluReportErrToDiag("Failed to allocate page buffer", -3011, 1210, __LINE__, kModule);
        return -3011;
    }
    // Buffered pages go before page 0 is changed directly, since a copy left in the buffer pool
    // would lack the new flags.
    int rc = sqlbPurgeObject(shadow, SQLB_PURGE_LOAD, globals);
    if (rc) {
        prepareFailed("Failed to purge shadow object", rc, 1225);
    } else if ((rc = sqluDirectRead(globals, shadow, page, 0, 1, SQLB_ADDR_OBJECT, 0, 0)) != 0) {
        prepareFailed("Failed to read page0 of the shadow object.", rc, 1233);
    } else {
        const Page0 p0 = page0Of(page, shadow->pageSize);
        // While the pending bit is set, switchSms rewrites this page even if its LSN already
        // equals the switch LSN. The SMS flag is cleared here because the switch uses it to mark
        // the original's page 0 as done.
        setFlags(p0, (flagsOf(p0) & ~SQLU_PAGE0_SMS_FLAG) | SQLU_PAGE0_SWITCH_PENDING);
        if ((rc = sqluDirectWrite(globals, shadow, page, 0, nullptr)) != 0)
            prepareFailed("Failed to write page0 of the shadow object.", rc, 1248);
    }
    kvtStorageFreePages(page);
    return rc;
}
