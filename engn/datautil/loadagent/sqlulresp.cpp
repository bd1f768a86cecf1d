// The agent's answers to the pipeline EDUs: formatters, RIDder, buffer
// manipulators, media writers and scanners. Each stage reports its end;
// the agent tells the next stage that its input has ended, until the last
// stage has ended and the loop is left.
#include <cstdio>
#include <cstring>

#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulresp.C";
constexpr uint32_t kBufferOption = 7;
constexpr int32_t kStatusEarlyError = 6;
constexpr size_t kEndSqlcaAt = 20;  // a formatter's sqlca in an end of load with status 6

// Refers to c->pReqState->action, so pReqState must be set. sqlulPollMsg watches this same field,
// so assigning SQLU_AGENT_STATE_LEAVE here ends the loop once the current message has been
// handled.
int32_t& agentState(sqlucacb* c) { return c->pReqState->action; }

// States in which formatters, buffer manipulators and media writers get their normal message
// handling. The terminating and formatted states are tested apart from this, and the RIDder has
// its own narrower test of 0, 3 and 5.
bool running(int32_t s) { return s == 0 || s == 3 || s == 4 || s == 5 || s == 13; }

// Ends the load over a message that does not fit the sender's stage. The return value lets a
// caller leave with one return statement; the state set here is what stops the loop.
int32_t unexpected(sqlucacb* c, int32_t kind, const char* probe) {
    sqluReportErrToDiag("Unexpected msg.", kind, 0, __LINE__, kModule);
    const char* t[1] = {SQLU_QTOKEN_UNEXPECTED};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, c->pSqlca, 1);
    (void)sqluLogErrData("rc", &kind, sizeof kind, SQLT_LEVEL_ERROR);
    sqlulDumpLoadBlocks(c, sizeof *c);
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}

// Leaves the loop with a diagnostic entry alone. Unlike unexpected(), it puts no message into
// c->pSqlca, so an SQL code is there just when an earlier step has set one.
int32_t failed(sqlucacb* c, const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}

// An error or warning record must be long enough for the sqlca it carries.
bool holdsSqlca(const SQLU_MSG_AREA* a, size_t at) { return size_t(a->capacity) + 4 >= at + sizeof(struct sqlca); }

// Keeps the first error: the sender's sqlca is taken over while the load's own sqlcode is still 0
// and the record is long enough. The capacity word does not count its own 4 bytes, so a sqlca at
// offset 20 needs a capacity of at least 16 plus sizeof(struct sqlca). A sender's sqlcode of 0
// copies nothing.
void copySenderSqlca(sqlucacb* c, const SQLU_MSG_AREA* a, int32_t kind) {
    const size_t at = kind == sqluKind::SQLU_ERROR_MSG ? offsetof(SQLU_ERROR_MSG, ca) : offsetof(SQLU_WARNING_MSG, ca);
    if (c->pSqlca->sqlcode != 0 || !holdsSqlca(a, at)) return;
    const auto* m = reinterpret_cast<const struct sqlca*>(a->bytes + at);
    if (m->sqlcode != 0) std::memcpy(c->pSqlca, m, sizeof *m);
}

// Settles the sqlca when a stage ends. A negative code stays, counted row warnings become
// SQLU_WARN_WARNINGS, and with no warnings other positive codes are cleared.
void warningOrClear(sqlucacb* c, const char* probe) {
    struct sqlca* ca = c->pSqlca;
    if (ca->sqlcode < 0) return;
    if (sqlulAnyWarnings(c)) {
        ca->sqlcode = SQLU_WARN_WARNINGS;
        // Copies exactly 8 bytes without a terminator, so probe must hold at least 8 characters;
        // "sqlulFRM" and "sqlulRid" are just that long.
        std::memcpy(ca->sqlerrp, probe, 8);
    } else if (ca->sqlcode != SQLU_WARN_WARNINGS) {
        ca->sqlcode = 0;
    }
}

