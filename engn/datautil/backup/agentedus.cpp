// The backup agent's EDU list and its first messages: one queue per entry
// (the agent, the empty- and full-buffer queues, the buffer manipulators,
// the media controllers), then the INITIATE of every media controller and
// of the first buffer manipulator.
#include <cstring>

#include "sqloedu.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
constexpr int32_t kInitiated = 2;
constexpr uint32_t kExpectParmsOk = 9;
constexpr int32_t kActionNoBufMan = 11;
constexpr uint32_t kDeviceName = 216;
constexpr uint32_t kBufManInitiate = 32;

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = 2;
    return code;
}

// The 32-byte INITIATE of the first buffer manipulator: the four words,
// the control block's address at +16, the buffer size at +24.
struct BufManInitiate {
    SQLU_MSG_HEAD head;
    SQLU_BAGT_CB* agent;
    uint32_t bufferSize;
    uint32_t reserved;
};
static_assert(sizeof(BufManInitiate) == kBufManInitiate && offsetof(BufManInitiate, bufferSize) == 24);

void fillSession(SQLU_BAGT_CB* cb, uint32_t session, SQLU_INITIATE_MSG& m) {
    m.head = {sizeof m, sqluKind::SQLU_INITIATE_MSG, SQLU_ACTION_BACKUP, kvtEduCurrentId()};
    std::memcpy(m.mediaHeader, cb->mediaHeader.bytes, sizeof m.mediaHeader);
    m.bufferSize = cb->request.bufferPages * 4096;
    m.deviceClass = cb->mediaType;
    const uint8_t* entry = cb->mediaTable + uint64_t(session) * cb->mediaEntrySize;
    if (cb->mediaEntrySize == SQLU_MEDIA_LOCAL_ENTRY) {
        std::memcpy(m.deviceName, entry + SQLU_MEDIA_NAME_AT, kDeviceName);
    } else {
        std::memcpy(m.vendorLibrary, entry + SQLU_MEDIA_NAME_AT, SQLU_MEDIA_NAME_SIZE);
        std::memcpy(m.vendorText, entry + SQLU_MEDIA_TEXT_AT, SQLU_MEDIA_NAME_SIZE);
    }
    m.vendorSessions = cb->sessions;
    m.vendorValue = uint32_t(session == 0 ? cb->firstSessionHint : cb->otherSessionHint);
    m.vendorOptions = reinterpret_cast<const char*>(cb->vendorOptions);
}

}  // namespace

int32_t sqlubBuildEDUList(SQLU_BAGT_CB* cb) {
    const uint32_t sessions = cb->sessions ? cb->sessions : 1;
    // The queue set destroys the queues it made when one cannot be made.
    if (sqluCreateQueueSet(cb->eduList, cb->bufManCount, sessions, kvtEduCurrentId()) != 0)
        return fail(cb, sqluSetErrName(kFn, 90, 90, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_CREATE));
    cb->eduCount = sessions + cb->bufManCount + 3;
    cb->queuesMade = 1;
    return 0;
}

int32_t sqlubSendInitiate(SQLU_BAGT_CB* cb) {
    cb->mcStarted = 1;
    for (uint32_t s = 0; s < cb->sessions; ++s) {
        SQLU_EDU_ENTRY& mc = cb->eduList[3 + cb->bufManCount + s];
        SQLU_INITIATE_MSG m{};
        fillSession(cb, s, m);
        SQLO_QUE_DESC q{};
        int rc = sqluOpenQueue(&q, mc.queue.name, 1);
        if (rc == 0) rc = sqluWriteMsg(&q, &m.head, nullptr);
        (void)sqluCloseQueue(&q);
        if (rc != 0) return fail(cb, sqluSetErrName(kFn, 100, 100, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
        mc.queue.flag = kInitiated;
        mc.expectedReply = kExpectParmsOk;
        mc.session = s + 1;
        ++cb->mcInitiated;
    }
    if (cb->callerAction == kActionNoBufMan) return 0;
    SQLU_EDU_ENTRY& bm = cb->eduList[3];
    BufManInitiate m{};
    m.head = {sizeof m, sqluKind::SQLU_INITIATE_MSG, 0, kvtEduCurrentId()};
    m.agent = cb;
    m.bufferSize = cb->request.bufferPages * 4096;
    SQLO_QUE_DESC q{};
    int rc = sqluOpenQueue(&q, bm.queue.name, 1);
    if (rc == 0) rc = sqluWriteMsg(&q, &m.head, nullptr);
    (void)sqluCloseQueue(&q);
    if (rc != 0) return fail(cb, sqluSetErrName(kFn, 101, 101, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
    bm.queue.flag = kInitiated;
    return 0;
}
