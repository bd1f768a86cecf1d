// The load copy's warnings: a media writer's warning is mapped to the
// condition it stands for; a full or changed copy target either ends that
// writer alone (others go on), ends the load (it was the last), or
// suspends the load so that the user can change the medium.
#include <cstdio>
#include <cstring>

#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

// Turns the warning in a media writer's message into an outcome for that writer or for the whole
// load. sqlulPrcMWWarning settles the condition code and hands the copy conditions to
// sqlulDvcFull, which picks lastWriter, endThisWriter or sqlulSuspendForMedia. The code and the
// sqlca are rewritten in place in the message area, so later steps see the mapped values. The
// agent's state, reached through agentState, steers the choice and is set to LEAVE when the load
// fails after the formatting.
constexpr const char* kModule = "sqlulcopyfull.C";
constexpr size_t kDeviceText = 521;
constexpr size_t kTargetEntry = 216;
constexpr int32_t kCopyDiskFull = 2059;
constexpr int32_t kCopyMediaFailed = 2416;
constexpr int32_t kCopyDiskFullError = -3706;

// Returns a reference, so assigning to the result changes the agent's requested state itself.
int32_t& agentState(sqlucacb* c) { return c->pReqState->action; }

// The copy target of a writer: its 216-byte entry for local targets,
// otherwise the session text.
void deviceText(const sqlucacb* c, const SQLU_LOAD_EDU_ENTRY* w, char* out) {
    std::memset(out, 0, kDeviceText);
    const SQLU_COPY_TARGETS* copy = c->pOptions ? c->pOptions->copy : nullptr;
    if (copy == nullptr) return;
    const int32_t target = w ? w->deviceIndex : 0;
    if (copy->type == 'L') {
        // Entries lie back to back: target 2 starts at byte 432. A target outside 0 to sessions -
        // 1 leaves the text empty.
        if (copy->libraryEntries && target >= 0 && target < copy->sessions)
            std::memcpy(out, copy->libraryEntries + size_t(target) * kTargetEntry, kTargetEntry);
    } else {
        std::memcpy(out, copy->path, sizeof copy->path);
    }
    out[kDeviceText - 1] = '\0';
}

void writeRecord(sqlucacb* c, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    // A message file that is not open counts as a failed write; either case is only reported to
    // the diagnostics, and the caller is not told.
    if (!acb->msgFileOpen || sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, ca) != 0)
        sqluReportErrToDiag("Msg I/O. Disk may be full.", ca->sqlcode, 0, __LINE__, kModule);
}

// -2035 with the code in decimal as its token, built in `ca`.
void mediaError(sqlucacb* c, int32_t code, struct sqlca* ca) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(code));
    const char* t = text;
    (void)sqlulumw(c, SQLU_SQLCODE_MEDIA_ERROR, 1, nullptr, &t, "sqlulDvcFull", ca, 1);
}

void appendToken(struct sqlca* ca, const char* token) {
    const size_t at = ca->sqlerrml > 0 ? size_t(ca->sqlerrml) : 0;
    const size_t n = std::strlen(token);
    // A token that does not fit whole is dropped. With sqlerrml 5 and token "1", the separator
    // goes to index 5, the digit to index 6, and the length becomes 7.
    if (at + 1 + n > sizeof ca->sqlerrmc) return;
    ca->sqlerrmc[at] = '\xFF';
    std::memcpy(ca->sqlerrmc + at + 1, token, n);
    ca->sqlerrml = int16_t(at + 1 + n);
}

bool changeable(const SQLU_LOAD_EDU_ENTRY* w) { return w && (w->mediaType == 'T' || w->mediaType == 'K'); }

// The last usable writer cannot go on: the load ends.
int32_t lastWriter(sqlucacb* c, SQLU_MSG_AREA* a, bool tapeInState3) {
    struct sqlca* carried = &a->warning.ca;
    if (tapeInState3) {
        // The record must be written first, because mediaError then builds -2035 in the same
        // sqlca.
        writeRecord(c, carried);
        mediaError(c, a->warning.warningClass, carried);
    } else {
        std::memcpy(c->pSqlca, carried, sizeof *carried);
        // Only the load's own sqlca gets the negative code; the one in the message keeps 2059.
        if (c->pSqlca->sqlcode == kCopyDiskFull) c->pSqlca->sqlcode = kCopyDiskFullError;
        writeRecord(c, c->pSqlca);
    }
    if (agentState(c) == SQLU_AGENT_STATE_FORMATTED) {
        agentState(c) = SQLU_AGENT_STATE_LEAVE;
        return SQLU_LOADRC_FAILED;
    }
    return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_STOP);
}