// Runs when formatting is complete. The outcome is kept in endWarning as well as in the sqlca,
// because endResult needs it many messages later, when the last buffer manipulator or media writer
// has ended.
void endCheck(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    acb->endWarning = 0;
    if (sqlulEndCheck(c)) {
        // An error code already present outranks the end warning; the flag below is set all the
        // same.
        if (c->pSqlca->sqlcode >= 0) c->pSqlca->sqlcode = SQLU_WARN_END;
        acb->endWarning = 1;
    }
}

// The regular way out of the loop, used when formatting has finished and no buffer manipulator,
// media writer or media reader is left. The warning found by endCheck decides between
// SQLU_LOADRC_DONE_WARN and 0.
int32_t endResult(sqlucacb* c) {
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    if (c->pLoadACB->endWarning) {
        c->pSqlca->sqlcode = SQLU_WARN_END;
        return SQLU_LOADRC_DONE_WARN;
    }
    return 0;
}

// Tells the buffer manipulators to abort. activeBMs stays as it is, since each one is counted down
// when its own end arrives.
void terminateBMs(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    for (int32_t i = 0; i < t->numBMs && t->pBMEDU; ++i) {
        (void)sqlulSndTermMsg(t->pBMEDU[i].queue, c, SQLU_TERM_REASON_ABORT);
        // Marked after the send. From here sqlulQueueUsable answers 0 for this queue, so guarded
        // sends and the liveness scan pass over it.
        if (t->pBMEDU[i].queue) t->pBMEDU[i].queue->state = SQLU_QSTATE_ENDED;
    }
}

int32_t statusOf(const SQLU_MSG_AREA* a) { return a->end.code; }

}  // namespace

// ------------------------------------------------------------ shared steps

extern "C" void sqlulEDUEnded(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* e) {
    // Retires an entry. Its queue is no longer usable and its id no longer matches in
    // sqlulFindEDU, and callers that test eduId != 0 before counting therefore count an end once.
    if (e == nullptr) return;
    char line[48];
    std::snprintf(line, sizeof line, "set pi=0 for %u", e->eduId);
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, line, nullptr, 0, SQLT_LEVEL_INFO);
    if (e->queue) e->queue->state = SQLU_QSTATE_ENDED;
    // The id must be saved before it is cleared: sqlulReadQ compares later messages with endedId
    // and passes over those of an ended EDU. With eduId 412 the entry ends with endedId 412 and
    // eduId 0; a second call finds eduId 0 and leaves 412 in place.
    if (e->eduId) e->endedId = e->eduId;
    e->eduId = 0;
    e->status = SQLU_EDU_STATUS_STARTING;
    (void)c;
}

// Read as the formatters count it: one that ends is asked while the others
// may still add theirs.
extern "C" int sqlulAnyWarnings(sqlucacb* c) {
    // The answer depends just on zero or not zero, and no other data is read on the strength of
    // it, so the load asks for no ordering.
    return __atomic_load_n(&c->pLoadACB->rowWarnings, __ATOMIC_RELAXED) != 0 ? 1 : 0;
}

extern "C" int sqlulEndCheck(sqlucacb* c) { return c->pLoadACB->ridFileCount > 0 ? 1 : 0; }

