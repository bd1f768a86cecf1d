#include "xqueues.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "clock.h"
#include "fileio.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "runfolder.h"
#include "sqloque.h"
#include "sqlt.h"

namespace kvt {
namespace {

constexpr uint32_t kComponent = 15;
constexpr uint32_t kReceive = 32;
// A sender's buffer holds a few whole elements: a datagram stays charged to
// its sender until the reader takes it.
constexpr int kSendBuffer = 4 * static_cast<int>(kMaxProcessElement);
constexpr const char* kSuffix = ".que";

uint32_t firstWord(const void* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A long element whose end is zero bytes (a fixed record with a short text)
// goes without them: its length word carries kZeroTail and the reader puts
// the zeros back. Length words are far below the flag.
constexpr uint32_t kZeroTail = 0x80000000u;
constexpr size_t kZeroTailFrom = 4096;
static_assert(kMaxProcessElement < kZeroTail);

// The bytes of an element up to its last non-zero one (the length word at
// the least), looked at from the end in blocks of 64.
size_t withoutZeroTail(const unsigned char* bytes, size_t size) {
    size_t end = size;
    while (end >= 64 + sizeof(uint32_t)) {
        uint64_t any = 0;
        for (size_t i = 0; i < 64; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + end - 64 + i, sizeof word);
            any |= word;
        }
        if (any) break;
        end -= 64;
    }
    while (end > sizeof(uint32_t) && bytes[end - 1] == 0) --end;
    return end;
}

bool isQueueName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxQueueName && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
           });
}

int32_t socketPath(const std::string& folder, const std::string& name, std::string& path) {
    if (!isQueueName(name)) return SQLO_PATH_NOT_VALID;
    path = folder + "/" + name + kSuffix;
    return path.size() < sizeof(sockaddr_un::sun_path) ? 0 : SQLO_PATH_NOT_VALID;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int datagramSocket() { return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// An engine queue's writer sends from an address in the abstract space that
// the system gives it (an autobind); the other writers send from none or
// from their own queue's path. The mark only tells how to read what a
// process of the same user sent: it is no check against such a process.
bool markEngineWriter(int fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(sa_family_t)) == 0;
}

bool isEngineWriter(const sockaddr_un& from, socklen_t length) {
    return length > sizeof(sa_family_t) && from.sun_family == AF_UNIX && from.sun_path[0] == '\0';
}

// Whether a process is bound to the socket path: a datagram socket
// connects only to a bound one.
bool answers(const std::string& path) {
    int probe = datagramSocket();
    if (probe < 0) return false;
    sockaddr_un address = addressOf(path);
    bool bound = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return bound;
}

// Sizes the sender's buffer for whole elements; false when the system
// grants less than two.
bool sizeSendBuffer(int fd) {
    int size = kSendBuffer;
    socklen_t length = sizeof size;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) return false;
    return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 &&
           size >= static_cast<int>(2 * kMaxProcessElement);
}

// The run folder's lock while a queue is created: two creators of one name
// never both take a stale socket for theirs.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(openRetrying((folder + "/queues.lck").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// The three codes of a write that may go through when tried again, and the
// code of a queue whose reader is gone.
int32_t sendError(int error) {
    switch (error) {
    case EAGAIN: return SQLO_QUEUE_FULL;
    case ENOBUFS:
    case ENOMEM: return SQLO_QUEUE_NO_BUFFER;
    case EINTR: return SQLO_QUEUE_BUSY;
    case ECONNREFUSED:
    case ENOENT:
    case ENOTCONN: return SQLO_QUEUE_NOT_FOUND;
    default: return reasonOfError(error);
    }
}

// The datagrams a queue refuses (another user's, or an element whose length
// word is not its size): each is dropped, and the diagnostic log hears of
// them at most once in kDropReportMicros, with the count since its last
// entry, so that a flood of them cannot fill the log.
class DropReport {
public:
    static constexpr int64_t kDropReportMicros = 10 * 1000000;

