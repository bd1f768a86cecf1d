// The report of a load-copy restore step that did not succeed: its result
// mapped to the sqlca (3799 when the caller can correct the problem and
// call again, -3785 when the restore failed), a reason and an information
// text, and a class that says what happens to the threads: 5 a warning
// only, 4 recoverable (the threads end, the next call sets up again),
// anything else the end of the restore.
#include <cstdio>
#include <cstring>

#include "loadcopyrun.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// The report logs its records under this function number; sqludcpy logs under 2470.
constexpr uint32_t kFn = 2471;
constexpr int32_t kWaiting = 3799, kFailed = SQLUD_CPY_RC_FAILED, kReasonAction = 3798, kReasonFile = -3784,
                  kReasonOpen = -3783, kReasonInternal = -2038, kReasonNextMedium = 2058, kReasonNoHeader = -2068;
constexpr int32_t kClassWarning = 5, kClassRecoverable = 4;

// Writes at most 72 bytes, the size of SQLUD_CPY_MAPPED::info, so out must be an info field or at
// least as large.
void decimal(char* out, int32_t v) { std::snprintf(out, 72, "%d", int(v)); }

// At most 70 bytes are copied, so the closing zero at index 70 at the latest still fits the 72
// bytes of info. A zero or negative sqlerrml gives an empty text.
void tokensOf(const sqlca& ca, char* out) {
    const size_t n = ca.sqlerrml > 0 ? std::min<size_t>(size_t(ca.sqlerrml), 70) : 0;
    std::memcpy(out, ca.sqlerrmc, n);
    out[n] = 0;
}

// Results 3, 4 and 5: a class the handlers gave, by the error information.
void classResult(SQLUD_CPY_MAPPED& m, const SQLUD_CPY_RUN* run, int32_t result) {
    // Result 3 cannot be retried and maps to -3785; results 4 and 5 map to 3799.
    m.sqlcode = result == SQLUD_CPY_RC_CLASS3 ? kFailed : kWaiting;
    const int32_t info = run ? run->errorCode : 0;
    // The run is not null inside this branch, since a null run gives info 0. The three codes keep
    // the handler's result as the class and take the child's own tokens as the information.
    if (info >= 96 && info <= 98) {
        m.reason = result == SQLUD_CPY_RC_RECOVERABLE ? kReasonNoHeader : kReasonNextMedium;
        tokensOf(run->childCa, m.info);
        m.errorClass = result;
        return;
    }
    // Code 99 means that the real reason is the sqlcode in the child's sqlca; any other code is
    // the reason itself.
    const int32_t code = info == 99 ? run->childCa.sqlcode : info;
    m.reason = code;
    if (info == 99) tokensOf(run->childCa, m.info);
    else decimal(m.info, result);
    // Apart from result 3, the sign of the code picks the class, not the result. Result 5 with
    // error code -1 becomes class 4 and ends the threads; result 4 with error code 0 gives reason
    // 0, information "4" and class 5, which leaves them running.
    m.errorClass = result == SQLUD_CPY_RC_CLASS3 ? SQLUD_CPY_RC_CLASS3 : code < 0 ? kClassRecoverable : kClassWarning;
}

void putTokens(SQLP_LRSCB* s, const SQLUD_CPY_MAPPED& m, sqlca* ca) {
    const SQLUD_CPY_KEYS keys = sqludCpyKeys(s->lccb);
    sqluMediaHeaderFields f;
    SQLU_MEDIA_HEADER h{};
    // The header is copied out of the control block into an SQLU_MEDIA_HEADER, the form
    // sqluGetMediaHeader takes, to get the node number for the third token.
    std::memcpy(h.bytes, s->lccb + SQLUD_LCCB_HEADER_AT, SQLUD_LCCB_HEADER_SIZE);
    sqluGetMediaHeader(h, f);
    char table[80], node[12], reason[12];
    std::snprintf(table, sizeof table, "%s.%s", keys.schema.c_str(), keys.table.c_str());
    std::snprintf(node, sizeof node, "%d", int(f.node));
    std::snprintf(reason, sizeof reason, "%d", int(m.reason));
    // The order is the message's token order: table, timestamp, node, reason, information. The
    // lengths are taken from this array, so a new token also needs the counts of 5 changed.
    const char* tokens[] = {table, keys.timestamp.c_str(), node, reason, m.info};
    uint16_t lengths[5];
    for (int i = 0; i < 5; ++i) lengths[i] = uint16_t(std::strlen(tokens[i]));
    sqlegsca(m.sqlcode, 5, lengths, tokens, ca);
    // sqlerrp is eight characters without a terminating zero, which this name fills exactly.
    std::memcpy(ca->sqlerrp, "SQLUDCPY", 8);
}