// Runs when the last formatter and the RIDder are both gone. The steps are chained through rc: the
// first failure skips the rest and ends the loop, and full success moves the agent to the
// formatted state.
extern "C" int32_t sqlulFormattingDone(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    SQLU_LOAD_EDU_ENTRY* self = t->pAgentEDU;
    int rc = 0;
    // A media reader that has already ended has an unusable queue and gets no message. Otherwise
    // the end goes both to mrQ and to the reader's own queue.
    if (t->numMR && t->pMREDU && sqlulQueueUsable(t->pMREDU->queue)) {
        rc = sqlulSndEndMsg(t->mrQ, self, c, sqluKind::SQLU_END_OF_LOAD_MSG, SQLU_MSG_PRIORITY_CONTROL);
        if (rc == 0)
            rc = sqlulSndEndMsg(t->pMREDU->queue, self, c, sqluKind::SQLU_END_OF_LOAD_MSG, SQLU_MSG_PRIORITY_CONTROL);
    }
    // A buffer manipulator whose queue is no longer usable is passed over and does not count as a
    // failure.
    for (int32_t i = 0; rc == 0 && i < t->numBMs && t->pBMEDU; ++i)
        if (sqlulQueueUsable(t->pBMEDU[i].queue))
            rc = sqlulSndEndMsg(t->pBMEDU[i].queue, self, c, sqluKind::SQLU_END_OF_LOAD_MSG, SQLU_MSG_PRIORITY_CONTROL);
    // The copy's tail follows the last page the buffer manipulators pass
    // on to the copy: it goes when the last of them has ended.
    if (rc == 0 && t->numMediaWriters && t->activeBMs == 0) rc = sqlulPutTail(c);
    if (rc == 0 && t->numFormatters >= 2 && t->pRidderEDU)
        rc = sqlulSndEndMsg(t->pRidderEDU->queue, self, c, sqluKind::SQLU_END_OF_LOAD_MSG, SQLU_MSG_PRIORITY_CONTROL);
    if (rc == 0 && c->statsHandle) {
        rc = sqlustat(c, 'C', c->pSqlca);
        if (rc != 0) sqluReportErrToDiag("statistics at the end of formatting", rc, 0, __LINE__, kModule);
    }
    if (rc != 0) return failed(c, "end of formatting failed", rc);
    // Set after the sends have succeeded. From this state on sqlulBMResponse takes a buffer
    // manipulator's end as normal, whereas in a running state it treats one as an early stop.
    // Messages are handled one at a time, so no answer can be processed before this line.
    agentState(c) = SQLU_AGENT_STATE_FORMATTED;
    return 0;
}

// Called from sqlulFormattingDone when no buffer manipulator is active, otherwise from
// sqlulBMResponse when the last one ends. A failure is logged and returned, but the state is
// untouched, so the caller must leave the loop through failed().
extern "C" int32_t sqlulPutTail(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    const int rc = sqlulSndEndMsg(t->copyQ, t->pAgentEDU, c, sqluKind::SQLU_END_LOAD_W_READ_MSG, kBufferOption);
    if (rc != 0) sqluReportErrToDiag("put tail failed", rc, 0, __LINE__, kModule);
    return rc;
}

// Records one check-in and acts on the three-way answer of sqlulMChkIn: negative is a failure, 0
// means that more are awaited, and a positive value means that all are in, upon which the media
// reader is told to end. Sequence numbers come with mode 1, the tail with medium 0 and mode 2.
extern "C" int32_t sqlulMediaCheckIn(sqlucacb* c, int32_t medium, int32_t mode) {
    const int all = sqlulMChkIn(mode, medium, c);
    if (all < 0) return failed(c, "media check-in failed", all);
    if (all == 0) return 0;
    squeduinfo* t = c->queueTable;
    c->pLoadACB->allMediaCheckedIn = 1;
    if (t->pMREDU) {
        const int rc = sqlulSndEndMsg(t->pMREDU->queue, t->pAgentEDU, c, sqluKind::SQLU_END_OF_LOAD_MSG,
                                      SQLU_MSG_PRIORITY_CONTROL);
        if (rc != 0) return failed(c, "end of load to the media reader failed", rc);
    }
    return 0;
}

// -------------------------------------------------------------- formatters