    void dropped(const std::string& queue, const std::string& what) {
        const std::lock_guard<std::mutex> guard(lock_);
        ++unreported_;
        const int64_t now = engineNowMicros();
        if (reported_ && now - lastEntry_ < kDropReportMicros) return;
        std::string text = "Queue " + queue + ": dropped " + what;
        if (unreported_ > 1) text += " (" + std::to_string(unreported_) + " elements dropped since the last entry)";
        sqlt_logerr_str(kComponent, kReceive, 2, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
        reported_ = true;
        lastEntry_ = now;
        unreported_ = 0;
    }

private:
    std::mutex lock_;
    bool reported_ = false;
    int64_t lastEntry_ = 0;
    uint64_t unreported_ = 0;
};

// One queue's socket: bound by its creator, connected by the others.
class ProcessQueue final : public QueueBackend {
public:
    ProcessQueue(QueueKind kind, std::string name, int fd, std::string path, bool creator)
        : kind_(kind), name_(std::move(name)), fd_(fd), path_(std::move(path)), creator_(creator) {}
    ~ProcessQueue() override { close(fd_); }

    QueueKind kind() const override { return kind_; }
    const std::string& name() const override { return name_; }

    // `bytes` counts the length word and what the queue calls' length rule
    // says it counts; an element of these queues is as long as its first
    // word says. An engine queue's request is `bytes` long.
    int write(const void* message, uint32_t bytes, uint32_t) override {
        const size_t element = kind_ == QueueKind::EngineRequests ? bytes : firstWord(message);
        if (element < sizeof(uint32_t) || element > kMaxProcessElement) return SQLO_CALL_FAILED;
        if (closed_.load()) return SQLO_QUEUE_NO_HANDLE;
        const auto* start = static_cast<const unsigned char*>(message);
        size_t sent = element;
        uint32_t head = firstWord(message);
        if (kind_ != QueueKind::EngineRequests && element >= kZeroTailFrom) {
            sent = withoutZeroTail(start, element);
            if (sent < element) head |= kZeroTail;
        }
        iovec pieces[2] = {{&head, sizeof head}, {const_cast<unsigned char*>(start) + sizeof head, sent - sizeof head}};
        msghdr out{};
        out.msg_iov = pieces;
        out.msg_iovlen = 2;
        sockaddr_un address{};
        if (creator_) {  // the creator writes to its own queue through its path
            address = addressOf(path_);
            out.msg_name = &address;
            out.msg_namelen = sizeof address;
        }
        const ssize_t n = sendmsg(fd_, &out, MSG_DONTWAIT | MSG_NOSIGNAL);
        return n == static_cast<ssize_t>(sent) ? 0 : sendError(n < 0 ? errno : EMSGSIZE);
    }