void logReport(SQLP_LRSCB* s, int32_t result, const SQLUD_CPY_MAPPED& m) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %ld, %ld", "Info", long(result), long(m.errorClass));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, text, nullptr, 0, SQLT_LEVEL_INFO);
    const SQLUD_CPY_KEYS keys = sqludCpyKeys(s->lccb);
    (void)sqlt_logerr_data("tablename", keys.table.c_str(), keys.table.size(), SQLT_LEVEL_INFO);
    (void)sqlt_logerr_data("timestamp", keys.timestamp.c_str(), keys.timestamp.size(), SQLT_LEVEL_INFO);
    (void)sqlt_logerr_data("sqlcode", &m.sqlcode, sizeof m.sqlcode, SQLT_LEVEL_INFO);
    (void)sqlt_logerr_data("info", m.info, std::strlen(m.info), SQLT_LEVEL_INFO);
    // Warnings stop here with the short records, since the restore goes on. The classes that end
    // the threads also get the control blocks and the children's save areas, which must be written
    // before the clean-up frees them.
    if (m.errorClass == 0 || m.errorClass == kClassWarning) return;
    const auto* run = static_cast<const SQLUD_CPY_RUN*>(s->copyRun);
    (void)sqlt_logerr_data("InputReturnCode", &result, sizeof result, SQLT_LEVEL_ERROR);
    if (run) (void)sqlt_logerr_data("Error Info", &run->errorCode, sizeof run->errorCode, SQLT_LEVEL_ERROR);
    (void)sqlt_logerr_data("LRSCB", s, sizeof *s, SQLT_LEVEL_ERROR);
    (void)sqlt_logerr_data("LCCB", s->lccb, std::min<uint32_t>(s->lccbLength, SQLUD_LCCB_FIXED), SQLT_LEVEL_ERROR);
    if (run && !run->saves.empty())
        (void)sqlt_logerr_data("ChildSaveAreas", run->saves.data(), run->saves.size() * sizeof run->saves[0],
                               SQLT_LEVEL_ERROR);
}

void logLine(uint32_t probe, const char* text) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, SQLT_LEVEL_INFO);
}

}  // namespace