namespace {

// Counts formatter ends while the load is being terminated. With two formatters and one RIDder,
// the first end takes the count from 2 to 1 and returns 0; the second reaches 0, aborts the buffer
// manipulators and returns failure, but the loop goes on until the RIDder's end.
int32_t formatterEndsTerminating(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s) {
    squeduinfo* t = c->queueTable;
    int32_t result = 0;
    if (--t->activeFormatters == 0) {
        terminateBMs(c);
        result = SQLU_LOADRC_FAILED;
        // With a RIDder still there, sqlulRidderResponse leaves the loop instead, once it finds
        // both counts at 0.
        if (t->numRidder == 0) agentState(c) = SQLU_AGENT_STATE_LEAVE;
    }
    sqlulEDUEnded(c, s);
    return result;
}

int32_t formatterEnds(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, const SQLU_MSG_AREA* a) {
    squeduinfo* t = c->queueTable;
    struct sqlca* ca = c->pSqlca;
    // Must be read before sqlulFormattingDone, which overwrites the state with the formatted one;
    // the test at the end needs the old value.
    const int32_t stateAtEntry = agentState(c);
    sqlulEDUEnded(c, s);
    --t->activeFormatters;
    // A negative code from an earlier failure is kept. Otherwise counted row warnings come first,
    // and the sqlca inside the end record is used when there are none and the status is 6.
    if (ca->sqlcode >= 0) {
        if (sqlulAnyWarnings(c)) {
            warningOrClear(c, "sqlulFRM");
        } else if (statusOf(a) == kStatusEarlyError && holdsSqlca(a, kEndSqlcaAt)) {
            std::memcpy(ca, a->bytes + kEndSqlcaAt, sizeof *ca);
        } else {
            warningOrClear(c, "sqlulFRM");
        }
    }
    // Other formatters or the RIDder are still working. Whichever of them ends last runs the end
    // check and closes formatting, so this must not happen here yet.
    if (t->activeFormatters != 0 || t->numRidder != 0) return 0;
    endCheck(c);
    const int32_t result = sqlulFormattingDone(c);
    // Overrides the formatted state just set, so the loop ends without waiting for the ends of the
    // buffer manipulators and media writers.
    if (stateAtEntry == SQLU_ACTION_TERMINATE) agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return result;
}

// Serves a formatter's identity request; its argument is the word that an end record uses for its
// status. On failure the return code is turned into the load's sqlca before the loop is left.
int32_t identityRefill(sqlucacb* c, const SQLU_MSG_AREA* a) {
    const int rc = sqluIdentityServe(c->pLoadACB->identityMgr, c->pAgentCB, a->end.code, c->pSqlca);
    if (rc == 0) return 0;
    (void)sqlulErrToSqlca(c, c->pSqlca, "SQLUVLD", rc);
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}

}  // namespace

namespace {

// A table scan that the placing thread asks for: payload word 1 the last
// page to read, word 2 the table-scanner-only flag (word 0 is not used).
int32_t startTableScan(sqlucacb* c, const SQLU_MSG_AREA* a) {
    int32_t limit = 0, only = 0;
    // The payload starts at byte 16 of the area, which puts word 1 at byte 20 and word 2 at byte
    // 24.
    std::memcpy(&limit, a->bytes + 20, 4);
    std::memcpy(&only, a->bytes + 24, 4);
    if (sqlulTSC(c, limit, only) != 0) return failed(c, "table scan start failed", 0);
    return 0;
}

}  // namespace

