// The agent's side of the media conversation: the continue, initiate and
// end messages to the media EDUs, the media check-in, and the media
// reader's answers. The media reader's own answers (headers, media types,
// the next device) arrive in this file's second part.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

// Carries the agent's half of the conversation with the media EDUs: it sends them control messages
// and decides what follows from their answers. Messages of the media reader enter through
// sqlulMRResponse, which chooses by agent state and message kind; the input then moves from device
// to device through sqlulReadNextDevice until the reader is told to end. Confirmations are counted
// first, and the last one starts the first formatter. The routines share the agent's state word,
// the queue states, the check-in string and the SQLCA, so a result often has a state change beside
// it that the loop acts on.
constexpr const char* kModule = "sqlulmedia.C";

// Returns a reference, so assigning to it changes the state word in the phase request itself.
// sqlulTermAll gets its address and can change it in the same way.
int32_t& agentState(sqlucacb* c) { return c->pReqState->action; }

// The engine's own code goes to the diagnostics, while callers get the general queue code. Marking
// the queue as failed records that this EDU can no longer be reached through it.
int sendReported(sqlucacb* c, SQLU_QUEUE_REC* q, const void* m, uint32_t option, const char* probe) {
    const int rc = sqlowque(&q->desc, m, option);
    if (rc == 0) return 0;
    sqluReportErrToDiag("media message send failed", rc, q->type, __LINE__, kModule);
    const char* t[1] = {SQLU_QTOKEN_WRITE};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, c->pSqlca, 1);
    q->state = SQLU_QSTATE_FAILED;
    return SQLU_SQLCODE_QUEUE;
}

// Without a sender entry the message goes out under the agent's own id.
uint32_t senderId(sqlucacb* c, const SQLU_LOAD_EDU_ENTRY* s) { return s ? s->eduId : sqlulAgentId(c); }

}  // namespace

// A queue that isn't usable is skipped with result 0, so 0 doesn't prove that a message went out.
// After a successful send the queue counts as usable.
extern "C" int sqlulSndConMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_CTL_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_CONTINUE_MSG, senderId(c, sender));
    const int rc = sendReported(c, q, &m, SQLU_MSG_PRIORITY_CONTROL, "sqlulSndConMsg");
    if (rc == 0) q->state = SQLU_QSTATE_USABLE;
    return rc;
}

// The message carries the address of the common area, not a copy, so the area must outlive the EDU
// that receives it. The queue is set to the created state here; a later continue makes it usable.
extern "C" int sqlulSndInitMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_INIT_SHORT_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_INITIATE_MSG, senderId(c, sender));
    m.commonArea = c;
    m.tbufSize = c->tbufSize;
    const int rc = sendReported(c, q, &m, SQLU_MSG_PRIORITY_CONTROL, "sqlulSndInitMsg");
    if (rc == 0) q->state = SQLU_QSTATE_CREATED;
    return rc;
}

// Unlike the continue and initiate messages, this leaves the queue state alone on success. Kind
// and option come from the caller: the end of data goes to formatters with option 0, the end of
// load to the reader with control priority.
extern "C" int sqlulSndEndMsg(SQLU_QUEUE_REC* q, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* c, uint32_t kind,
                              uint32_t option) {
    if (!sqlulQueueUsable(q)) return 0;
    SQLU_EDU_END_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, kind, senderId(c, sender));
    return sendReported(c, q, &m, option, "sqlulSndEndMsg");
}

extern "C" int sqlulMChkIn(int32_t mode, int32_t medium, sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    if (mode != 2) {
        // The medium number comes from a message: only 1 .. 1000 name a byte of the string.
        if (medium < 1 || medium >= SQLU_STATUS_SIZE) return -1;
        acb->mediaCheckIn[medium] = '3';
    }
    // The number of media is known only once the reader's tail message has set tailInfo; until
    // then the answer is 0, however many have checked in. With tailInfo 3 and media 1 and 3 marked
    // the answer is 0, and marking medium 2 makes it 1. Byte 0 isn't looked at.
    const int32_t n = acb->tailInfo;
    if (n <= 0 || n >= SQLU_STATUS_SIZE) return 0;
    for (int32_t i = 1; i <= n; ++i)
        if (acb->mediaCheckIn[i] != '3') return 0;
    return 1;
}

// ------------------------------------------------------- media writers