SQLUD_CPY_MAPPED sqludCpyMapResult(const SQLUD_CPY_RUN* run, uint32_t agentState, int32_t result, int32_t systemError) {
    SQLUD_CPY_MAPPED m;
    // These defaults stand for a case that sets no class of its own: -3785 is neither 4 nor 5, so
    // the report ends the restore.
    m.sqlcode = kFailed;
    m.errorClass = kFailed;
    switch (result) {
    case SQLUD_CPY_RC_BM_WARNING:
        m.reason = run ? run->childCa.sqlcode : 0;
        if (run) tokensOf(run->childCa, m.info);
        break;
    case SQLUD_CPY_RC_CLASS3: case SQLUD_CPY_RC_RECOVERABLE: case SQLUD_CPY_RC_WARNING:
        classResult(m, run, result);
        break;
    case SQLUD_CPY_RC_QUEUE: case -23: case -15: case SQLUD_CPY_RC_READ: case -13: {
        static constexpr struct { int32_t result; const char* info; } kInfo[] = {
            {SQLUD_CPY_RC_QUEUE, "4"}, {-23, "5"}, {-15, "1"}, {SQLUD_CPY_RC_READ, "2"}, {-13, "3"}};
        // The five results share one reason and differ in the information digit: -23, for example,
        // gives reason -2044 and "5". A result added to the case labels needs a row in the table
        // too, or its information stays empty.
        m.reason = SQLUD_CPY_RC_QUEUE;
        for (const auto& k : kInfo)
            if (k.result == result) std::snprintf(m.info, sizeof m.info, "%s", k.info);
        break;
    }
    case SQLUD_CPY_RC_SPAWN:
        m.reason = SQLUD_CPY_RC_SPAWN;
        decimal(m.info, run ? run->spawnCode : 0);
        break;
    case SQLUD_CPY_RC_CHILD_ERROR: case SQLUD_CPY_RC_BM_ERROR:
        m.reason = run ? run->childCa.sqlcode : 0;
        if (run) tokensOf(run->childCa, m.info);
        break;
    case SQLUD_CPY_RC_BAD_ACTION:
        // The braces follow the member order sqlcode, reason, errorClass, info, and clear the
        // text. Class 5 keeps the threads and the agent state, so a refused action does not cost
        // the caller the restore under way.
        m = {kWaiting, kReasonAction, kClassWarning, {}};
        std::snprintf(m.info, sizeof m.info, "action");
        break;
    case SQLUD_CPY_KEY_OUT_OF_ORDER: case SQLUD_CPY_BAD_VALUE: case SQLUD_CPY_UNEXPECTED_END:
    case SQLUD_CPY_READ_FAILED:
        // Trouble with the location file can be corrected by the caller, so it is class 4: the
        // threads end and the next call sets up again. The digit tells the four cases apart.
        m = {kWaiting, kReasonFile, kClassRecoverable, {}};
        decimal(m.info, result == SQLUD_CPY_KEY_OUT_OF_ORDER ? 1 : result == SQLUD_CPY_BAD_VALUE ? 2
                        : result == SQLUD_CPY_UNEXPECTED_END ? 3 : 4);
        break;
    case SQLUD_CPY_OPEN_FAILED:
        m = {kWaiting, kReasonOpen, kClassRecoverable, {}};
        decimal(m.info, systemError);
        break;
    case SQLUD_CPY_RC_TERMINATED:
        // The class stays -3785, so a termination takes the same path through the report as a
        // failure.
        m.reason = 0;
        std::snprintf(m.info, sizeof m.info, "terminated by caller");
        break;
    default:
        // A failure with an error code of its own (a device done while
        // nothing is left to read: 2065) keeps that code as the reason.
        m.reason = result == kFailed && run && run->errorCode ? run->errorCode : kReasonInternal;
        // The result itself is the information: -24 gives reason -2038 and "-24", while -3785 with
        // error code 2065 gives reason 2065 and "-3785".
        decimal(m.info, result);
    }
    // In these states the threads are gone and nothing can be resumed, so even a refused action
    // (3799, class 5) turns into -3785. Reason and information keep what the switch chose.
    if (agentState == SQLUD_CPY_CLEANED_UP || agentState == SQLUD_CPY_EDUS_ENDED) {
        m.sqlcode = kFailed;
        m.errorClass = kFailed;
    }
    return m;
}

int32_t sqludCpyReport(SQLP_LRSCB* s, sqle_agent_privatecb* agent, int32_t result, sqlca* ca) {
    auto* run = static_cast<SQLUD_CPY_RUN*>(s->copyRun);
    const int32_t systemError = run ? run->choice.lookup.systemError : 0;
    // The mapping must come before the threads are ended: that sets state 7, which would turn a
    // recoverable 3799 into -3785.
    const SQLUD_CPY_MAPPED m = sqludCpyMapResult(run, s->agentState, result, systemError);
    sqlca local{};
    // A caller without an sqlca gets the local one, so putTokens has a target to fill.
    putTokens(s, m, ca ? ca : &local);
    logReport(s, result, m);
    // Threads, queues and agent state stay as they are, and the next call picks up at the same
    // state.
    if (m.errorClass == kClassWarning) return m.sqlcode;
    if (m.errorClass == kClassRecoverable) {
        logLine(20, "Terminating EDUs - recoverable errors encountered during restore of load copy");
        logLine(21, "Correct error and CONTINUE, or TERMINATE ");
        // The state goes back to set-up only when the threads really ended. If ending them fails,
        // control falls through to the clean-up and the answer is -3785 instead of 3799.
        if (sqludCpyEndEDUs(s, agent, false) == 0) {
            s->agentState = SQLUD_CPY_SET_UP;
            return m.sqlcode;
        }
    } else {
        logLine(22, s->recoveryStatus == SQLUD_CPY_STATUS_TERMINATED
                        ? "Terminating EDUs - load copy restore terminated by caller"
                        : "Terminating EDUs - unrecoverable error encountered.");
        logLine(23, "Load copy restore failed.");
        (void)sqludCpyEndEDUs(s, agent, false);
    }
    sqludCpyCleanUp(s);
    // putTokens may have put 3799 here for a recoverable error whose threads could not be ended;
    // the sqlca must agree with the value returned.
    if (ca) ca->sqlcode = kFailed;
    return kFailed;
}