// The return value becomes the loop's result but does not stop the loop: that takes the leave
// state. A later message's result replaces this one, so a routine that returns failure while EDUs
// are still ending relies on the last of those ends to report failure again.
extern "C" int32_t sqlulFRMResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    const int32_t state = agentState(c);
    const int32_t k = *kind;
    if (state == SQLU_AGENT_STATE_TERMINATING) {
        switch (k) {
            case sqluKind::SQLU_ERROR_MSG:
            case sqluKind::SQLU_WARNING_MSG:
                // Comes before the error handler because the copy is made just while the load's
                // sqlcode is 0; a code set by the handler first would shut out the sender's own.
                copySenderSqlca(c, a, k);
                sqlulPrcErrMsg(c, s, a, k, 1);
                return SQLU_LOADRC_FAILED;
            case sqluKind::SQLU_END_OF_LOAD_MSG:
                return formatterEndsTerminating(c, s);
            case sqluKind::SQLU_IDENTITY_REFILL_MSG:
                // No new values are served during termination. The interrupt code is posted
                // instead, so that a formatter waiting on the identity manager can go on to its
                // end; without a manager there is nothing to post.
                if (c->pLoadACB->identityMgr &&
                    sqluIdentityPost(c->pLoadACB->identityMgr, SQLU_SYNC_INTERRUPT_CODE) != 0)
                    return failed(c, "Unable to interrupt identity manager's sync objects.", 0);
                return 0;
            default:
                return 0;
        }
    }
    // In the remaining states, such as the formatted one, a formatter's message is dropped without
    // an error.
    if (!running(state)) return 0;
    switch (k) {
        case sqluKind::SQLU_END_OF_LOAD_MSG:
            return formatterEnds(c, s, a);
        case sqluKind::SQLU_END_MEDIA_DEV_MSG:
            return sqlulReadNextDevice(c, c->queueTable->pMREDU, SQLU_SQLCODE_NEXT_DEVICE);
        case sqluKind::SQLU_SEQUENCE_NO_MSG:
            return sqlulMediaCheckIn(c, reinterpret_cast<const SQLU_DEVICE_MSG*>(a)->sequence, 1);
        case sqluKind::SQLU_ERROR_MSG:
        case sqluKind::SQLU_WARNING_MSG:
            copySenderSqlca(c, a, k);
            sqlulPrcErrMsg(c, s, a, k, 1);
            return SQLU_LOADRC_FAILED;
        case sqluKind::SQLU_TAIL_MSG: {
            int32_t media = 0;
            // Byte 36 is payload word 5, counting from 0 at byte 16. The range is checked before
            // the value is stored, so tailInfo takes nothing outside 0 to SQLU_STATUS_SIZE - 1
            // from here.
            std::memcpy(&media, a->bytes + 36, sizeof media);
            if (media < 0 || media > SQLU_STATUS_SIZE - 1) return unexpected(c, k, "sqlulFRMResponse");
            c->pLoadACB->tailInfo = media;
            return sqlulMediaCheckIn(c, 0, 2);
        }
        case sqluKind::SQLU_START_TABLE_SCAN_MSG:
            return startTableScan(c, a);
        case sqluKind::SQLU_IDENTITY_REFILL_MSG:
            return identityRefill(c, a);
        case sqluKind::SQLU_LOCATOR_LIST_MSG: {
            // Word 0 is the formatter's slot number; words 1 and 2 go to sqlulxldLobFree in
            // swapped order.
            int32_t w[3];
            std::memcpy(w, a->bytes + 16, sizeof w);
            // Freeing and resetting come before the post below. Posting first would let the
            // formatter continue while its old locators are still being dealt with.
            if (sqlulxldLobFree(c, w[2], w[1]) != 0) return failed(c, "LOB locators not freed", 0);
            if (sqlulxldLobReset(c) != 0) return failed(c, "LOB locators not reset", 0);
            SQLO_WAITPOST_AREA* slots = c->pLoadACB->frmWaitPost;
            // The bound is numFormatters, not activeFormatters, because slot numbers do not move
            // when other formatters end. With 4 formatters, slots 0 to 3 are accepted and 4 is
            // refused.
            if (slots == nullptr || w[0] < 0 || w[0] >= c->queueTable->numFormatters)
                return unexpected(c, k, "sqlulFRMResponse");
            if (sqloPostIPCWaitPost(&slots[w[0]], 0) != 0) return failed(c, "formatter slot not posted", 0);
            return 0;
        }
        default:
            return unexpected(c, k, "sqlulFRMResponse");
    }
}

// ------------------------------------------------------------------ RIDder

