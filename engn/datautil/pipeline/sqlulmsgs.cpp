// The message kinds' names, the table of queue roles and the records' header.
#include "sqlulmsgs.h"

#include <cstring>

namespace {

// The one is widened to 64 bits before the shift because kinds run up to 42; a 32-bit shift could
// not hold the higher ones. Kind 42 gives bit 42 of the mask.
constexpr uint64_t bit(uint32_t kind) { return uint64_t(1) << kind; }

constexpr uint64_t kTerminate = bit(sqluKind::SQLU_TERMINATE_MSG);
constexpr uint64_t kBuffer = bit(sqluKind::SQLU_BUFADDR_MSG);

// Who reads which queue, who writes it, and what the buffer get takes from it.
const SQLU_QUEUE_ROLE kRoles[SQLU_QROLE_COUNT] = {
    {SQLU_QROLE_UNKNOWN, "unknown", "", "", 0, 0},
    {SQLU_QROLE_AGENT, "agent queue", "agent",
     "every EDU (ends, errors, warnings, media reader reports); the remote client of a queue-kind remote load",
     kBuffer | kTerminate, 1},
    {SQLU_QROLE_EDU_OWN, "EDU's own queue", "its EDU (media reader, media writer, formatter)",
     "agent (initiate, new device, terminate)", kTerminate, 0},
    {SQLU_QROLE_MR, "mrQ", "media reader",
     "agent (continue), formatters (bare control messages), data buffers coming back", kBuffer | kTerminate, 1},
    {SQLU_QROLE_FRM_IN, "frmInQ", "its formatter",
     "media reader (filled data buffers), agent (initiate, end of data, warning, new device)",
     kBuffer | kTerminate | bit(sqluKind::SQLU_END_OF_DATA_MSG) | bit(sqluKind::SQLU_WARNING_MSG) | bit(sqluKind::SQLU_NEW_DEVICE_MSG), 0},
    {SQLU_QROLE_FRM_RET, "frmRetQ", "its formatter", "RIDder (record-list buffers coming back)",
     kBuffer | kTerminate, 1},
    {SQLU_QROLE_RID, "ridQ", "RIDder", "formatters (record lists)",
     kBuffer | kTerminate | bit(sqluKind::SQLU_END_OF_DATA_MSG), 0},
    {SQLU_QROLE_RID_SCAN, "ridScanQ", "RIDder", "agent (end of data after a table scanner's end), table scanners",
     kBuffer | kTerminate | bit(sqluKind::SQLU_END_OF_DATA_MSG), 0},
    {SQLU_QROLE_FREE, "freeQ", "every producer that needs an empty page buffer",
     "buffer manipulators; media writers", kBuffer | kTerminate | bit(sqluKind::SQLU_END_OF_BUFFER_MSG), 1},
    {SQLU_QROLE_BM, "bmQ", "buffer manipulators", "RIDder (page buffers), consistency points",
     kBuffer | kTerminate, 0},
    {SQLU_QROLE_BM_OWN, "bmOwnQ", "its buffer manipulator", "the MDC page routing of the put",
     kBuffer | kTerminate, 0},
    {SQLU_QROLE_COPY, "copyQ", "media writers", "buffer manipulators (pages to copy)", kBuffer | kTerminate, 0},
};

// Two records match when they are the same object or carry the same name, so a copy of a queue
// record is still recognised. An empty name matches only its own record; otherwise two records not
// yet named would pass for one queue.
bool sameQueue(const SQLU_QUEUE_REC* a, const SQLU_QUEUE_REC* b) {
    if (a == nullptr || b == nullptr) return false;
    if (a == b) return true;
    return a->name[0] != '\0' && std::strncmp(a->name, b->name, SQLO_QUEUE_NAME_SIZE) == 0;
}

// Gives the position of the first match, or -1 for a null array, a count of zero or no match.
// Callers must test for >= 0, since 0 is a valid position.
int findIn(const SQLU_QUEUE_REC* recs, int32_t n, const SQLU_QUEUE_REC* q) {
    if (recs == nullptr) return -1;
    for (int32_t i = 0; i < n; ++i)
        if (sameQueue(&recs[i], q)) return i;
    return -1;
}

}  // namespace

// The role is used directly as the row number, so the rows of kRoles must stay in the order of the
// enum. A value outside the enum gets the unknown row, so the result is never null.
extern "C" const SQLU_QUEUE_ROLE* sqlulQueueRoleInfo(sqlu_queue_role role) {
    if (role < 0 || role >= SQLU_QROLE_COUNT) return &kRoles[0];
    return &kRoles[role];
}

extern "C" sqlu_queue_role sqlulQueueRole(const sqlucacb* cacb, const SQLU_QUEUE_REC* queue, int32_t* index) {
    // Cleared before any return, so a caller reads 0 for an unknown queue and for the roles that
    // have no number.
    if (index) *index = 0;
    const squeduinfo* t = cacb ? cacb->queueTable : nullptr;
    if (t == nullptr || queue == nullptr) return SQLU_QROLE_UNKNOWN;
    // The plain queues first: an EDU of a shared queue holds a copy of it.
    if (sameQueue(t->freeQ, queue)) return SQLU_QROLE_FREE;
    int i = findIn(t->frmInQ, t->numFormatters, queue);
    if (i >= 0) {
        if (index) *index = i;
        return SQLU_QROLE_FRM_IN;
    }
    if ((i = findIn(t->frmRetQ, t->numFormatters, queue)) >= 0) {
        if (index) *index = i;
        return SQLU_QROLE_FRM_RET;
    }
    if (sameQueue(t->mrQ, queue)) return SQLU_QROLE_MR;
    if (sameQueue(t->ridQ, queue)) return SQLU_QROLE_RID;
    if (sameQueue(t->ridScanQ, queue)) return SQLU_QROLE_RID_SCAN;
    if (sameQueue(t->bmQ, queue)) return SQLU_QROLE_BM;
    if (sameQueue(t->copyQ, queue)) return SQLU_QROLE_COPY;
    if ((i = findIn(t->bmOwnQ, t->numBMs, queue)) >= 0) {
        if (index) *index = i;
        return SQLU_QROLE_BM_OWN;
    }
    // Tested ahead of the entry scan, so a queue that also appears there as an owned one is still
    // reported as the agent's.
    if (t->pAgentEDU && sameQueue(t->pAgentEDU->queue, queue)) return SQLU_QROLE_AGENT;
    // Comes last and looks only at entries that own their queue. The entry's position is not
    // handed back: index stays 0 for this role.
    for (int32_t e = 0; e < t->numAll && t->entries; ++e)
        if (t->entries[e].ownsQueue && sameQueue(t->entries[e].queue, queue)) return SQLU_QROLE_EDU_OWN;
    return SQLU_QROLE_UNKNOWN;
}

// Writes only the four header words; the caller fills or clears the body. totalSize is the whole
// record including the length word and must be at least 4, or the unsigned subtraction wraps. A
// 176-byte end message gets length 172.
extern "C" void sqlulMsgHeader(SQLU_MSG_HEAD* head, int32_t totalSize, uint32_t kind, uint32_t senderId) {
    head->length = uint32_t(totalSize) - uint32_t(sizeof(uint32_t));
    head->kind = kind;
    head->action = SQLU_EDU_AGENT_SENDER;
    head->sender = senderId;
}

// Yields 0 while there is no common area, queue table or agent entry.
extern "C" uint32_t sqlulAgentId(const sqlucacb* cacb) {
    const squeduinfo* t = cacb ? cacb->queueTable : nullptr;
    return t && t->pAgentEDU ? t->pAgentEDU->eduId : 0;
}