    // The area's first word gives its size; `timeout` counts seconds of the
    // layer's clock (-1 no limit, 0 no wait).
    int read(void* area, uint32_t, int32_t timeout) override {
        const size_t capacity = std::max<uint32_t>(firstWord(area), sizeof(uint32_t));
        const int64_t deadline = engineNowMicros() + int64_t{std::max(timeout, 0)} * 1000000;
        for (;;) {
            if (closed_.load()) return SQLO_QUEUE_NO_HANDLE;
            int32_t left = timeout < 0 ? -1
                                       : static_cast<int32_t>(std::max<int64_t>(0, (deadline - engineNowMicros()) / 1000));
            pollfd p{fd_, POLLIN, 0};
            int ready = pollOnClock(&p, 1, left);
            if (ready < 0 && errno != EINTR) return reasonOfError(errno);
            if (closed_.load()) return SQLO_QUEUE_NO_HANDLE;
            if (ready < 0) continue;  // a signal: the wait goes on
            if (ready == 0) return timeout == 0 ? SQLO_QUEUE_EMPTY : SQLO_TIMED_OUT;
            size_t length = 0;
            bool request = false;
            int32_t rc = receive(area, capacity, length, request);
            if (rc == SQLO_QUEUE_EMPTY) continue;  // dropped, or another reader took it
            if (rc != 0) return rc;
            if (!request && length >= sizeof(uint32_t) && (firstWord(area) & kZeroTail) &&
                !putZeroTailBack(area, capacity, length))
                continue;
            if (!request && (length < sizeof(uint32_t) || firstWord(area) != length)) {
                // The receive gives the element's real size: a length word
                // that says otherwise would have the reader trust bytes
                // that never came.
                drops_.dropped(name_, "an element of " + std::to_string(length) + " bytes whose length word is not its size");
                continue;
            }
            if (length <= capacity) return 0;
            std::string text = "Queue " + name_ + ": an element of " + std::to_string(length) +
                               " bytes is longer than the read area of " + std::to_string(capacity) + " bytes";
            sqlt_logerr_str(kComponent, kReceive, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
            return SQLO_QUEUE_GONE;
        }
    }

    // The datagrams waiting are not counted here: only this process's
    // queues know their messages.
    int count(uint32_t*) override { return SQLO_CALL_FAILED; }

    // Ends the queue for this process: a waiting reader wakes; the creator's
    // socket is removed, so that the name is free again.
    void destroy() override {
        if (closed_.exchange(true)) return;
        shutdown(fd_, SHUT_RDWR);
        if (creator_) unlink(path_.c_str());
    }

    // An engine queue's instance and node, for sqloCloseInstanceQueues.
    std::string instance;
    uint32_t nodeFlag = 0;
    uint32_t node = 0;

private:
    // An element sent without its zero tail, whole in the area: the length
    // word without its flag, the zeros after the bytes that came, `length`
    // the element's own. False (dropped) when the word claims less than
    // came or more than an element may hold.
    bool putZeroTailBack(void* area, size_t capacity, size_t& length) {
        const uint32_t element = firstWord(area) & ~kZeroTail;
        if (element < length || element > kMaxProcessElement) {
            drops_.dropped(name_, "an element of " + std::to_string(length) + " bytes whose length word is not its size");
            return false;
        }
        std::memcpy(area, &element, sizeof element);
        // What came fills the area when it is longer than the area.
        const size_t end = std::min<size_t>(element, capacity);
        if (length < end) std::memset(static_cast<unsigned char*>(area) + length, 0, end - length);
        length = element;
        return true;
    }

    // Takes one datagram into the area (what fits); `length` its whole
    // length, `request` whether an engine queue's writer sent it (a fixed
    // request, whose first word is no length). SQLO_QUEUE_EMPTY when there
    // was none after all, or when it came from another user, which is
    // dropped.
    int32_t receive(void* area, size_t capacity, size_t& length, bool& request) {
        iovec piece{area, capacity};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        sockaddr_un from{};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = recvmsg(fd_, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (got < 0) return errno == EAGAIN || errno == EINTR ? SQLO_QUEUE_EMPTY : reasonOfError(errno);
        if (got == 0 && closed_.load()) return SQLO_QUEUE_NO_HANDLE;
        const ucred* sender = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        if (!sender || sender->uid != geteuid()) {
            drops_.dropped(name_, "an element of another user (" +
                                      (sender ? "uid " + std::to_string(sender->uid) : std::string("no credentials")) + ")");
            return SQLO_QUEUE_EMPTY;
        }
        length = static_cast<size_t>(got);
        request = isEngineWriter(from, message.msg_namelen);
        return 0;
    }

    const QueueKind kind_;
    const std::string name_;
    const int fd_;
    const std::string path_;
    const bool creator_;
    std::atomic<bool> closed_{false};
    DropReport drops_;
};

int32_t create(const std::string& folder, const std::string& name, std::shared_ptr<QueueBackend>& queue) {
    std::string path;
    if (int32_t rc = socketPath(folder, name, path)) return rc;
    int fd = datagramSocket();
    if (fd < 0) return reasonOfError(errno);
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 || !sizeSendBuffer(fd)) {
        close(fd);
        return SQLO_NO_RESOURCES;
    }
    FolderLock lock(folder);
    if (!lock.held()) {
        int32_t rc = reasonOfError(errno, folder.c_str());
        close(fd);
        return rc;
    }
    sockaddr_un address = addressOf(path);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (bound != 0 && errno == EADDRINUSE) {
        struct stat st {};
        // Only a socket of this user that nobody answers on is stale.
        if (answers(path) || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
            close(fd);
            return SQLO_ALREADY_EXISTS;
        }
        unlink(path.c_str());
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (bound != 0 || chmod(path.c_str(), 0600) != 0) {
        int32_t rc = reasonOfError(errno, path.c_str());
        if (bound == 0) unlink(path.c_str());
        close(fd);
        return rc;
    }
    queue = std::make_shared<ProcessQueue>(QueueKind::CrossProcess, name, fd, path, true);
    return 0;
}

int32_t open(QueueKind kind, const std::string& folder, const std::string& name,
             std::shared_ptr<ProcessQueue>& queue) {
    std::string path;
    if (int32_t rc = socketPath(folder, name, path)) return rc;
    int fd = datagramSocket();
    if (fd < 0) return reasonOfError(errno);
    if (!sizeSendBuffer(fd) || (kind == QueueKind::EngineRequests && !markEngineWriter(fd))) {
        close(fd);
        return SQLO_NO_RESOURCES;
    }
    sockaddr_un address = addressOf(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int32_t rc = errno == ENOENT || errno == ECONNREFUSED ? SQLO_QUEUE_NOT_FOUND : reasonOfError(errno, path.c_str());
        close(fd);
        return rc;
    }
    queue = std::make_shared<ProcessQueue>(kind, name, fd, path, false);
    return 0;
}

std::string engineQueueName(const std::string& name, uint32_t nodeFlag, uint32_t node) {
    return nodeFlag == static_cast<uint32_t>(SQLO_QUE_NODE_PARTITIONED) ? name + "." + std::to_string(node) : name;
}

// The queue calls find another process's queue by its name here.
const bool g_resolverSet = [] {
    setQueueResolver([](const std::string& name) -> std::shared_ptr<QueueBackend> {
        // A name the layer made belongs to a queue of this process only.
        if (name.rfind(SQLO_QUEUE_NAME_PREFIX, 0) == 0) return nullptr;
        std::shared_ptr<QueueBackend> queue;
        return openProcessQueue(name, queue) == 0 ? queue : nullptr;
    });
    return true;
}();

}  // namespace

int32_t createProcessQueue(const std::string& name, std::shared_ptr<QueueBackend>& queue) {
    if (!isQueueName(name)) return SQLO_PATH_NOT_VALID;  // before a run folder is made for it
    std::string folder;
    if (int32_t rc = queueRunFolder(folder)) return rc;
    return create(folder, name, queue);
}

int32_t openProcessQueue(const std::string& name, std::shared_ptr<QueueBackend>& queue) {
    if (!isQueueName(name)) return SQLO_QUEUE_NOT_FOUND;
    std::string folder;
    if (int32_t rc = queueRunFolder(folder)) return rc;
    std::shared_ptr<ProcessQueue> opened;
    if (int32_t rc = open(QueueKind::CrossProcess, folder, name, opened)) return rc;
    queue = std::move(opened);
    return 0;
}

int32_t openEngineQueue(const std::string& instance, const std::string& name, uint32_t nodeFlag, uint32_t node,
                        std::shared_ptr<QueueBackend>& queue) {
    std::string folder;
    if (int32_t rc = runFolderOfInstance(instance, folder)) return rc;
    std::shared_ptr<ProcessQueue> opened;
    if (int32_t rc = open(QueueKind::EngineRequests, folder, engineQueueName(name, nodeFlag, node), opened)) return rc;
    opened->instance = instance;
    opened->nodeFlag = nodeFlag;
    opened->node = node;
    queue = std::move(opened);
    return 0;
}

bool isEngineQueueOf(const QueueBackend& queue, const std::string& instance, uint32_t nodeFlag, uint32_t node) {
    const auto* engine = dynamic_cast<const ProcessQueue*>(&queue);
    return engine && engine->kind() == QueueKind::EngineRequests && engine->instance == instance &&
           engine->nodeFlag == nodeFlag && (nodeFlag != static_cast<uint32_t>(SQLO_QUE_NODE_PARTITIONED) || engine->node == node);
}

}  // namespace kvt