extern "C" int32_t sqlulRidderResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    squeduinfo* t = c->queueTable;
    const int32_t state = agentState(c);
    const int32_t k = *kind;
    char line[40];
    std::snprintf(line, sizeof line, "RidderResponse %d", int(k));
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, line, nullptr, 0, SQLT_LEVEL_INFO);
    const bool terminating = state == SQLU_AGENT_STATE_TERMINATING;
    // States 4 and 13 count as running for the other stages but not here: a RIDder message in them
    // is dropped, and even an end is not counted.
    if (!terminating && state != 0 && state != 3 && state != 5) return 0;
    if (k == sqluKind::SQLU_ERROR_MSG || k == sqluKind::SQLU_WARNING_MSG) {
        copySenderSqlca(c, a, k);
        sqlulPrcErrMsg(c, s, a, k, 0);
        return SQLU_LOADRC_FAILED;
    }
    // The RIDder re-reads the table's existing rows for a REBUILD as the one formatter does.
    if (k == sqluKind::SQLU_START_TABLE_SCAN_MSG && !terminating) return startTableScan(c, a);
    if (k != sqluKind::SQLU_END_OF_LOAD_MSG) return terminating ? 0 : unexpected(c, k, "sqlulRidderResponse");
    if (terminating) {
        --t->numRidder;
        int32_t result = 0;
        // The counterpart of formatterEndsTerminating: if formatters remain, the last of them
        // finds numRidder at 0 and leaves the loop itself.
        if (t->activeFormatters == 0 && t->numRidder == 0) {
            terminateBMs(c);
            agentState(c) = SQLU_AGENT_STATE_LEAVE;
            result = SQLU_LOADRC_FAILED;
        }
        sqlulEDUEnded(c, s);
        return result;
    }
    sqlulEDUEnded(c, s);
    --t->numRidder;
    warningOrClear(c, "sqlulRid");
    // If a formatter is still active, its end closes formatting through formatterEnds, which then
    // sees numRidder at 0.
    if (t->activeFormatters != 0 || t->numRidder != 0) return 0;
    endCheck(c);
    return sqlulFormattingDone(c);
}

// ----------------------------------------------------- buffer manipulators

namespace {

// The state-2 end block: each EDU's end is counted here once.
int32_t bmEndTerminating(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s) {
    squeduinfo* t = c->queueTable;
    // An id of 0 means that this end has already been counted, by an error message followed by an
    // end notice for example. Counting it again would drive activeBMs too low.
    if (s && s->eduId != 0) {
        sqlulEDUEnded(c, s);
        --t->activeBMs;
    }
    if (t->activeMediaWriters == 0 && t->numMR == 0) {
        agentState(c) = SQLU_AGENT_STATE_LEAVE;
        return SQLU_LOADRC_FAILED;
    }
    return 0;
}

}  // namespace

// The same end message means different things by state: after formatting it is the normal finish,
// in a running state it is an early stop, and during termination it is just counted.
extern "C" int32_t sqlulBMResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    squeduinfo* t = c->queueTable;
    const int32_t state = agentState(c);
    const int32_t k = *kind;
    if (state == SQLU_AGENT_STATE_FORMATTED) {
        if (k == sqluKind::SQLU_ERROR_MSG) {
            sqlulPrcErrMsg(c, s, a, k, 1);
            return SQLU_LOADRC_FAILED;
        }
        if (k != sqluKind::SQLU_END_OF_LOAD_MSG) return unexpected(c, k, "sqlulBMResponse");
        if (s && s->eduId != 0) {
            --t->activeBMs;
            sqlulEDUEnded(c, s);
        }
        int32_t result = 0;
        if (t->activeBMs == 0) {
            // The buffer manipulators can add no more pages to the copy now, so its tail may
            // follow. While media writers are active the load is not over: sqlulMWEndLoad calls
            // endResult when they have finished.
            if (t->activeMediaWriters > 0 && sqlulPutTail(c) != 0) return failed(c, "put tail failed", 0);
            if (t->activeMediaWriters == 0 && t->numMR == 0) result = endResult(c);
            if (t->bmQ) t->bmQ->state = SQLU_QSTATE_ENDED;
            for (int32_t i = 0; i < t->numBMs && t->bmOwnQ; ++i) t->bmOwnQ[i].state = SQLU_QSTATE_ENDED;
        }
        return result;
    }
    if (running(state) && state != SQLU_ACTION_TERMINATE) {
        if (k == sqluKind::SQLU_ERROR_MSG) {
            // The error handler terminates every EDU (state 2); the end
            // block then counts this one's end.
            sqlulPrcErrMsg(c, s, a, k, 0);
            (void)bmEndTerminating(c, s);
            return SQLU_LOADRC_FAILED;
        }
        if (k != sqluKind::SQLU_END_OF_LOAD_MSG) return unexpected(c, k, "sqlulBMResponse");
        const int32_t status = statusOf(a);
        // Before formatting is complete, an end is accepted with status 2 or 3 alone; another
        // status is handled as an unexpected message.
        if (status != 2 && status != 3) return unexpected(c, k, "sqlulBMResponse");
        // An early stop is counted once, by the end block.
        return bmEndTerminating(c, s);
    }
    if (state == SQLU_AGENT_STATE_TERMINATING &&
        (k == sqluKind::SQLU_END_OF_LOAD_MSG || k == sqluKind::SQLU_ERROR_MSG))
        return bmEndTerminating(c, s);
    return 0;
}

