// sqludcpy: the restore of a load copy during rollforward, one call of
// its conversation with the rollforward. The caller action is checked
// against the agent state, then the state machine runs (set-up, the first
// reader, the other threads, the restore, the end) until a step fails or
// the copy is restored; a failure goes through the report, which decides
// whether the caller may correct the problem and call again (3799).
#include <cstdio>
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "kvtfault.h"
#include "loadcopyrun.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr uint32_t kFn = 2470;

void logLine(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

SQLUD_CPY_CHILD* lastReader(SQLUD_CPY_RUN* run) {
    // Readers start at entry 4 of the children. lastChild is 0 until a message has come in, which
    // gives null here, as does a null run or a last sender that is not a reader.
    if (!run || run->lastChild < 4 || run->lastChild >= run->children.size()) return nullptr;
    SQLUD_CPY_CHILD& c = run->children[run->lastChild];
    return c.kind == SQLUD_CHILD_READER ? &c : nullptr;
}

bool anyReaderActive(const SQLUD_CPY_RUN* run) {
    for (size_t i = 4; i < run->children.size(); ++i)
        if (run->children[i].state == SQLUD_CHILD_ACTIVE) return true;
    return false;
}

bool localMedia(char type) { return type == 'L' || type == 'S'; }

// Caller action 13: the device of the reader that warned is done.
int32_t deviceDone(SQLP_LRSCB* s, SQLUD_CPY_RUN* run) {
    SQLUD_CPY_CHILD* reader = lastReader(run);
    // The action answers a warning, so it is refused unless the last sender is a reader whose last
    // message was one.
    if (!reader || reader->lastKind != sqluKind::SQLU_WARNING_MSG) return SQLUD_CPY_RC_BAD_ACTION;
    // Marked before anyReaderActive runs below, so that this reader no longer counts as active.
    reader->state = SQLUD_CHILD_DEVICE_DONE;
    const bool more = s->agentState == SQLUD_CPY_FIRST_READER && s->readersStarted < s->sessions;
    // Something must still be able to deliver the remaining sequences: all are seen, a session has
    // yet to start, or another reader is active. If none holds, the restore fails, and the error
    // code becomes the reason in the report.
    if (!(run->allSeen || more || anyReaderActive(run))) {
        run->errorCode = SQLUD_WARNING_DEVICE;
        return SQLUD_CPY_RC_FAILED;
    }
    if (int32_t rc = sqludCpySendControl(s, run->lastChild, sqluKind::SQLU_END_MEDIA_DEV_MSG, 15)) return rc;
    if (s->agentState == SQLUD_CPY_FIRST_READER && more) {
        // Counted first, because the entry is worked out from the new count: with one reader
        // started it becomes 2, and 3 + 2 addresses entry 5, the second reader.
        ++s->readersStarted;
        // For types L and S the next reader takes the next media entry; for other types it is
        // started on the current one.
        if (localMedia(run->choice.media.type)) ++run->currentEntry;
        return sqludCpyStartReader(s, 3 + s->readersStarted, sqluKind::SQLU_INITIATE_MSG);
    }
    return 0;
}

int32_t callerAction(SQLP_LRSCB* s, uint16_t action) {
    SQLUD_CPY_RUN* run = static_cast<SQLUD_CPY_RUN*>(s->copyRun);
    const uint32_t state = s->agentState;
    switch (action) {
    case SQLUD_CPY_ACTION_START:
        // A start in any other state gives -9, which the mapping handles by its default case:
        // unlike the refusals with -12, it ends the restore.
        return state == SQLUD_CPY_START ? 0 : SQLUD_CPY_RC_BAD_ACTION_STATE;
    case SQLUD_CPY_ACTION_CONTINUE: {
        if (state != SQLUD_CPY_SET_UP && state != SQLUD_CPY_FIRST_READER && state != SQLUD_CPY_RESTORING)
            return SQLUD_CPY_RC_BAD_ACTION;
        // In the set-up state the report has already ended the threads of the earlier attempt, so
        // there is no reader to send a message to.
        SQLUD_CPY_CHILD* reader = state == SQLUD_CPY_SET_UP ? nullptr : lastReader(run);
        // A reader that warned is told to continue and counts as active again. If the last message
        // was no warning, nothing is sent and the state machine simply resumes.
        if (reader && reader->lastKind == sqluKind::SQLU_WARNING_MSG) {
            reader->state = SQLUD_CHILD_ACTIVE;
            return sqludCpySendControl(s, run->lastChild, sqluKind::SQLU_CONTINUE_MSG, 7);
        }
        return 0;
    }
    case SQLUD_CPY_ACTION_DEVICE_DONE:
        if (state != SQLUD_CPY_FIRST_READER && state != SQLUD_CPY_RESTORING) return SQLUD_CPY_RC_BAD_ACTION;
        return deviceDone(s, run);
    case SQLUD_CPY_ACTION_TERMINATE:
        // Accepted in every state. The status is set first because the report picks its log text
        // by it, and sqludcpy then leaves it in place instead of marking the restore failed.
        s->recoveryStatus = SQLUD_CPY_STATUS_TERMINATED;
        return SQLUD_CPY_RC_TERMINATED;
    default:
        return SQLUD_CPY_RC_BAD_ACTION;
    }
}

void startLine(const uint8_t* lccb) {
    const SQLUD_CPY_KEYS keys = sqludCpyKeys(lccb);
    char text[160];
    std::snprintf(text, sizeof text, "%s%s.%s.%s", "Starting to restore a load copy.\n", keys.schema.c_str(),
                  keys.table.c_str(), keys.timestamp.c_str());
    logLine(10, text, SQLT_LEVEL_INFO);
}

// One pass of the state machine: the step of the current state.
int32_t step(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery, sqlca* ca, bool* done) {
    // The steps up to RESTORING move the state on after they have succeeded. After a warning in
    // state 2, say, the state is still 2, and a CONTINUE enters sqludCpyAwaitBufferSize again.
    switch (s->agentState) {
    case SQLUD_CPY_START:
        startLine(s->lccb);
        if (int32_t rc = sqludCpyBuildAgent(s, agent)) return rc;
        s->agentState = SQLUD_CPY_SET_UP;
        return 0;
    case SQLUD_CPY_SET_UP:
        // Runs again after a recoverable error, since the report puts the state back to this one.
        if (int32_t rc = sqludCpySetUp(s, agent)) return rc;
        KVT_KILLPOINT("loadcopy.started");
        s->agentState = SQLUD_CPY_FIRST_READER;
        return 0;
    case SQLUD_CPY_FIRST_READER:
        logLine(20, "Load Copy restore: first media reader started.", SQLT_LEVEL_INFO);
        if (int32_t rc = sqludCpyAwaitBufferSize(s, agent, recovery)) return rc;
        s->agentState = SQLUD_CPY_EDUS_STARTED;
        return 0;
    case SQLUD_CPY_EDUS_STARTED:
        if (int32_t rc = sqludCpyStartOthers(s)) return rc;
        s->agentState = SQLUD_CPY_RESTORING;
        return 0;
    case SQLUD_CPY_RESTORING:
        logLine(30, "Restoring load copy.", SQLT_LEVEL_INFO);
        if (int32_t rc = sqludCpyRestore(s, agent, recovery)) return rc;
        KVT_KILLPOINT("loadcopy.restored");
        s->agentState = SQLUD_CPY_RESTORED;
        return 0;
    case SQLUD_CPY_RESTORED: {
        logLine(40, "Load copy restored", SQLT_LEVEL_INFO);
        // The result is held back so that the clean-up runs in either case. A failure here still
        // counts as a failed restore, and RESTORED is set below only once the threads have ended.
        const int32_t ended = sqludCpyEndEDUs(s, agent, true);
        sqludCpyCleanUp(s);
        if (ended) return ended;
        s->recoveryStatus = SQLUD_CPY_STATUS_RESTORED;
        if (ca) ca->sqlcode = 0;
        *done = true;
        return 0;
    }
    default:
        *done = true;
        return 0;
    }
}

void diagnose(SQLP_LRSCB* s, uint16_t action, int32_t result, const char* what) {
    SQLUD_CPY_RUN* run = static_cast<SQLUD_CPY_RUN*>(s->copyRun);
    // One record per run for negative results: the first describes the cause, and later ones are
    // dropped. Positive results, such as warnings, are logged each time, and so is everything
    // while there is no run.
    if (run && run->diagnosed && result < 0) return;
    if (run && result < 0) run->diagnosed = 1;
    char text[160];
    std::snprintf(text, sizeof text, "%s: caller action %u, agent state %u, recovery status %u, result %d, error info %d",
                  what, unsigned(action), unsigned(s->agentState), unsigned(s->recoveryStatus), int(result),
                  run ? int(run->errorCode) : 0);
    logLine(50, text, SQLT_LEVEL_ERROR);
}

}  // namespace