extern "C" int32_t sqlulMWSequence(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    (void)s;
    // Records the medium a writer has begun, under its sequence number, in the copy statistics
    // made by copyStats.
    sqlulacb* acb = c->pLoadACB;
    const auto* m = reinterpret_cast<const SQLU_DEVICE_MSG*>(a);
    const int32_t sequence = m->sequence;
    char record[520];
    std::memset(record, 0, sizeof record);
    const SQLU_COPY_TARGETS* copy = c->pOptions ? c->pOptions->copy : nullptr;
    // For copy types 'A' and 'O' the configured path is recorded; for others it is the device name
    // sent by the writer. The record was zeroed before, so the bytes after the name are zeros.
    if (copy && (copy->type == 'A' || copy->type == 'O'))
        std::memcpy(record, copy->path, sizeof copy->path);
    else
        std::memcpy(record, m->deviceName, sizeof m->deviceName);
    // Sequence numbers start at 1, and the buffer exists only if a copy was asked for. The pointer
    // and its capacity are passed by address, so read them again from acb after this call instead
    // of keeping copies.
    if (sequence < 1 || acb->pCopyStats == nullptr ||
        sqluuAddMediaEntry(record, &acb->pCopyStats, &acb->copyStatsCap, sequence, c->tbufPool) != 0) {
        sqluReportErrToDiag("copy medium not added", sequence, 0, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulMWResponse", c->pSqlca, 1);
        return SQLU_LOADRC_FAILED;
    }
    return 0;
}

// ------------------------------------------------------- the media reader

namespace {

constexpr uint16_t kHeaderMark = 0x900;
constexpr int32_t kHeaderKind = 5;
constexpr int32_t kFileTypeOwnBuffers = 5;  // the number 5, not the character

// Tests for the number 5. The character '5' (53 in ASCII) is a different file type, which
// sqlulMRResponse and sqlulReadNextDevice test for separately, so the two must not be merged.
bool ownBuffers(const sqlucacb* c) { return c->pOptions && c->pOptions->fileType == kFileTypeOwnBuffers; }

// Ends the loop by setting the state to leave, but writes nothing to the SQLCA. A message for the
// user has to come from the caller or from the step that failed.
int32_t stopLoad(sqlucacb* c, const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    return SQLU_LOADRC_FAILED;
}

// Reports a queue error with the given token, logs rc and dumps the blocks. Most callers drop the
// returned code because they answer the loop with a result of their own.
int32_t queueToken(sqlucacb* c, const char* token, const char* probe, int rc) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, c->pSqlca, 1);
    (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_ERROR);
    sqlulDumpLoadBlocks(c, sizeof *c);
    return SQLU_SQLCODE_QUEUE;
}

// Without a reader entry the name of device 0 is used.
void deviceName(const sqlucacb* c, const SQLU_LOAD_EDU_ENTRY* reader, char* name) {
    sqlulGetMediaName(c->pOptions ? &c->pOptions->media : nullptr, reader ? reader->deviceIndex : 0, name);
}

int32_t suspend(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, int32_t code, const char* probe) {
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    deviceName(c, reader, name);
    return sqlulSuspendForMedia(c, reader, code, name, probe);
}

// The media reader's warning with its text area set to the device name
// and the agent as sender.
void asAgentMessage(sqlucacb* c, SQLU_MSG_AREA* a, const char* device) {
    // The same message area is sent on, so the sender is replaced; otherwise the receiver would
    // take the message as coming from the reader.
    a->head.sender = sqlulAgentId(c);
    std::memset(a->warning.text, 0, sizeof a->warning.text);
    std::strncpy(a->warning.text, device, sizeof a->warning.text);
}

// Adds 0xFF and the token behind the text already there. With sqlerrml 5 and token "1", the
// separator goes to index 5, the digit to 6, and the length becomes 7. A token that doesn't fit is
// dropped whole, so the list never ends in half a token; a negative length counts as 0.
void appendToken(struct sqlca* ca, const char* token) {
    const size_t at = size_t(std::max<int16_t>(ca->sqlerrml, 0));
    const size_t n = std::strlen(token);
    if (at + 1 + n > sizeof ca->sqlerrmc) return;
    ca->sqlerrmc[at] = '\xFF';
    std::memcpy(ca->sqlerrmc + at + 1, token, n);
    ca->sqlerrml = int16_t(at + 1 + n);
}