// ---------------------------------------------------------- media writers

extern "C" int32_t sqlulMWEndLoad(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    squeduinfo* t = c->queueTable;
    // A media writer may end normally only after formatting, since until then pages for the copy
    // can still come.
    if (agentState(c) != SQLU_AGENT_STATE_FORMATTED) return unexpected(c, int32_t(a->head.kind), "sqlulMWEndLoad");
    sqlulEDUEnded(c, s);
    --t->activeMediaWriters;
    if (a->head.kind == sqluKind::SQLU_END_LOAD_W_READ_MSG) {
        // One writer has taken the tail from the shared queue, so the others must be told to end.
        // The count is rebuilt from those still usable: with 3 writers, the sender's queue is
        // already marked ended, two get their end messages and the count becomes 2. Their own ends
        // then bring it to 0.
        t->activeMediaWriters = 0;
        for (int32_t i = 0; i < t->numMediaWriters && t->pMWEDU; ++i) {
            if (!sqlulQueueUsable(t->pMWEDU[i].queue)) continue;
            // Each remaining writer gets one end on the shared copy queue and one on its own
            // queue.
            int rc = sqlulSndEndMsg(t->copyQ, t->pAgentEDU, c, sqluKind::SQLU_END_OF_LOAD_MSG,
                                    SQLU_MSG_PRIORITY_CONTROL);
            if (rc == 0)
                rc = sqlulSndEndMsg(t->pMWEDU[i].queue, t->pAgentEDU, c, sqluKind::SQLU_END_OF_LOAD_MSG,
                                    SQLU_MSG_PRIORITY_CONTROL);
            if (rc != 0) return failed(c, "end of load to a media writer failed", rc);
            ++t->activeMediaWriters;
        }
    }
    if (t->activeMediaWriters == 0 && t->activeBMs == 0 && t->numMR == 0) return endResult(c);
    return 0;
}

extern "C" int32_t sqlulMWResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    squeduinfo* t = c->queueTable;
    const int32_t state = agentState(c);
    const int32_t k = *kind;
    if (state == SQLU_AGENT_STATE_TERMINATING) {
        if (k != sqluKind::SQLU_END_OF_LOAD_MSG && k != sqluKind::SQLU_ERROR_MSG &&
            k != sqluKind::SQLU_END_LOAD_W_READ_MSG)
            return 0;
        if (s && s->eduId != 0) {
            sqlulEDUEnded(c, s);
            --t->activeMediaWriters;
        }
        // The last EDU to go leaves the loop; until then each end is counted and the loop keeps
        // reading.
        if (t->activeMediaWriters <= 0 && t->activeBMs == 0 && t->numMR == 0) {
            agentState(c) = SQLU_AGENT_STATE_LEAVE;
            return SQLU_LOADRC_FAILED;
        }
        return 0;
    }
    // Media writers still work on the copy after formatting, so the formatted state is accepted
    // here along with the running ones.
    if (!running(state) && state != SQLU_AGENT_STATE_FORMATTED) return 0;
    switch (k) {
        case sqluKind::SQLU_SEQUENCE_NO_MSG:
            return sqlulMWSequence(c, s, a);
        case sqluKind::SQLU_ERROR_MSG:
            sqlulPrcErrMsg(c, s, a, k, 1);
            return SQLU_LOADRC_FAILED;
        case sqluKind::SQLU_WARNING_MSG:
            return sqlulPrcMWWarning(c, s, a);
        case sqluKind::SQLU_END_OF_LOAD_MSG:
        case sqluKind::SQLU_END_LOAD_W_READ_MSG:
            return sqlulMWEndLoad(c, s, a);
        case sqluKind::SQLU_PARMSOK_MSG:
            if (sqlulSndConMsg(s ? s->queue : nullptr, t->pAgentEDU, c) == 0) {
                // The queue becomes usable after the continue message has gone out. If that send
                // fails, all EDUs are terminated instead, and sqlulTermAll gets the address of the
                // state so that it can change it.
                if (s && s->queue) s->queue->state = SQLU_QSTATE_USABLE;
                return 0;
            }
            sqluReportErrToDiag("continue to a media writer failed", 0, 0, __LINE__, kModule);
            return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_STOP);
        case sqluKind::SQLU_MEDIA_TYPE_MSG:
            if (state == SQLU_AGENT_STATE_FORMATTED) return 0;
            (void)squRegisterMCMediaConfirmed(c, s, SQLU_EDU_MW);
            return sqlulPrcMedTypeMsg(c, s, a);
        // An unknown message from a media writer is logged and ignored, whereas the formatter,
        // RIDder and scanner routines end the load over one.
        default:
            (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, __LINE__, "media writer message ignored", &k,
                                  sizeof k, SQLT_LEVEL_INFO);
            return 0;
    }
}

