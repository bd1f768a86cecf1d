// The queue operations of the utilities' threads, over the layer's queues.
#include "utilqueues.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 21, kFunction = 1120;
// Every record travels at one priority, so that a queue keeps the order in
// which its writers wrote: an agent's end message on the full-buffer queue
// comes after the buffers written before it.
constexpr uint32_t kPriority = SQLO_QUE_PRIORITY_BUFFER;

int logged(int rc, uint32_t probe, const char* what) {
    if (rc != 0) sqlt_system_error(kComponent, kFunction, probe, rc, what, 2);
    return rc;
}

void count(SQLU_QUEUE_STATS* stats, uint32_t SQLU_QUEUE_STATS::*counter) {
    if (stats) ++(stats->*counter);
}

bool nothingInTime(int rc) { return rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT; }

}  // namespace

int sqluOpenQueue(SQLO_QUE_DESC* handle, const char* name, uint32_t mode) {
    if (mode > SQLO_QUE_OPEN_WRITE) mode = SQLO_QUE_OPEN_READ;
    int rc = sqloOpenQue(0, handle, name, mode);
    if (rc == SQLO_QUEUE_OPEN) rc = 0;
    return logged(rc, 10, "sqloOpenQue");
}

int sqluCloseQueue(SQLO_QUE_DESC* handle) { return logged(sqlocque(handle), 20, "sqlocque"); }

int sqluCreateQueue(SQLO_QUE_DESC* handle, char* name) {
    std::memset(name, 0, SQLO_QUEUE_NAME_SIZE);
    return logged(sqloique(handle, name, SQLO_QUE_CREATE_DEFAULT), 30, "sqloique");
}

int sqluDestroyQueue(SQLO_QUE_DESC* handle) { return logged(sqlodque(handle), 40, "sqlodque"); }

int sqluCreateQueueSet(SQLU_EDU_ENTRY* list, uint32_t n, uint32_t m, uint32_t agentEduId) {
    const uint32_t count = n + m + 3;
    for (uint32_t i = 0; i < count; ++i) {
        SQLU_QUEUE_ENTRY& e = list[i].queue;
        e = SQLU_QUEUE_ENTRY{};
        e.role = i < 3 ? int32_t(i) : i < n + 3 ? SQLU_QUEUE_BUFMAN_LISTEN : SQLU_QUEUE_MEDIA_LISTEN;
        e.flag = i < 3 ? 1 : 0;
        if (i == 0) e.agentEduId = agentEduId;
        if (int rc = sqluCreateQueue(&e.handle, e.name)) {
            sqluDestroyQueueSet(list, i);
            return rc;
        }
    }
    return 0;
}

void sqluDestroyQueueSet(SQLU_EDU_ENTRY* list, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) (void)sqluDestroyQueue(&list[i].queue.handle);
}

namespace {

int writeAt(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, SQLU_QUEUE_STATS* stats, uint32_t priority) {
    if (!record) return -1;
    const uint32_t length = record->length;
    record->length = length - 4;  // the layer's length word counts the bytes after it
    const int rc = sqlowque(queue, record, priority);
    record->length = length;
    count(stats, rc == 0 ? &SQLU_QUEUE_STATS::writes : &SQLU_QUEUE_STATS::writeFailures);
    return logged(rc, 50, "sqlowque");
}

}  // namespace

int sqluWriteMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, SQLU_QUEUE_STATS* stats) {
    return writeAt(queue, record, stats, kPriority);
}

int sqluWriteBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, SQLU_QUEUE_STATS* stats) {
    record->head.length = sizeof *record;
    return sqluWriteMsg(queue, &record->head, stats);
}

int sqluReturnBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, SQLU_QUEUE_STATS* stats) {
    record->head.length = sizeof *record;
    return writeAt(queue, &record->head, stats, kPriority + 1);
}

int sqluReadMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, uint32_t options, int32_t timeout,
                SQLU_QUEUE_STATS* stats) {
    if (!record) return SQLU_QUEUE_READ_FAILED;
    const int rc = sqlorque2(queue, record, options | SQLO_QUE_READ_MESSAGE, timeout);
    if (nothingInTime(rc)) return rc;
    if (rc != 0) {
        count(stats, &SQLU_QUEUE_STATS::readFailures);
        logged(rc, 60, "sqlorque2");
        return SQLU_QUEUE_READ_FAILED;
    }
    record->length += 4;  // the whole record again
    count(stats, &SQLU_QUEUE_STATS::reads);
    return 0;
}

int sqluReadBufAddr(SQLO_QUE_DESC* queue, SQLU_BUF_ADDR_MSG* record, uint32_t options, int32_t timeout,
                    int32_t* notABuffer, SQLU_QUEUE_STATS* stats) {
    *notABuffer = 0;
    // Room for the end messages an agent puts on a buffer queue to wake the
    // thread that waits there: they are no buffer, and no fault to log.
    union {
        SQLU_BUF_ADDR_MSG address;
        SQLU_END_MSG end;
    } area{};
    area.address.head.length = sizeof area;
    const int rc = sqlorque2(queue, &area, options | SQLO_QUE_READ_BUFADDR, timeout);
    if (nothingInTime(rc)) return rc;
    if (rc != 0 && rc != SQLO_QUEUE_GONE) {
        count(stats, &SQLU_QUEUE_STATS::readFailures);
        logged(rc, 70, "sqlorque2");
        return SQLU_QUEUE_READ_FAILED;
    }
    count(stats, &SQLU_QUEUE_STATS::reads);
    *record = area.address;
    record->head.length = sizeof *record;
    if (rc == SQLO_QUEUE_GONE || record->head.kind != sqluKind::SQLU_BUFADDR_MSG) {
        *notABuffer = 1;
        return SQLU_NOT_A_BUFFER;
    }
    return 0;
}

int sqluSendCtlMsg(SQLO_QUE_DESC* queue, SQLU_MSG_HEAD* record, uint32_t kind, int32_t value, uint32_t sender,
                   SQLU_QUEUE_STATS* stats) {
    const bool end = kind == sqluKind::SQLU_END_OF_BACKUP_MSG || kind == sqluKind::SQLU_END_OF_RESTORE_MSG || kind == sqluKind::SQLU_END_BKUP_W_READ_MSG;
    const uint32_t length = end ? sizeof(SQLU_END_MSG) : sizeof(SQLU_CTL_MSG);
    std::memset(record, 0, length);
    record->length = length;
    record->kind = kind;
    record->action = value;
    record->sender = sender;
    return sqluWriteMsg(queue, record, stats);
}

bool sqluQueueHasMsgs(SQLO_QUE_DESC* queue) {
    uint32_t waiting = 0;
    return sqloqque(queue, &waiting) == 0 && waiting > 0;
}

const char* sqluMessageName(uint32_t kind) {
    switch (kind) {
#define SQLU_UTIL_MESSAGE(number, name) \
    case number: return #name;
#include "utilmessages.def"
#undef SQLU_UTIL_MESSAGE
    default: return nullptr;
    }
}

int32_t sqluWarningClass(int32_t condition) { return condition >= 95 && condition <= 98 ? condition : 99; }