int32_t mediaEmpty(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, SQLU_MSG_AREA* a) {
    sqluReportErrToDiag("Media was empty!", SQLU_WARN_MEDIA_EMPTY, 0, __LINE__, kModule);
    sqlulacb* acb = c->pLoadACB;
    // A message file that isn't open is treated like a failed write, so both take the same path
    // below.
    const int w = acb->msgFileOpen ? sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &a->warning.ca)
                                   : SQLU_SQLCODE_WRITE_FAILED;
    struct sqlca* ca = c->pSqlca;
    // Once the warning is on file, the load goes on with the next device. It also goes on if the
    // SQLCA already holds an error, which must not be overwritten by the write failure.
    if (w == 0 || ca->sqlcode < 0) return sqlulReadNextDevice(c, reader, SQLU_WARN_MEDIA_EMPTY);
    sqloinca(ca);
    if (w == -3006 || w == SQLU_SQLCODE_WRITE_FAILED) {
        // Tokens are the file kind, a reason and the file name, separated by 0xFF. The reason is
        // "1" for -3006 and "3" for a failed write. The text is cut to the size of sqlerrmc when
        // it is copied.
        const std::string t = std::string("TEMP_FILE\xFF") + (w == -3006 ? "1" : "3") + '\xFF' + acb->msgFileName;
        ca->sqlcode = SQLU_SQLCODE_TEMP_FILE;
        const size_t n = std::min(t.size(), sizeof ca->sqlerrmc);
        std::memcpy(ca->sqlerrmc, t.data(), n);
        ca->sqlerrml = int16_t(n);
    } else {
        ca->sqlcode = w;
    }
    std::memcpy(ca->sqlerrp, "sqlulMRR", 8);
    return 0;
}

// Handles a changed medium while the agent is in state 3, where the load isn't suspended for the
// user. Two messages go out from the same area, the device error and then the media error that
// names it as cause, and the input moves on to the next device.
int32_t notAnotherTape(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, SQLU_MSG_AREA* a, int32_t code) {
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    deviceName(c, reader, name);
    asAgentMessage(c, a, name);
    a->warning.ca.sqlcode = SQLU_SQLCODE_DEVICE_ERROR;
    appendToken(&a->warning.ca, "1");
    if (squWriteUserMsgInSequence(c, a) != 0) return stopLoad(c, "in-sequence message failed", 0);
    a->warning.ca.sqlcode = SQLU_SQLCODE_MEDIA_ERROR;
    const char* t = "-2062";
    // The tokens of the first message are still in the area and must be cleared, or they would
    // follow "-2062" in the second.
    std::memset(a->warning.ca.sqlerrmc, 0, sizeof a->warning.ca.sqlerrmc);
    std::memcpy(a->warning.ca.sqlerrmc, t, 5);
    a->warning.ca.sqlerrml = 5;
    if (squWriteUserMsgInSequence(c, a) != 0) return stopLoad(c, "in-sequence message failed", 0);
    return sqlulReadNextDevice(c, reader, code);
}

// The device's message is reported first, through sqlulPrcErrMsg. After that the SQLCA is reset
// and given a general code, so the reason itself has to be looked up in the messages.
int32_t mediaFailed(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, SQLU_MSG_AREA* a, int32_t code) {
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    deviceName(c, reader, name);
    asAgentMessage(c, a, name);
    sqlulPrcErrMsg(c, reader, a, sqluKind::SQLU_WARNING_MSG, 1);
    struct sqlca* ca = c->pSqlca;
    sqloinca(ca);
    std::memcpy(ca->sqlerrp, "sqlulMRR", 8);
    const char mode = c->pLoadACB->loadMode;
    // When an interrupt is pending before all readers have confirmed, and the mode is neither ' '
    // nor 'T', the load ends early with a warning instead of a media error.
    if (mode != ' ' && mode != 'T' && c->confirmedMR != c->expectedMR && sqlulInterruptPending(c->pAgentCB)) {
        ca->sqlcode = SQLU_WARN_WARNINGS;
        return SQLU_LOADRC_FAILED_EARLY;
    }
    const bool kernel = sqlulKernelFlag(c);
    // Only -2025, -2061 and -2062 become -6555, and only with the kernel flag set. For example,
    // -2036 gives -1652 either way.
    ca->sqlcode = kernel && (code == -2025 || code == -2061 || code == -2062) ? -6555 : -1652;
    return SQLU_LOADRC_FAILED;
}