// ---------------------------------------------------------------- scanners

namespace {

// Shared by the three scanner types; own points to the sender's active flag in the queue table.
// The agent's state is not looked at, and secondEntry just adds a diagnostic entry.
int32_t scannerResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t k, int32_t* own,
                        const char* probe, bool secondEntry) {
    squeduinfo* t = c->queueTable;
    if (k == sqluKind::SQLU_ERROR_MSG) {
        sqlulPrcErrMsg(c, s, a, k, 1);
        return SQLU_LOADRC_FAILED;
    }
    if (k != sqluKind::SQLU_EDU_END_MSG) {
        if (secondEntry) sqluReportErrToDiag("unexpected scanner message", 2, k, __LINE__, kModule);
        return unexpected(c, k, probe);
    }
    sqlulEDUEnded(c, s);
    *own = 0;
    // The RIDder may be told that its data has ended once no scanner can add more. If the table
    // scanner ends while lfsActive is still set, nothing is sent; the end that clears the last
    // flag sends the message.
    if (t->tscActive || t->lfsActive || t->lbsActive) return 0;
    const int rc = sqlulSndEndMsg(t->ridScanQ, t->pAgentEDU, c, sqluKind::SQLU_END_OF_DATA_MSG, kBufferOption);
    if (rc != 0) return failed(c, "end of data to the RIDder failed", rc);
    return 0;
}

}  // namespace

extern "C" int32_t sqlulTSResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    return scannerResponse(c, s, a, *kind, &c->queueTable->tscActive, "sqlulTSResponse", false);
}
extern "C" int32_t sqlulLNSResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    return scannerResponse(c, s, a, *kind, &c->queueTable->lfsActive, "sqlulLNSResponse", true);
}
extern "C" int32_t sqlulLBSResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    return scannerResponse(c, s, a, *kind, &c->queueTable->lbsActive, "sqlulLBSResponse", true);
}

// Maps the type of the sender's queue to its routine. An unlisted type, including the -1 that
// dispatch uses for a sender without a queue, gives nullptr, and the loop then ends with an
// unexpected-type error.
extern "C" SQLU_RESPONSE_FN sqlulResponseFor(int32_t type) {
    switch (type) {
        case SQLU_EDU_BM: return sqlulBMResponse;
        case SQLU_EDU_MR: return sqlulMRResponse;
        case SQLU_EDU_MW: return sqlulMWResponse;
        case SQLU_EDU_FORMATTER: return sqlulFRMResponse;
        case SQLU_EDU_TSCAN: return sqlulTSResponse;
        case SQLU_EDU_LFSCAN: return sqlulLNSResponse;
        case SQLU_EDU_LBSCAN: return sqlulLBSResponse;
        case SQLU_EDU_RIDDER: return sqlulRidderResponse;
        default: return nullptr;
    }
}
