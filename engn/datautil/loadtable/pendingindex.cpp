// Actions 33 (a shadow index replaces the table's index) and 35 (the
// free-page map of an index built into an index-copy table space).
#include <cstring>

#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr const char* kModule = "sqluvtl3";
constexpr uint32_t kFunction = 525;
constexpr uint8_t kShadowKindBit = 0x20;
constexpr size_t kSwitchDump = 72;

SQLB_OBJECT_DESC objectOf(const uint8_t* record, bool clearShadowBit) {
    SQLB_OBJECT_DESC o{};
    std::memcpy(&o, record, 12);
    if (clearShadowBit) o.kind = uint8_t(o.kind & ~kShadowKindBit);
    return o;
}

// The checks of both actions: 1 when the object is there to act on.
int objectToActOn(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, const SQLP_LSN& lsn, int32_t strict,
                  SQLD_RECOV_INFO* recovery, int* act) {
    *act = 0;
    int32_t status = 0, replay = 0, comparison = 0, unavailable = 0;
    int rc = sqluCheckPoolReplay(agent, &lsn, object.poolId, &status, &replay, recovery);
    if (rc == 0 && replay)
        rc = checkObject(agent, lsn, object, status, &replay, &comparison, recovery, &unavailable, strict, 1, 1);
    if (rc) return handleBadPool(agent, object.poolId, rc, recovery);
    *act = replay && !unavailable;
    return 0;
}

}  // namespace

extern "C" int sqluSwitchIndexAction(sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                                     SQLD_RECOV_INFO* recovery) {
    // A record that could only come from a damaged log: switching on it
    // would corrupt the index, so the engine stops before any page moves.
    const uint32_t kind = get32(record + SQLU_SWITCH_KIND_AT), flags = get32(record + SQLU_SWITCH_FLAGS_AT);
    if ((kind != 1 && kind != 2) || flags > 1) {
        (void)sqlt_logerr_dump(SQLU_COMPONENT, kFunction, 33, "Switch index info: ", record, kSwitchDump,
                               SQLT_LEVEL_SEVERE);
        (void)sqluReportErrToDiag("Switch index info: ", SQLU_RC_BAD_LOAD_RECORD, kind, __LINE__, kModule);
        sqle_panic("Invalid shadow index switch record");
        return SQLU_RC_BAD_LOAD_RECORD;
    }
    int act = 0;
    if (int rc = objectToActOn(agent, objectOf(record, true), *lsn, 0, recovery, &act)) return rc;
    return act ? sqluSwitchShadowObject(record, lsn, agent) : 0;
}

extern "C" int sqluRebuildIndexFreeMap(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object) {
    SQLD_TCB* tcb = nullptr;
    if (int rc = fixTable(agent, *object, &tcb)) {
        (void)sqluReportErrToDiag("Fix TCB failed", rc, object->objectId, __LINE__, kModule);
        return rc;
    }
    // The free-page map's rebuild of an index-copy table space comes with
    // the index copy itself: until then the action says so.
    const int rc = SQLU_SQLCODE_INTERNAL;
    (void)sqluReportErrToDiag("index copy", rc, object->objectId, __LINE__, kModule);
    (void)sqldUnfixTCB(agent, tcb);
    return rc;
}

extern "C" int sqluIndexCopyAction(sqle_agent_privatecb* agent, const uint8_t* record, const SQLP_LSN* lsn,
                                   SQLD_RECOV_INFO* recovery) {
    const SQLB_OBJECT_DESC object = objectOf(record, false);
    int act = 0;
    if (int rc = objectToActOn(agent, object, *lsn, 1, recovery, &act)) return rc;
    return act ? sqluRebuildIndexFreeMap(agent, &object) : 0;
}
