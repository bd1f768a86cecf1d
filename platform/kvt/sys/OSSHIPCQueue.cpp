// OSSHIPCQueue: a System V message queue between processes of one user,
// found through the key of a resource file; and ossIPCGetQueResID.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "oss.h"
#include "sqlotime.h"

namespace {

// Passes messages between processes of one user through a System V queue. Both sides get the same
// key from ossIPCGetQueResID, which derives it from a file and a small id; one side then creates
// the queue and the other opens it. The queue's id is the object's only state, with -1 for none,
// and create and open refuse an object that already holds one. destroy removes the queue itself,
// for all processes that use it.
constexpr long kMessageType = 1;  // every message is of one type: first in, first out
// Also bounds the buffer that put and get allocate for each call.
constexpr uint32_t kMaxMessage = 65536;

bool stamped(uint32_t version) { return version == static_cast<uint32_t>(OSS_VERSION_STAMP); }

int32_t queueError(int error) {
    switch (error) {
    case EIDRM:
    case EINVAL: return SQLO_QUEUE_NO_HANDLE;  // removed before or during the call
    // Here a full queue: msgsnd reports EAGAIN when there is no room, while msgrcv reports an
    // empty queue as ENOMSG.
    case EAGAIN: return SQLO_QUEUE_FULL;
    case ENOMSG: return SQLO_QUEUE_EMPTY;
    case E2BIG: return SQLO_AREA_TOO_SMALL;
    default: return kvt::reasonOfError(error);
    }
}

// Removes the queue under `key` when it is this user's; SQLO_ACCESS_DENIED
// for another user's.
int32_t removeLeftBehind(key_t key) {
    int id = msgget(key, 0);
    if (id < 0) return errno == ENOENT ? 0 : queueError(errno);
    msqid_ds state{};
    if (msgctl(id, IPC_STAT, &state) != 0) return queueError(errno);
    if (state.msg_perm.uid != geteuid()) return SQLO_ACCESS_DENIED;
    // A queue that went away since the look-up counts as removed.
    return msgctl(id, IPC_RMID, nullptr) == 0 || errno == EIDRM || errno == EINVAL ? 0 : queueError(errno);
}

}  // namespace

extern "C" KVT_EXPORT int ossIPCGetQueResID(const char* path, uint32_t keyId, OSSIPCQueResID* id) {
    if (!id || !stamped(id->version)) return OSS_VERSION_NOT_VALID;
    std::optional<std::string> host = kvt::hostPath(path);
    if (!host || (keyId & 0xFF) == 0) return SQLO_CALL_FAILED;  // ftok uses the low 8 bits, never 0
    key_t key = ftok(host->c_str(), static_cast<int>(keyId));
    if (key == -1) return kvt::reasonOfError(errno, host->c_str());
    id->key = key;
    return 0;
}

KVT_EXPORT OSSHIPCQueue::OSSHIPCQueue() : m_id(-1) {}

KVT_EXPORT int OSSHIPCQueue::create(const OSSIPCQueueCreateParam* param) {
    if (!param || !stamped(param->version) || !stamped(param->resID.version)) return OSS_VERSION_NOT_VALID;
    // A queue made under IPC_PRIVATE could not be found by key from another process.
    if (m_id.load() >= 0 || param->resID.key == IPC_PRIVATE) return SQLO_CALL_FAILED;
    // IPC_EXCL refuses an existing queue, so messages left from an earlier run are never taken
    // over.
    int id = msgget(param->resID.key, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0 && errno == EEXIST) {
        if (int32_t rc = removeLeftBehind(param->resID.key)) return rc;
        id = msgget(param->resID.key, IPC_CREAT | IPC_EXCL | 0600);
    }
    if (id < 0) return queueError(errno);
    if (param->queueSize != 0) {
        // IPC_SET writes the owner and mode along with the size, so the current values are read
        // first.
        msqid_ds state{};
        if (msgctl(id, IPC_STAT, &state) == 0) {
            state.msg_qbytes = param->queueSize;
            if (msgctl(id, IPC_SET, &state) == 0) {
                m_id.store(id);
                return 0;
            }
        }
        // The reason is taken before msgctl can change errno. The new queue is then removed, so a
        // failed create leaves nothing behind.
        int32_t rc = queueError(errno);  // above the system's limit without the privilege
        msgctl(id, IPC_RMID, nullptr);
        return rc;
    }
    m_id.store(id);
    return 0;
}

KVT_EXPORT int OSSHIPCQueue::open(const OSSIPCQueResID* resID) {
    if (!resID || !stamped(resID->version)) return OSS_VERSION_NOT_VALID;
    if (m_id.load() >= 0) return SQLO_CALL_FAILED;
    int id = msgget(resID->key, 0);
    if (id < 0) return errno == ENOENT ? SQLO_QUEUE_NO_HANDLE : queueError(errno);
    msqid_ds state{};
    if (msgctl(id, IPC_STAT, &state) != 0) return queueError(errno);
    if (state.msg_perm.uid != geteuid()) return SQLO_ACCESS_DENIED;  // only the owner's own processes share it
    m_id.store(id);
    return 0;
}

KVT_EXPORT int OSSHIPCQueue::destroy() {
    // The exchange hands the id to one caller only; a second destroy at the same time finds -1.
    int id = m_id.exchange(-1);
    if (id < 0) return SQLO_BAD_HANDLE;
    return msgctl(id, IPC_RMID, nullptr) == 0 ? 0 : queueError(errno);
}

KVT_EXPORT int OSSHIPCQueue::put(const void* message, uint32_t size) {
    int id = m_id.load();
    if (id < 0) return SQLO_BAD_HANDLE;
    if ((!message && size) || size > kMaxMessage) return SQLO_CALL_FAILED;
    // msgsnd wants the type as a long ahead of the body, and its size argument counts the body
    // alone.
    std::vector<char> record(sizeof(long) + size);
    std::memcpy(record.data(), &kMessageType, sizeof(long));
    if (size) std::memcpy(record.data() + sizeof(long), message, size);
    int rc;
    do rc = msgsnd(id, record.data(), size, IPC_NOWAIT);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : queueError(errno);
}

KVT_EXPORT int OSSHIPCQueue::get(void* area, uint32_t size, uint32_t* received, int32_t wait) {
    if (received) *received = 0;
    int id = m_id.load();
    if (id < 0) return SQLO_BAD_HANDLE;
    if ((!area && size) || size > kMaxMessage || wait < OSS_WAIT_FOREVER) return SQLO_CALL_FAILED;
    std::vector<char> record(sizeof(long) + size);
    // Matters only to a timed get: a wait of 50 ends 50,000 microseconds from now.
    const int64_t deadline = kvt::engineNowMicros() + static_cast<int64_t>(wait) * 1000;
    for (;;) {
        // Without MSG_NOERROR a message larger than `size` fails with E2BIG and stays queued, so
        // the caller can come back with a larger area.
        ssize_t n = msgrcv(id, record.data(), size, 0, wait == OSS_WAIT_FOREVER ? 0 : IPC_NOWAIT);
        if (n >= 0) {
            if (n > 0) std::memcpy(area, record.data() + sizeof(long), static_cast<size_t>(n));
            if (received) *received = static_cast<uint32_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != ENOMSG || wait == OSS_NO_WAIT) return queueError(errno);
        if (kvt::engineNowMicros() >= deadline) return SQLO_TIMED_OUT;
        sqlorest(2);  // a timed get looks again every 2 ms of engine time
    }
}