int32_t readerWarning(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, SQLU_MSG_AREA* a) {
    int32_t code = a->warning.warningClass;
    // Class 99 means that the real code is in the SQLCA carried by the message. It is replaced
    // before lastWarning is stored, so the entry holds the real code.
    if (code == 99) code = a->warning.ca.sqlcode;  // the carried sqlcode
    if (reader) reader->lastWarning = code;
    switch (code) {
        case 95:
        case 97:
        case 98:
            return sqlulReadNextDevice(c, reader, code);
        case SQLU_WARN_MEDIA_EMPTY:
            return mediaEmpty(c, reader, a);
        case SQLU_WARN_MEDIA_CHANGE:
            // Outside state 3 the load stops and waits for the user to change the medium; in state
            // 3 it reports the device and carries on.
            if (agentState(c) != 3) return suspend(c, reader, code, "sqlulMRR");
            return notAnotherTape(c, reader, a, code);
        case -2079:
        case -2072:
        case -2071:
        case -2062:
        case -2061:
        case -2036:
        case -2033:
        case -2025:
            return mediaFailed(c, reader, a, code);
        case -2070:
        case -2069:
        case -2068: {
            // These three codes are expected only from file type 5, where they are reported in
            // data order and reading moves on. From another type they break the protocol, and all
            // EDUs are told to end.
            if (!ownBuffers(c)) {
                (void)queueToken(c, SQLU_QTOKEN_UNEXPECTED, "sqlulMRResponse", code);
                return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
            }
            char name[SQLU_INIT_MEDIA_NAME_SIZE];
            deviceName(c, reader, name);
            asAgentMessage(c, a, name);
            if (squWriteUserMsgInSequence(c, a) != 0) return stopLoad(c, "in-sequence message failed", 0);
            return sqlulReadNextDevice(c, reader, SQLU_SQLCODE_NEXT_DEVICE);
        }
        default:
            // An unknown code fails the load. The last argument is 0 here and 1 in mediaFailed,
            // since this warning doesn't show that the reader has ended.
            sqlulPrcErrMsg(c, reader, a, sqluKind::SQLU_WARNING_MSG, 0);
            return SQLU_LOADRC_FAILED;
    }
}

int32_t readerTail(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, SQLU_MSG_AREA* a) {
    // A tail that arrives after the formatting is of no more use and is passed over without an
    // error.
    if (agentState(c) == SQLU_AGENT_STATE_FORMATTED) return 0;
    if (!ownBuffers(c)) {
        (void)queueToken(c, SQLU_QTOKEN_UNEXPECTED, "sqlulMRResponse", 0);
        return SQLU_LOADRC_FAILED;
    }
    int32_t media = 0;
    // The body starts 16 bytes into the message and the number of media stands 20 bytes into it,
    // so it is read from byte 36. memcpy avoids an assumption about alignment.
    std::memcpy(&media, a->bytes + 16 + 20, sizeof media);
    // The number of media indexes the check-in string.
    if (media < 0 || media >= SQLU_STATUS_SIZE) return stopLoad(c, "tail names too many media", media);
    c->pLoadACB->tailInfo = media;
    // Mode 2 marks nothing and only asks. It covers the case where all media had checked in before
    // their number was known; if one is still to come, sqlulPrcMedHdrMsg sets the flag later.
    if (sqlulMChkIn(2, 0, c) == 1) c->pLoadACB->allMediaCheckedIn = 1;
    squeduinfo* t = c->queueTable;
    a->head.sender = sqlulAgentId(c);
    // The tail goes on to the first formatter in the same area, under the agent's id. Having no
    // first formatter counts as a failed send and ends the load.
    const int rc = t->pFrmEDU ? sqlowque(&t->pFrmEDU->queue->desc, a, SQLU_MSG_PRIORITY_CONTROL) : -1;
    if (rc != 0) {
        sqluReportErrToDiag("tail not passed to the formatter", rc, 0, __LINE__, kModule);
        (void)queueToken(c, SQLU_QTOKEN_WRITE, "sqlulMRResponse", rc);
        return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
    }
    return sqlulReadNextDevice(c, reader, SQLU_SQLCODE_NEXT_DEVICE);
}

// The reader's end message is its last act: its thread is joined now, not
// at the load's end, so none is left finished and unjoined meanwhile.
void endReader(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader) {
    sqlulEDUEnded(c, reader);
    // endedId is cleared only after a successful join, so a joined thread isn't joined again, and
    // a failed join leaves the id in place.
    if (reader && reader->endedId != 0 && kvtEduJoin(reader->endedId) == 0) reader->endedId = 0;
}

