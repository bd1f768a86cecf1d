// The compensation records of a load's delete phase: the undo of its start
// (type 75) ends the phase's record flag 128 before it is written, the
// undo of its end (type 98) sets it again after; each record is written
// inside a savepoint.
#include "kvtexport.h"
#include "shadowpage0.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kSavepoint = 2;
constexpr uint32_t kRecordK = 2;
constexpr uint16_t kDeletePhaseFlag = 128;

int writeInSavepoint(sqle_agent_privatecb* agent, uint32_t kind, uint32_t first) {
    int rc = sqlpSpReq(agent, kSavepoint);
    if (rc) return rc;
    rc = sqlpWriteLR(agent, first, 0, kind, kRecordK, 0, nullptr, 0, nullptr);
    const int end = sqlpSpEnd(agent, kSavepoint, 0);
    return rc ? rc : end;  // a savepoint's failure counts only after a written record
}

}  // namespace

extern "C" KVT_EXPORT int sqlu_undo_delete_start_log_record(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    (void)sqlpResetLrecFlags(agent, kDeletePhaseFlag);
    const int rc = writeInSavepoint(agent, SQLP_LR_DELETE_START_UNDO, 1);
    if (rc) sqlushadow::report("Failed to write the delete start undo record", rc, 1100);
    return rc;
}

extern "C" KVT_EXPORT int sqluUndoDeleteEndLogRecord(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    const int rc = writeInSavepoint(agent, SQLP_LR_DELETE_END_UNDO, 0);
    if (rc) sqlushadow::report("Failed to write the delete end undo record", rc, 1120);
    (void)sqlpSetLrecFlags(agent, kDeletePhaseFlag);
    return rc;
}
