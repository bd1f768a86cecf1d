// sqluvWriteLoadStartLogRec: the load start record (type 74) of a load,
// its table spaces marked dirty in the unit, written inside a savepoint.
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvutl.C";
constexpr uint32_t kSavepoint = 2;
constexpr uint32_t kRecordA = 1;
constexpr uint32_t kRecordK = 2;
constexpr uint32_t kFlagsVersion1 = 2;

}  // namespace

extern "C" int sqluvWriteLoadStartLogRec(sqle_agent_privatecb* agent, const sqlu_loadapi_load_cb* lifeboat,
                                         uint16_t poolId, uint16_t tableId, int32_t firstKind, SQLP_LSN* lsn) {
    uint8_t body[SQLU_LOAD_START_BODY_SIZE];
    const int32_t pools = int32_t(lifeboat->poolCount);
    sqluBuildLoadStartBody(body, firstKind, poolId, tableId, lifeboat->objects, pools, lifeboat->poolIds);
    for (int32_t i = 0; i < pools && i < SQLU_LOAD_MAX_POOLS; ++i)
        if (const int rc = sqlpSetPoolDirtyInTran(agent, nullptr, lifeboat->poolIds[i]))
            (void)sqluReportErrToDiag("sqlpSetPoolDirtyInTran", rc, lifeboat->poolIds[i], __LINE__, kModule);
    if (const int rc = sqlpSpReq(agent, kSavepoint)) {
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
        return rc;
    }
    const SQLP_LR_PART part{0, 0, SQLU_LOAD_START_BODY_SIZE, body};
    int rc = sqlpWriteLR(agent, kRecordA, firstKind ? kFlagsVersion1 : 0, SQLU_LR_LOAD_START, kRecordK,
                         SQLU_LOAD_START_BODY_SIZE, &part, SQLU_LOAD_START_BODY_SIZE, lsn);
    const int end = sqlpSpEnd(agent, kSavepoint, 0);
    if (rc == 0) rc = end;
    if (rc) {
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
        (void)sqluLogErrData("ACB", agent, sizeof *agent, SQLT_LEVEL_SEVERE);
    }
    return rc;
}