int32_t readerEnded(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader) {
    squeduinfo* t = c->queueTable;
    endReader(c, reader);
    t->numMR = 0;
    // The loop may leave only when the reader was the last one working. With activeBMs or
    // activeMediaWriters above 0 the state stays as it is, and their own end messages are awaited.
    if (t->activeBMs != 0 || t->activeMediaWriters != 0) return 0;
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    // A pending end warning turns the normal end into one with sqlcode 3532.
    if (c->pLoadACB->endWarning) {
        c->pSqlca->sqlcode = SQLU_WARN_END;
        return SQLU_LOADRC_DONE_WARN;
    }
    return 0;
}

// All input is read: the end of data goes to every formatter, in order.
int32_t allInputRead(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader) {
    squeduinfo* t = c->queueTable;
    const bool confirmed = sqlulAllMCConfirmed(c) != 0;
    for (int32_t i = 0; i < t->numFormatters; ++i) {
        // Until all media controllers have confirmed, the first formatter is reached through its
        // own EDU entry; afterwards, and for the other formatters, the queue array is used. A
        // missing queue is skipped.
        SQLU_QUEUE_REC* q = (i == 0 && !confirmed && t->pFrmEDU) ? t->pFrmEDU->queue : (t->frmInQ ? &t->frmInQ[i] : nullptr);
        if (q == nullptr) continue;
        if (sqlulSndEndMsg(q, t->pAgentEDU, c, sqluKind::SQLU_END_OF_DATA_MSG, 0) != 0)
            return stopLoad(c, "end of data to a formatter failed", i);
    }
    return readerEnded(c, reader);
}

}  // namespace

// Tokens the agent builds are each followed by 0xFF.
static void suspendTokens(struct sqlca* ca, int32_t code, const char* device) {
    // Builds the code and the device as two tokens. Code 2060 with a device named "tape0" gives 4
    // + 1 + 5 + 1 = 11 bytes, which is also the value of sqlerrml. Text that is too long is cut at
    // the end, so the device name suffers first.
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(code));
    std::string t = std::string(text) + '\xFF' + device + '\xFF';
    if (t.size() > sizeof ca->sqlerrmc) t.resize(sizeof ca->sqlerrmc);
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, t.data(), t.size());
    ca->sqlerrml = int16_t(t.size());
}

extern "C" int32_t sqlulSuspendForMedia(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* edu, int32_t code, const char* device,
                                        const char* probe) {
    const char* t[1] = {device};
    // The message is written with a separate SQLCA, so that the agent's own one carries just the
    // prompt and its tokens.
    struct sqlca scratch;
    sqloinca(&scratch);
    (void)sqlulumw(c, code, 1, nullptr, t, probe, &scratch, 1);
    struct sqlca* ca = c->pSqlca;
    sqloinca(ca);
    ca->sqlcode = SQLU_WARN_PROMPT;
    suspendTokens(ca, code, device);
    // Exactly 8 bytes are read, so each caller has to pass a probe of at least 8 characters, as
    // "sqlulMRR" is.
    std::memcpy(ca->sqlerrp, probe, 8);
    ca->sqlerrd[0] = code;
    // Remembers which EDU waits for the medium, so that the resumed load can find it.
    c->queueTable->currentMediaReader = edu;
    if (c->pAgentCB) c->pAgentCB->utilityFlags |= SQLE_AGENT_UTILITY_PROMPT;
    agentState(c) = SQLU_AGENT_STATE_LEAVE;
    // sqlulPrcMedHdrMsg looks at this reason after the resume: it then sends no continue and sets
    // the reason back to 0.
    c->pLoadACB->resumeReason = SQLU_RESUME_REASON_WAITING;
    return SQLU_LOADRC_WAIT;
}

// Both counts must match. If no media controller is expected, 0 equals 0 and the answer is 1 from
// the start.
extern "C" int sqlulAllMCConfirmed(const sqlucacb* c) {
    return c->confirmedMW == c->expectedMW && c->confirmedMR == c->expectedMR ? 1 : 0;
}

