// sqluv_commit and sqluv_rollback: the commit and rollback of a utility's
// own unit of work through the agent's UC interface, with the bits the
// relational layer reads around the call.
#include <cstring>

#include "sqlotime.h"
#include "sqlt.h"
#include "sqlzkrcb.h"
#include "sqluint.h"

namespace {

// Ends a utility's unit of work by commit or rollback and keeps the caller's sqlca, the
// application status and the unit-of-work time in step with the outcome. Both calls follow one
// path: save the status, reset the sqlca and hang it on the interface, build the request, set the
// bits for the call, run it, then fold the result into the sqlca, restore the status and stamp the
// time. A failed commit that does not report a finished rollback runs sqluv_rollback itself. A
// commit after an earlier rollback request, and a rollback that does not report itself done, go to
// sqle_panic.
constexpr const char* kModule = "sqluvutl.C";
constexpr const char* kProbe = "SQLUVUTL";
constexpr uint32_t kCallBits = SQLE_UC_FLAG_IN_ROLLBACK | SQLE_UC_FLAG_ERROR;  // 0x40040
constexpr uint32_t kPanicFlags = 0x4000100;

void logRc(sqle_agent_privatecb* agent, int rc) {
    (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("ACB", agent, sizeof *agent, SQLT_LEVEL_SEVERE);
}

// A failure that left the sqlca clean, or a negative result under a
// positive SQLCODE, becomes the sqlca's.
void failureIntoSqlca(sqle_agent_privatecb* agent, int rc, sqlca* ca) {
    // With rc -1042, a clean sqlca or a warning of +100 is replaced. With rc 5 the +100 stays, and
    // a negative SQLCODE is kept whatever rc says, so the first error is the one reported.
    if (rc == 0 || !(ca->sqlcode == 0 || (rc < 0 && ca->sqlcode > 0))) return;
    logRc(agent, rc);
    sqluv_update_sqlca(rc, kProbe, 0, nullptr, ca);
}

uint32_t applicationStatus(const sqle_agent_privatecb* agent) {
    return agent->application ? agent->application->status : 0;
}
void restoreApplicationStatus(sqle_agent_privatecb* agent, uint32_t status) {
    if (agent->application) agent->application->status = status;
}

}  // namespace

// Without a control block the switch counts as 0, and timing that is off leaves the old time in
// place. Timing on without the stamp bit sets the time to 0. A clock failure is reported and keeps
// the earlier time.
extern "C" void sqluStampUnitOfWork(sqle_agent_privatecb* agent) {
    const uint32_t timing = sqlz_krcbp ? sqlz_krcbp->timingSwitch : 0;
    if (!agent->application || !(timing & SQLZ_TIMING_ON)) return;
    if (!(timing & SQLZ_TIMING_STAMP)) {
        agent->application->unitOfWorkTime = 0;
        return;
    }
    SQLO_TIME now{};
    if (int rc = sqlogmt2(&now)) {
        (void)sqluReportErrToDiag("Failed to stamp the unit-of-work time", rc, 0, __LINE__, kModule);
        return;
    }
    agent->application->unitOfWorkTime = now.seconds;
}

extern "C" int sqluv_rollback(sqle_agent_privatecb* agent, uint32_t* out, sqlca* ca, int32_t mark) {
    SQLE_UC_INTERFACE& uc = agent->uc;
    const uint32_t savedUtility = agent->utilityState;
    // A state that is already set is left alone; markedHere remembers that LOAD was put in here,
    // so that the end of the call takes back no one else's state.
    const bool markedHere = mark && savedUtility == SQLE_UTILITY_NONE;
    if (markedHere) agent->utilityState = SQLE_UTILITY_LOAD;
    if (uc.state & SQLE_UC_STATE_RDS_ROLLBACK)
        (void)sqluReportErrToDiag("An earlier RDS rollback was skipped", int32_t(uc.state), 0, __LINE__, kModule);
    const uint32_t status = applicationStatus(agent);
    sqloinca(ca);
    uc.ca = ca;
    (void)sqlu_build_UCintfc(agent, nullptr, nullptr, SQLU_REQ_ROLLBACK, nullptr, nullptr, nullptr, nullptr, nullptr,
                             ca, &uc, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Both bits are raised for the call alone. Their earlier values are kept so that a bit the
    // caller had set is still set afterwards.
    const uint32_t stateBefore = uc.state & SQLE_UC_STATE_RDS_ROLLBACK;
    const uint32_t optionBefore = uc.options & SQLE_UC_FLAG_ERROR;
    uc.state |= SQLE_UC_STATE_RDS_ROLLBACK;
    uc.options |= SQLE_UC_FLAG_ERROR;
    // Cleared first, so that the test after the call reads this rollback's answer and not one left
    // by an earlier call.
    uc.flags &= ~uint32_t(SQLE_UC_FLAG_ROLLBACK_DONE);
    int rc = sqlrr_rollback(agent, &uc.flags);
    uc.state = (uc.state & ~uint32_t(SQLE_UC_STATE_RDS_ROLLBACK)) | stateBefore;
    uc.options = (uc.options & ~uint32_t(SQLE_UC_FLAG_ERROR)) | optionBefore;
    // The done bit decides here, not rc: a nonzero rc with the bit set goes on and reaches the
    // caller through the sqlca.
    if (!(uc.flags & SQLE_UC_FLAG_ROLLBACK_DONE)) {
        // A unit that could not be undone leaves the database inconsistent.
        uc.flags |= kPanicFlags;
        if (agent->database) (void)sqleMarkDBad(agent->database->dm);
        (void)sqluReportErrToDiag("sqluv_rollback", rc, 0, __LINE__, kModule);
        sqle_panic("sqluv_rollback: the unit of work could not be rolled back");
    }
    failureIntoSqlca(agent, rc, ca);
    restoreApplicationStatus(agent, status);
    sqluStampUnitOfWork(agent);
    if (markedHere) agent->utilityState = savedUtility;
    (void)sqluReportErrToDiag("sqluv_rollback", rc, 0, __LINE__, kModule);
    if (ca->sqlcode != 0) (void)sqluLogErrData("sqlca", ca, sizeof *ca, SQLT_LEVEL_ERROR);
    if (rc == 0 && ca->sqlcode == 0 && out) *out |= SQLU_ROLLBACK_DONE;
    return rc;
}

extern "C" int sqluv_commit(sqle_agent_privatecb* agent, uint32_t* out, sqlca* ca, uint32_t option) {
    SQLE_UC_INTERFACE& uc = agent->uc;
    if (uc.state & SQLE_UC_STATE_RDS_ROLLBACK) {
        (void)sqluReportErrToDiag("Trying to commit but RDS tried to rollback earlier!", int32_t(uc.state), 0,
                                  __LINE__, kModule);
        (void)sqluLogErrData("kvtUCintfcp", &uc, sizeof uc, SQLT_LEVEL_SEVERE);
        sqle_panic("sqluv_commit: a commit after the relational layer asked for a rollback");
    }
    // Copied before sqloinca clears it, because a warning the caller came with is put back at the
    // end.
    const sqlca saved = *ca;
    const uint32_t status = applicationStatus(agent);
    sqloinca(ca);
    uc.ca = ca;
    (void)sqlu_build_UCintfc(agent, nullptr, nullptr, SQLU_REQ_COMMIT, &option, nullptr, nullptr, nullptr, nullptr,
                             ca, &uc, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint32_t before = uc.flags & SQLE_UC_FLAG_IN_ROLLBACK;
    uc.flags &= ~uint32_t(SQLE_UC_FLAG_COMMIT_DONE | SQLE_UC_FLAG_ROLLBACK_DONE);
    uc.flags |= kCallBits;
    int rc = sqlrr_commit(agent, &uc.flags);
    if (!before) uc.flags &= ~uint32_t(SQLE_UC_FLAG_IN_ROLLBACK);
    if (rc != 0 && !(uc.flags & SQLE_UC_FLAG_ROLLBACK_DONE)) {
        // The rollback reports into its own sqlca: the commit's failure is
        // what the caller hears, whatever the rollback answers.
        sqlca rollbackCa;
        uint32_t rolled = 0;
        (void)sqluv_rollback(agent, &rolled, &rollbackCa, 1);
        // The rollback pointed the interface at rollbackCa, which ends with this block; left so,
        // the interface would hold a dangling pointer.
        uc.ca = ca;
    }
    failureIntoSqlca(agent, rc, ca);
    restoreApplicationStatus(agent, status);
    sqluStampUnitOfWork(agent);
    if ((uc.flags & SQLE_UC_FLAG_COMMIT_DONE) && ca->sqlcode == 0) {
        rc = 0;
        if (out) *out |= SQLU_COMMIT_DONE;
    }
    if (saved.sqlcode > 0 && ca->sqlcode == 0) *ca = saved;  // the caller's warning stays
    return rc;
}
