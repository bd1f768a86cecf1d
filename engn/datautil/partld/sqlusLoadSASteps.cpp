// The load sub-agent's steps on the table and the load, through the load
// driver's routines: the table locked and fixed for the thread's load
// control block, the delete-phase restart's set-up (sqluvtl4) with its
// control file closed again, the node's part of the load run by the
// driver, and the end of the partition with its backup-pending decision.
#include <string.h>

#include "sqld.h"
#include "sqloedu.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluLoadParms.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlulcb.h"
#include "sqlusCoordGroups.h"
#include "sqlusLoadSA.h"
#include "sqluvtld.h"

// The driver's request of the node's part of the load, and the lists and
// names it points at.
struct sqlusLoadSADriverView {
    SQLU_LOAD_DRIVER_REQ r;
    sqlu_media_list source, copy;
    char schema[SQLU_LDREQ_MAX_NAME + 1];
    char table[SQLU_LDREQ_MAX_NAME + 1];
    SQLU_SOCKET_INPUT socket;
};

namespace {

const char* const kModule = "sqlusLoadSA";
// The table control block's fix for a load of the table.
constexpr uint32_t kFixForLoad = 4;

sqlu_loadapi_load_cb* controlOf(const sqlusLoadSA* sa) {
    return sa->staticData ? static_cast<sqlu_loadapi_load_cb*>(sa->staticData->loadControl) : nullptr;
}

void tableIds(const sqlusLoadSA* sa, uint16_t* poolId, uint16_t* objectId) {
    const sqluTableInfo* info = sa->request.descriptor ? sa->request.descriptor->tableInfo : nullptr;
    *poolId = info ? uint16_t(info->poolId) : 0;
    *objectId = info ? uint16_t(info->objectId) : 0;
}

int intoCa(sqlusLoadSA* sa, int rc) {
    if (rc != 0 && sa->ca.sqlcode == 0) sqluv_update_sqlca(rc, "SQLUSLSA", 0, nullptr, &sa->ca);
    return rc;
}

int lockTable(sqlusLoadSA* sa) {
    sqlu_loadapi_load_cb* lb = controlOf(sa);
    if (!lb || !sa->agent) return intoCa(sa, SQLU_SQLCODE_INTERNAL);
    uint16_t poolId = 0, objectId = 0;
    tableIds(sa, &poolId, &objectId);
    uint32_t count = 0;
    if (int rc = sqluvLockTable(sa->agent, poolId, objectId, lb->poolIds, lb->objects, &count, 1, 0, 1, nullptr))
        return intoCa(sa, rc);
    lb->poolCount = count;
    lb->poolId = poolId;
    lb->objectId = objectId;
    return 0;
}

// The sub-agent's own fix, given back when it ends: load start fixes the
// table for the load control block itself and takes its place there.
int fixTable(sqlusLoadSA* sa) {
    sqlu_loadapi_load_cb* lb = controlOf(sa);
    if (!lb) return intoCa(sa, SQLU_SQLCODE_INTERNAL);
    uint16_t poolId = 0, objectId = 0;
    tableIds(sa, &poolId, &objectId);
    if (int rc = sqldFixTCB(sa->agent, poolId, objectId, 0, kFixForLoad, &sa->tableTcb)) return intoCa(sa, rc);
    lb->coordRequest = sa->request.descriptor;
    return 0;
}

// The delete-phase restart's set-up of the load being restarted
// (sqluvtl4: its control file found through the location file and its
// life boat read into the load control block), then the control file
// closed and its manager ended again.
int restartSetUp(sqlusLoadSA* sa) {
    sqlu_loadapi_load_cb* lb = controlOf(sa);
    if (!lb) return intoCa(sa, SQLU_SQLCODE_INTERNAL);
    uint16_t poolId = 0, objectId = 0;
    tableIds(sa, &poolId, &objectId);
    sqlulCtrlFileMgr mgr{};
    int32_t initialised = 0;
    int rc = sqluvtl4(lb, sa->agent, &mgr, poolId, objectId, &initialised, &sa->ca);
    const int closed = initialised ? mgr.close() : 0;
    const int ended = initialised ? mgr.term() : 0;
    if (rc == 0 && (closed || ended)) {
        (void)sqlulSetTempFileSqlca(closed ? closed : ended, mgr.firstError(), mgr.prefix(), &sa->ca, nullptr);
        rc = sa->ca.sqlcode;
    }
    return rc;
}

int loadPartition(sqlusLoadSA* sa, int32_t* again) {
    *again = 0;
    sqlu_loadapi_load_cb* lb = controlOf(sa);
    LdReqDesc* d = sa->request.descriptor;
    if (!lb || !d) return intoCa(sa, SQLU_SQLCODE_INTERNAL);
    if (!sa->driverView) {
        void* block = nullptr;
        if (sqlogmblk(sa->loadPool, sizeof(sqlusLoadSADriverView), SQLO_MEM_CLEAR, &block) != 0 || !block)
            return intoCa(sa, SQLO_NO_MEMORY);
        sa->driverView = static_cast<sqlusLoadSADriverView*>(block);
    }
    sqlusLoadSADriverView& v = *sa->driverView;
    SQLU_LOAD_DRIVER_REQ& r = v.r;
    r = SQLU_LOAD_DRIVER_REQ{};
    r.ca = &sa->ca;
    sqloinca(&r.catalogCa);
    r.newLoad = 1;
    sqluReadDriverRequest(d, &r, &v.source, &v.copy);
    r.options.flags |= SQLU_LDOPT_SUBLOAD;
    sqluTrimmedName(d->schema, d->schemaLength, v.schema, sizeof v.schema);
    sqluTrimmedName(d->table, d->tableLength, v.table, sizeof v.table);
    r.schema = v.schema;
    r.table = v.table;
    if (sa->phases() & SQLUS_LOADSA_STREAM_PHASES) {
        // The rows come over the data socket from the request's senders,
        // in the load's data port range.
        const sqluMppLoadInput* in = d->loadParms ? d->loadParms->mppInput : nullptr;
        const bool range = in && in->range[0] && in->range[1] && in->range[0] <= in->range[1];
        v.socket.senders = sa->request.senders;
        v.socket.lowPort = range ? in->range[0] : SQLUS_PORT_LOW;
        v.socket.highPort = range ? in->range[1] : SQLUS_PORT_HIGH;
        memcpy(v.socket.secret, sa->request.secret, sizeof v.socket.secret);
        r.options.socketInput = &v.socket;
    }
    // A cursor's transfer rows are read by their own parser, with the map
    // the request carries.
    if (d->loadParms && (d->loadParms->fileType == '5' || d->loadParms->fileType == '6')) r.descriptor = d;
    (void)sqluLoadDriverRunPartition(&r, sa->agent, lb);
    *again = r.loadRc == SQLU_LDRC_AGAIN ? 1 : 0;
    return sa->ca.sqlcode < 0 ? sa->ca.sqlcode : 0;
}

void endPartition(sqlusLoadSA* sa) {
    sqlu_loadapi_load_cb* lb = controlOf(sa);
    // No load was started: no partition to end.
    if (!lb || !sa->driverView) return;
    SQLU_LOAD_DRIVER_REQ& r = sa->driverView->r;
    int32_t reset = 0;
    sqlucptn(&r, sa->agent, lb, &reset);
    // The decision word: 1 when no table space of the load goes backup pending.
    sa->reply.finalValue = r.noneBackupPending;
    if (reset) (void)sqluReportErrToDiag("Load SA partition released", 0, 0, __LINE__, kModule);
}

}  // namespace

const sqlusLoadSASteps sqlusLoadSADriverSteps = {
    .lockTable = &lockTable,
    .fixTable = &fixTable,
    .restartSetUp = &restartSetUp,
    .loadPartition = &loadPartition,
    .endPartition = &endPartition,
};
sqlusLoadSASteps sqlusLoadSAStepTable = sqlusLoadSADriverSteps;