// Answers one message of the media reader. While the load terminates, only the reader's end or
// error counts. Otherwise states 0, 3, 5 and the formatted state are served, and messages in
// another state are dropped with result 0.
extern "C" int32_t sqlulMRResponse(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a, int32_t* kind) {
    squeduinfo* t = c->queueTable;
    const int32_t state = agentState(c);
    const int32_t k = *kind;
    if (state == SQLU_AGENT_STATE_TERMINATING) {
        if (k != sqluKind::SQLU_END_OF_LOAD_MSG && k != sqluKind::SQLU_ERROR_MSG) return 0;
        if (k == sqluKind::SQLU_END_OF_LOAD_MSG) endReader(c, s);
        else sqlulEDUEnded(c, s);
        t->numMR = 0;
        // The last EDU to end lets the loop leave; the result is a failure, as the load was being
        // terminated.
        if (t->activeBMs == 0 && t->activeMediaWriters == 0) {
            agentState(c) = SQLU_AGENT_STATE_LEAVE;
            return SQLU_LOADRC_FAILED;
        }
        return 0;
    }
    if (state != 0 && state != 3 && state != 5 && state != SQLU_AGENT_STATE_FORMATTED) return 0;
    switch (k) {
        case sqluKind::SQLU_END_OF_LOAD_MSG:
            return allInputRead(c, s);
        case sqluKind::SQLU_MEDIA_HEADER_MSG:
            if (state == SQLU_AGENT_STATE_FORMATTED) return 0;
            (void)sqlulPrcMedHdrMsg(c, s, a);
            if (c->pOptions && c->pOptions->fileType == '5') {
                // If the cursor has no more rows, the reader is told to move to its next input; if
                // it has, clearing dataRequestWait lets the fetching go on.
                if (c->pLoadACB->cursorAllFetched) {
                    if (sqlulSndWarnMsg(t->mrQ, t->pAgentEDU, c, SQLU_WARN_NEXT_INPUT, nullptr,
                                        SQLU_MSG_PRIORITY_CONTROL) != 0)
                        return stopLoad(c, "next-input warning failed", 0);
                } else {
                    c->pLoadACB->dataRequestWait = 0;
                }
            }
            return 0;
        case sqluKind::SQLU_PARMSOK_MSG:
            if (sqlulSndConMsg(s ? s->queue : nullptr, t->pAgentEDU, c) != 0) {
                sqluReportErrToDiag("continue to the media reader failed", 0, 0, __LINE__, kModule);
                return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_STOP);
            }
            if (s && s->queue) s->queue->state = SQLU_QSTATE_USABLE;
            // File access: the agent reads the first client file itself.
            if (c->pLoadACB->remoteLoadCB && c->pLoadACB->remoteLoadClientFiles && !c->pLoadACB->clientFileOpen &&
                sqlulOpenClientFile(c, 0) != 0)
                return stopLoad(c, "first client file failed", 0);
            return 0;
        case sqluKind::SQLU_MEDIA_TYPE_MSG: {
            if (state == SQLU_AGENT_STATE_FORMATTED) return 0;
            // The confirmation is counted before the media type is handled, because the last one
            // starts the first formatter. A failure there is returned at once.
            if (const int32_t r = squRegisterMCMediaConfirmed(c, s, SQLU_EDU_MR); r != 0) return r;
            return sqlulPrcMedTypeMsg(c, s, a);
        }
        case sqluKind::SQLU_ERROR_MSG:
            sqlulPrcErrMsg(c, s, a, k, 1);
            return SQLU_LOADRC_FAILED;
        case sqluKind::SQLU_WARNING_MSG:
            return readerWarning(c, s, a);
        case sqluKind::SQLU_TAIL_MSG:
            return readerTail(c, s, a);
        case sqluKind::SQLU_PORT_MSG:
            return sqlulPortReply(c, a);
        default:
            return 0;
    }
}