// Other writers go on: this one alone is told to end.
int32_t endThisWriter(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* w, SQLU_MSG_AREA* a, bool tapeInState3) {
    squeduinfo* t = c->queueTable;
    (void)sqlulSndTermMsg(w->queue, c, SQLU_TERM_REASON_ABORT);
    if (w->queue) w->queue->state = SQLU_QSTATE_ENDED;
    --t->activeMediaWriters;
    writeRecord(c, &a->warning.ca);
    if (tapeInState3) mediaError(c, a->warning.warningClass, &a->warning.ca);
    // Once the formatting is done, ending one writer also calls for sqlulPutTail; if that fails,
    // the whole load fails even though other writers remain.
    if (agentState(c) == SQLU_AGENT_STATE_FORMATTED && sqlulPutTail(c) != 0) {
        sqluReportErrToDiag("put tail after a writer ended failed", 0, 0, __LINE__, kModule);
        agentState(c) = SQLU_AGENT_STATE_LEAVE;
        return SQLU_LOADRC_FAILED;
    }
    return 0;
}

}  // namespace

extern "C" int32_t sqlulNumUsableMWs(const sqlucacb* c) {
    const squeduinfo* t = c->queueTable;
    int32_t n = 0;
    // A missing writer table gives 0; an entry with no queue, or with an unnamed one, is not
    // counted.
    for (int32_t i = 0; i < t->numMediaWriters && t->pMWEDU; ++i)
        if (t->pMWEDU[i].queue && t->pMWEDU[i].queue->name[0] != '\0' && sqlulQueueUsable(t->pMWEDU[i].queue)) ++n;
    return n;
}

extern "C" int32_t sqlulDvcFull(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* w, SQLU_MSG_AREA* a, const char* device) {
    const int32_t state = agentState(c);
    struct sqlca* carried = &a->warning.ca;
    int32_t& code = a->warning.warningClass;
    // The class and the sqlcode are changed together, so the message record and the -2035 token
    // both show the device error.
    if (state == 3 && (code == SQLU_WARN_MEDIA_EMPTY || code == SQLU_WARN_MEDIA_CHANGE)) {
        code = SQLU_SQLCODE_DEVICE_ERROR;
        carried->sqlcode = SQLU_SQLCODE_DEVICE_ERROR;
        appendToken(carried, "1");
    }
    // State 3 never suspends the load for a new medium, whatever the writer's media type.
    if (state == 3 || !changeable(w)) {
        const bool tapeInState3 = state == 3 && w && w->mediaType == 'T';
        // This writer is itself counted while its queue is usable: with 2 usable it ends alone,
        // with 1 the load ends.
        if (sqlulNumUsableMWs(c) < 2) return lastWriter(c, a, tapeInState3);
        return endThisWriter(c, w, a, tapeInState3);
    }
    return sqlulSuspendForMedia(c, w, code, device, "sqlulDvc");
}

extern "C" int32_t sqlulPrcMWWarning(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* w, SQLU_MSG_AREA* a) {
    int32_t& code = a->warning.warningClass;
    // Keeps the class as it was sent, for example 95, before the mapping below turns it into 2059.
    if (w) w->lastWarning = code;
    char device[kDeviceText];
    deviceText(c, w, device);
    if (code == 99) {
        code = a->warning.ca.sqlcode;  // the carried sqlcode is the condition
    } else if (code == 97 || code == 95) {
        code = code == 97 ? kCopyMediaFailed : kCopyDiskFull;
        a->warning.ca.sqlcode = code;
    }
    // Tested after the mapping, so a class 99 whose sqlcode is this condition is caught as well.
    if (code == SQLU_WARN_MEDIA_EMPTY && agentState(c) == SQLU_AGENT_STATE_FORMATTED) {
        sqluReportErrToDiag("copy medium empty after the formatting", code, 0, __LINE__, kModule);
        const char* t = SQLU_QTOKEN_UNEXPECTED;
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, &t, "sqlulPrcMWWarning", c->pSqlca, 1);
        (void)sqluLogErrData("code", &code, sizeof code, SQLT_LEVEL_ERROR);
        agentState(c) = SQLU_AGENT_STATE_LEAVE;
        return SQLU_LOADRC_FAILED;
    }
    switch (code) {
        case SQLU_WARN_MEDIA_EMPTY:
        case SQLU_WARN_NEXT_INPUT:
        case SQLU_WARN_MEDIA_CHANGE:
        case kCopyDiskFull:
        case kCopyMediaFailed:
            return sqlulDvcFull(c, w, a, device);
        default:
            sqlulPrcErrMsg(c, w, a, sqluKind::SQLU_WARNING_MSG, 0);
            return SQLU_LOADRC_FAILED;
    }
}