// A conversation opens with action 31. After 3799 the caller corrects the problem and calls again
// with 11 or 13, or gives up with 12; 0 and -3785 end it.
extern "C" KVT_EXPORT int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo,
                                   sqlca* ca) {
    auto* s = static_cast<SQLP_LRSCB*>(lrscb);
    auto* recovery = static_cast<SQLD_RECOV_INFO*>(recoveryInfo);
    // Without a control block there is nothing to take the keys from, so this returns before the
    // report could read them.
    if (!s || !s->lccb) {
        if (ca) ca->sqlcode = SQLUD_CPY_RC_FAILED;
        return SQLUD_CPY_RC_FAILED;
    }
    if (ca) sqloinca(ca);
    // A block read back from the log is checked before any of it is used.
    if (sqludCheckLccb(s->lccb, s->lccbLength) != 0) {
        logLine(5, "Load copy restore: the load copy control block is damaged", SQLT_LEVEL_SEVERE);
        if (ca) {
            // The sqlca is filled here and not by sqludCpyReport, which would read table,
            // timestamp and node from the damaged block. Those three tokens stay empty; the
            // lengths 5 and 4 belong to "-2038" and "LCCB".
            const char* tokens[] = {"", "", "", "-2038", "LCCB"};
            const uint16_t lengths[] = {0, 0, 0, 5, 4};
            sqlegsca(SQLUD_CPY_RC_FAILED, 5, lengths, tokens, ca);
            std::memcpy(ca->sqlerrp, "SQLUDCPY", 8);
        }
        if (s->recoveryStatus != SQLUD_CPY_STATUS_TERMINATED) s->recoveryStatus = SQLUD_CPY_STATUS_FAILED;
        return SQLUD_CPY_RC_FAILED;
    }
    int32_t rc = callerAction(s, action);
    if (rc < 0) diagnose(s, action, rc, "Load copy restore: caller action refused");
    bool done = false;
    // One call runs through as many states as it can. A result of either sign stops it, so
    // warnings reach the caller as well as errors.
    while (rc == 0 && !done) {
        rc = step(s, agent, recovery, ca, &done);
        if (rc != 0) {
            sqluReportErrToDiag("state error", int32_t(action), intptr_t(s->agentState), __LINE__, "sqludcpy");
            diagnose(s, action, rc, "Load copy restore: state error");
        }
    }
    // Runs after the threads have ended and the run is cleaned up. A failure goes through the
    // report below like that of any step.
    if (rc == 0 && done && s->recoveryStatus == SQLUD_CPY_STATUS_RESTORED) rc = sqludCpyFlushObjects(s, agent);
    if (rc != 0) rc = sqludCpyReport(s, agent, rc, ca);
    // 3799 leaves the status alone, because the restore may still succeed on a later call. A
    // termination by the caller keeps its own status.
    if (rc == SQLUD_CPY_RC_FAILED && s->recoveryStatus != SQLUD_CPY_STATUS_TERMINATED)
        s->recoveryStatus = SQLUD_CPY_STATUS_FAILED;
    logLine(60, rc < 0 ? "Load copy restore terminated." : "Load copy restore completed successfully.", SQLT_LEVEL_INFO);
    return rc;
}