extern "C" int32_t sqlulPrcMedHdrMsg(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    sqlulacb* acb = c->pLoadACB;
    // A tbufSize of 0 shows that no header has been taken yet, so later headers skip this block.
    // The first one is kept whole and provides the buffer size, which sqlulSndInitMsg passes on to
    // the first formatter.
    if (c->tbufSize == 0 && ownBuffers(c)) {
        const uint8_t* header = a->bytes + 16;
        std::memcpy(acb->mediaHeader, header, sizeof acb->mediaHeader);
        int32_t size = 0;
        uint16_t mark = 0;
        int32_t headerKind = 0;
        std::memcpy(&size, header + 512, 4);
        std::memcpy(&mark, header + 60, 2);
        std::memcpy(&headerKind, header + 476, 4);
        c->tbufSize = size;
        if (mark != kHeaderMark || headerKind != kHeaderKind) {
            sqluReportErrToDiag("first media header not valid", mark, headerKind, __LINE__, kModule);
            (void)sqlulumw(c, SQLU_SQLCODE_BAD_HEADER, 0, nullptr, nullptr, "sqlulPrcMedHdrMsg", c->pSqlca, 1);
            return SQLU_SQLCODE_BAD_HEADER;
        }
    }
    SQLU_QUEUE_REC* q = s ? s->queue : nullptr;
    if (!sqlulQueueUsable(q)) {
        sqluReportErrToDiag("media reader queue not usable", 0, q ? q->state : -1, __LINE__, kModule);
        (void)queueToken(c, SQLU_QTOKEN_UNEXPECTED, "sqlulPrcMedHdrMsg", 0);
        agentState(c) = SQLU_AGENT_STATE_LEAVE;
        return SQLU_LOADRC_FAILED;
    }
    // After a resume the reader goes on by itself: no continue.
    if (s->deviceIndex == 0 && acb->resumeReason != SQLU_RESUME_REASON_WAITING) {
        if (const int rc = sqlulSndConMsg(q, c->queueTable->pAgentEDU, c); rc != 0) {
            sqluReportErrToDiag("continue after the media header failed", rc, 0, __LINE__, kModule);
            (void)sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
            return rc;
        }
    }
    q->state = SQLU_QSTATE_USABLE;
    if (acb->resumeReason == SQLU_RESUME_REASON_WAITING) acb->resumeReason = 0;
    if (!ownBuffers(c)) return 0;
    // The medium's number is a 16-bit value 52 bytes into the body, byte 68 of the message.
    uint16_t medium = 0;
    std::memcpy(&medium, a->bytes + 16 + 52, 2);
    const int r = sqlulMChkIn(1, medium, c);
    if (r == 1) acb->allMediaCheckedIn = 1;
    // 0 and 1 are both good answers. Only -1, a number outside the check-in string, goes on to the
    // error below and ends the load.
    if (r >= 0) return r;
    sqluReportErrToDiag("medium check-in failed", r, medium, __LINE__, kModule);
    char text[16];
    std::snprintf(text, sizeof text, "%d", r);
    const char* t = text;
    (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &t, "sqlulPrcMedHdrMsg", c->pSqlca, 1);
    (void)sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
    return SQLU_SQLCODE_INTERNAL;
}

extern "C" int32_t sqlulPrcMedTypeMsg(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, SQLU_MSG_AREA* a) {
    if (agentState(c) == SQLU_AGENT_STATE_FORMATTED) {
        sqluReportErrToDiag("media type after the formatting", 0, 0, __LINE__, kModule);
        (void)queueToken(c, SQLU_QTOKEN_UNEXPECTED, "sqlulPrcMedTypeMsg", 0);
        return SQLU_LOADRC_FAILED;
    }
    // Writers wait for a continue after naming their media type; for the reader nothing is sent
    // here.
    if (s && s->queue && s->queue->type == SQLU_EDU_MW) {
        if (const int rc = sqlulSndConMsg(s->queue, c->queueTable->pAgentEDU, c); rc != 0) {
            sqluReportErrToDiag("continue to a media writer failed", rc, 0, __LINE__, kModule);
            return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_STOP);
        }
        s->queue->state = SQLU_QSTATE_USABLE;
    }
    // Kept for sqlulReadNextDevice, which asks the user for another medium only when this is 'T'.
    if (s) s->mediaType = a->bytes[16];
    return 0;
}

// Decides what the reader does after a device, trying in this order: end when all media have
// checked in, open the next configured device, ask the user for another tape, end the load's
// input, or fail.
extern "C" int32_t sqlulReadNextDevice(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* reader, int32_t code) {
    squeduinfo* t = c->queueTable;
    sqlulacb* acb = c->pLoadACB;
    auto endOfLoad = [&]() -> int32_t {
        if (sqlulSndEndMsg(reader ? reader->queue : nullptr, t->pAgentEDU, c, sqluKind::SQLU_END_OF_LOAD_MSG,
                           SQLU_MSG_PRIORITY_CONTROL) != 0)
            return stopLoad(c, "end of load to the media reader failed", 0);
        return 0;
    };
    if (ownBuffers(c) && acb->allMediaCheckedIn) return endOfLoad();
    // Devices are numbered from 0. With 3 devices, a reader at index 1 goes on to 2; at index 2
    // the next would be 3, and the list is used up.
    const int32_t next = (reader ? reader->deviceIndex : 0) + 1;
    const int32_t devices = c->pOptions ? c->pOptions->media.count : 0;
    if (next < devices) {
        char name[SQLU_INIT_MEDIA_NAME_SIZE];
        if (sqlulSndInitMMsg(c, sqluKind::SQLU_NEW_DEVICE_MSG, ownBuffers(c) ? 1 : 2, next, reader, name) != 0)
            return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
        if (acb->remoteLoadCB && acb->remoteLoadClientFiles) {
            // With file access the agent reads client files itself, so the matching file has to be
            // opened along with the reader's move to the new device.
            if (const int rc = sqlulOpenClientFile(c, next); rc != 0) return stopLoad(c, "next client file failed", rc);
        }
        return 0;
    }
    // A tape may continue on another volume, so the user is asked before the input is taken as
    // finished. The empty-medium code is passed on; other codes are shown as 2535. State 3 doesn't
    // wait for a user and falls through.
    if (agentState(c) != 3 && reader && reader->mediaType == 'T')
        return suspend(c, reader, code == SQLU_WARN_MEDIA_EMPTY ? SQLU_WARN_MEDIA_EMPTY : SQLU_SQLCODE_NEXT_DEVICE,
                       "sqlulRea");
    const uint8_t ft = c->pOptions ? c->pOptions->fileType : 0;
    // These are characters. File type number 5 isn't among them: it ends through the check-in test
    // at the top, so running out of devices before that is an error.
    if (ft == '1' || ft == '3' || ft == '4' || ft == '5' || ft == '6') return endOfLoad();
    sqluReportErrToDiag("no further device for this file type", ft, 0, __LINE__, kModule);
    const char* tok = "2535";
    (void)sqlulumw(c, SQLU_SQLCODE_MEDIA_ERROR, 1, nullptr, &tok, "sqlulReadNextDevice", c->pSqlca, 1);
    return sqlulTermAll(c, &agentState(c), SQLU_TERM_REASON_ABORT);
}

extern "C" int32_t squRegisterMCMediaConfirmed(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* s, int32_t type) {
    // Once all have confirmed, further media types, such as those of later devices, change
    // nothing, and the formatter isn't started a second time.
    if (sqlulAllMCConfirmed(c)) return 0;
    const uint32_t id = s ? s->eduId : 0;
    // An EDU counts once, however often it reports. Without this search a repeated message could
    // complete the count while another controller is still outstanding.
    for (SQLU_CONFIRMED_NODE* n = c->confirmedList; n; n = n->next)
        if (n->eduId == id) return 0;
    void* block = nullptr;
    if (const int rc = sqlogmblk(c->pLoadACB->memPool, sizeof(SQLU_CONFIRMED_NODE), 0, &block); rc != 0) {
        sqluReportErrToDiag("confirmation node", rc, 0, __LINE__, kModule);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto* node = static_cast<SQLU_CONFIRMED_NODE*>(block);
    node->eduId = id;
    node->next = c->confirmedList;
    c->confirmedList = node;
    squeduinfo* t = c->queueTable;
    if (type == SQLU_EDU_MR) ++c->confirmedMR;
    if (type == SQLU_EDU_MW) {
        ++c->confirmedMW;
        // The reader is started by the last writer's confirmation, so input begins only when the
        // copy targets are ready. File type 5 is left out here.
        if (c->confirmedMW == c->expectedMW && !ownBuffers(c) && t->pMREDU && sqlulNeedMediaReader(c, c->pReqState)) {
            char name[SQLU_INIT_MEDIA_NAME_SIZE];
            if (sqlulSndInitMMsg(c, sqluKind::SQLU_INITIATE_MSG, 2, 0, t->pMREDU, name) < 0) {
                sqluReportErrToDiag("media reader not started", 0, 0, __LINE__, kModule);
                return SQLU_SQLCODE_QUEUE;
            }
        }
    }
    // Reached with a full count just after the last confirmation, which is the moment the first
    // formatter gets its initiate message. A failed send is returned as a queue error.
    if (sqlulAllMCConfirmed(c) && t->pFrmEDU) {
        if (const int rc = sqlulSndInitMsg(t->pFrmEDU->queue, t->pAgentEDU, c); rc != 0) {
            sqluReportErrToDiag("initiate to the first formatter failed", rc, 0, __LINE__, kModule);
            return queueToken(c, SQLU_QTOKEN_CREATE, "squRegisterMCMediaConfirmed", rc);
        }
    }
    return 0;
}

// Unlinks each node before freeing it, so the list head never points to released memory. The
// confirmation counts are left alone, and a null common area or an empty list is accepted.
extern "C" void sqlulFreeConfirmed(sqlucacb* c) {
    while (c && c->confirmedList) {
        SQLU_CONFIRMED_NODE* n = c->confirmedList;
        c->confirmedList = n->next;
        (void)sqlofmblkEx(n);
    }
}
