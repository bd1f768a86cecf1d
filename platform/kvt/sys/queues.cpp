// The message queues: one handle table per process, whose entries carry a
// generation so that a stale handle is recognised, and the queues of this
// process (LocalQueue): sixteen first-in-first-out lanes, one per priority,
// under one mutex, with a futex event on which readers wait. Timed reads wait against the
// engine clock; the clock wakes them when it is moved or rescaled.
#include "queues.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "edus.h"
#include "faulthooks.h"
#include "futexevent.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqloque.h"
#include "sqlt.h"
#include "xqueues.h"

namespace {

// The component and function numbers of the queue entries in the diagnostic log.
constexpr uint32_t kComponent = 15;
constexpr uint32_t kReadQueue = 31;
constexpr uint32_t kLanes = 16;

uint32_t lengthWord(const void* message) {
    uint32_t word;
    std::memcpy(&word, message, sizeof word);
    return word;
}

// The readers that wait on several queues at once (sqlorqueAny): a write
// into a queue one of them watches moves this word on and wakes them all,
// and each looks at its queues again (a reader of other queues than the
// one written sleeps again). A waiter counts itself and reads the word
// before it looks, so a write after its look always wakes it.
struct AnyArrival {
    std::atomic<uint32_t> word{0};
    std::atomic<uint32_t> sleepers{0};
    void notify() {
        if (sleepers.load() == 0) return;
        word.fetch_add(1);
        kvt::futexWake(reinterpret_cast<uint32_t*>(&word), INT_MAX);
    }
};
AnyArrival& anyArrival() {
    static AnyArrival* a = new AnyArrival;  // never destroyed: EDUs may use queues during exit
    return *a;
}

struct Message {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t size = 0;  // the length word and the bytes it counts
};

class LocalQueue final : public kvt::QueueBackend {
public:
    explicit LocalQueue(std::string name) : name_(std::move(name)) {}

    kvt::QueueKind kind() const override { return kvt::QueueKind::Local; }
    const std::string& name() const override { return name_; }

    int write(const void* message, uint32_t bytes, uint32_t priority) override {
        Message m;
        m.bytes.reset(new (std::nothrow) unsigned char[bytes]);
        if (!m.bytes) return SQLO_NO_MEMORY;
        std::memcpy(m.bytes.get(), message, bytes);
        m.size = bytes;
        bool wasEmpty;
        {
            std::lock_guard lock(mutex_);
            if (deleted_) return SQLO_QUEUE_NO_HANDLE;
            lanes_[priority].push_back(std::move(m));
            nonEmpty_ |= 1u << priority;
            wasEmpty = count_++ == 0;
        }
        // Only a message into an empty queue wakes a reader: a reader that
        // takes a message and leaves others behind wakes the next (read).
        if (wasEmpty) arrived_.notifyOne();
        if (watchers_.load() != 0) anyArrival().notify();
        return 0;
    }

    int read(void* area, uint32_t, int32_t timeout) override {
        // The deadline is fixed before the wake is registered (outside the
        // queue's mutex), so that a clock move in between is never missed.
        const int64_t deadline = timeout > 0 ? kvt::engineNowMicros() + int64_t{timeout} * 1000000 : 0;
        std::optional<ClockWake> wake;
        if (timeout > 0) wake.emplace(*this);
        Message m;
        bool more;
        {
            std::unique_lock lock(mutex_);
            if (!nonEmpty_ && !deleted_ && timeout != 0)
                if (int rc = waitForMessage(lock, timeout, deadline)) return rc;
            if (deleted_) return SQLO_QUEUE_NO_HANDLE;
            if (!nonEmpty_) return SQLO_QUEUE_EMPTY;
            const uint32_t top = 31u - static_cast<uint32_t>(std::countl_zero(nonEmpty_));
            std::deque<Message>& lane = lanes_[top];
            m = std::move(lane.front());
            lane.pop_front();
            if (lane.empty()) nonEmpty_ &= ~(1u << top);
            more = --count_ != 0;
        }
        if (more) arrived_.notifyOne();  // the next reader, if one sleeps
        return deliver(m, area);
    }

    int count(uint32_t* messages) override {
        std::lock_guard lock(mutex_);
        if (deleted_) return SQLO_QUEUE_NO_HANDLE;
        *messages = count_;
        return 0;
    }

    void destroy() override {
        {
            std::lock_guard lock(mutex_);
            deleted_ = true;
            for (auto& lane : lanes_) lane.clear();
            nonEmpty_ = 0;
            count_ = 0;
        }
        arrived_.notifyAll();
        if (watchers_.load() != 0) anyArrival().notify();
    }

    // A reader of several queues starts or stops watching this one.
    void watch(bool on) {
        if (on) watchers_.fetch_add(1);
        else watchers_.fetch_sub(1);
    }

private:
    // Wakes a timed reader when the engine clock moves.
    struct ClockWake final : kvt::ClockListener {
        explicit ClockWake(LocalQueue& q) : queue(q) { kvt::addClockListener(this); }
        ~ClockWake() { kvt::removeClockListener(this); }
        void clockMoved() override {
            { std::lock_guard lock(queue.mutex_); }
            queue.arrived_.notifyAll();
        }
        LocalQueue& queue;
    };

    // Waits until a message is there, the queue is deleted, or the time-out
    // has passed (SQLO_TIMED_OUT).
    int waitForMessage(std::unique_lock<std::mutex>& lock, int32_t timeout, int64_t deadline) {
        kvt::EduWaitScope waiting("queue", name_);
        auto ready = [&] { return nonEmpty_ != 0 || deleted_; };
        if (timeout < 0) {
            arrived_.wait(lock, ready);
            return 0;
        }
        while (!ready()) {
            if (kvt::engineNowMicros() >= deadline) return SQLO_TIMED_OUT;
            if (auto real = kvt::realTimeOf(deadline))
                arrived_.waitOnce(lock, *real);
            else
                arrived_.waitOnce(lock);
        }
        return 0;
    }

    int deliver(const Message& m, void* area) {
        const uint32_t capacity = std::max<uint32_t>(lengthWord(area), sizeof(uint32_t));
        if (m.size <= capacity) {
            std::memcpy(area, m.bytes.get(), m.size);
            return 0;
        }
        std::memcpy(area, m.bytes.get(), capacity);
        char text[160];
        std::snprintf(text, sizeof text, "Queue %s: a message of %u bytes is longer than the read area of %u bytes",
                      name_.c_str(), m.size, capacity);
        sqlt_logerr_str(kComponent, kReadQueue, 1, text, nullptr, 0, SQLT_LEVEL_ERROR);
        return SQLO_QUEUE_GONE;
    }

    const std::string name_;
    std::mutex mutex_;
    kvt::FutexEvent arrived_;
    std::array<std::deque<Message>, kLanes> lanes_;
    uint32_t nonEmpty_ = 0;  // bit p: lane p holds a message
    uint32_t count_ = 0;
    bool deleted_ = false;
    std::atomic<uint32_t> watchers_{0};  // the readers of several queues that watch this one
};

struct Entry {
    uint32_t generation = 1;
    bool inUse = false;
    uint32_t mode = 0;
    uint32_t opener = 0;  // the thread that opened it
    std::shared_ptr<kvt::QueueBackend> queue;
};

struct Table {
    std::shared_mutex mutex;
    std::vector<Entry> entries;
    std::vector<uint32_t> free;
    std::unordered_map<std::string, std::shared_ptr<kvt::QueueBackend>> byName;  // this process's queues
    kvt::QueueResolver resolver;
    uint64_t named = 0;  // names made so far
};

Table& table() {
    static Table* t = new Table;  // never destroyed: EDUs may use queues during exit
    return *t;
}

uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// A new entry for `queue`, written into the handle. The caller holds the table exclusively.
void giveHandle(Table& t, std::shared_ptr<kvt::QueueBackend> queue, uint32_t mode, SQLO_QUE_DESC* handle) {
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.entries.size());
        t.entries.emplace_back();
    }
    Entry& e = t.entries[index];
    e.inUse = true;
    e.mode = mode;
    e.opener = currentThreadId();
    e.queue = std::move(queue);
    *handle = SQLO_QUE_DESC{};
    handle->index = index;
    handle->generation = e.generation;
    handle->mode = mode;
    handle->kind = static_cast<uint32_t>(e.queue->kind());
    std::strncpy(handle->name, e.queue->name().c_str(), sizeof handle->name - 1);
}

// Moves on at every close and delete: a thread's cached handles (below)
// are good only while it stands where it stood when they were looked up.
std::atomic<uint64_t> retirements{0};

void retire(Table& t, uint32_t index) {
    Entry& e = t.entries[index];
    e.inUse = false;
    e.queue.reset();
    ++e.generation;
    t.free.push_back(index);
    retirements.fetch_add(1, std::memory_order_release);
}

bool live(const Table& t, const SQLO_QUE_DESC* handle) {
    return handle && handle->index < t.entries.size() && t.entries[handle->index].inUse &&
           t.entries[handle->index].generation == handle->generation;
}

// The handles a thread used last, with the back ends they named: a write
// or read finds its queue here with one atomic load, without the table's
// lock, as long as no handle was closed or deleted since. The entry keeps
// its queue alive, also through a read that waits.
struct CachedHandle {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    uint64_t retirements = 0;
    std::shared_ptr<kvt::QueueBackend> queue;
};
thread_local std::array<CachedHandle, 4> t_handles;

// The back end a handle names, or null for a stale handle.
kvt::QueueBackend* backendOf(const SQLO_QUE_DESC* handle) {
    if (!handle) return nullptr;
    CachedHandle& c = t_handles[handle->index % t_handles.size()];
    const uint64_t now = retirements.load(std::memory_order_acquire);
    if (c.index == handle->index && c.generation == handle->generation && c.retirements == now && c.queue)
        return c.queue.get();
    Table& t = table();
    std::shared_lock lock(t.mutex);
    if (!live(t, handle)) return nullptr;
    c = CachedHandle{handle->index, handle->generation, now, t.entries[handle->index].queue};
    return c.queue.get();
}

// The back end a handle names, held by the caller through a wait, or null.
std::shared_ptr<kvt::QueueBackend> heldBackendOf(const SQLO_QUE_DESC* handle) {
    Table& t = table();
    std::shared_lock lock(t.mutex);
    if (!live(t, handle)) return nullptr;
    return t.entries[handle->index].queue;
}

// The most queues one read waits on together.
constexpr uint32_t kMostWatched = 8;
// A timed read of several queues looks at the engine clock at least this often.
constexpr auto kClockLook = std::chrono::milliseconds(100);

}  // namespace

namespace kvt {

void setQueueResolver(QueueResolver resolver) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.resolver = std::move(resolver);
}

}  // namespace kvt

namespace {

// A queue named by its creator is one that other processes open: a queue
// between processes, which this process's opens find first by its name.
int createNamed(SQLO_QUE_DESC* queue, const std::string& name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (t.byName.count(name)) return SQLO_ALREADY_EXISTS;
    std::shared_ptr<kvt::QueueBackend> created;
    if (int rc = kvt::createProcessQueue(name, created)) return rc;
    t.byName.emplace(name, created);
    giveHandle(t, std::move(created), SQLO_QUE_OPEN_READ_WRITE, queue);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqloique(SQLO_QUE_DESC* queue, char* name, uint32_t) {
    if (!queue || !name) return SQLO_CALL_FAILED;
    if (name[0] != '\0') return createNamed(queue, std::string(name, strnlen(name, kvt::kMaxQueueName + 1)));
    if (kvtFaultQueueCreate() || kvtFaultAllocation(nullptr, sizeof(LocalQueue))) return SQLO_NO_MEMORY;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    char made[SQLO_QUEUE_NAME_SIZE];
    std::snprintf(made, sizeof made, "%s%012llx", SQLO_QUEUE_NAME_PREFIX, static_cast<unsigned long long>(++t.named));
    auto created = std::make_shared<LocalQueue>(made);
    t.byName.emplace(made, created);
    giveHandle(t, std::move(created), 1, queue);
    std::memcpy(name, made, sizeof made);
    return 0;
}

extern "C" KVT_EXPORT int sqloOpenQue(uint32_t, SQLO_QUE_DESC* queue, const char* name, uint32_t mode) {
    if (!queue || !name) return SQLO_CALL_FAILED;
    if (mode > 2) mode = 0;
    const std::string key(name, strnlen(name, kvt::kMaxQueueName));
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::shared_ptr<kvt::QueueBackend> found;
    if (auto at = t.byName.find(key); at != t.byName.end())
        found = at->second;
    else if (t.resolver)
        found = t.resolver(key);
    if (!found) return SQLO_QUEUE_NOT_FOUND;
    const uint32_t self = currentThreadId();
    bool openAlready = false;
    for (const Entry& e : t.entries) openAlready = openAlready || (e.inUse && e.queue == found && e.opener == self);
    giveHandle(t, std::move(found), mode, queue);
    return openAlready ? SQLO_QUEUE_OPEN : 0;
}

extern "C" KVT_EXPORT int sqlowque(SQLO_QUE_DESC* queue, const void* message, uint32_t priority) {
    if (!message) return SQLO_CALL_FAILED;
    kvt::QueueBackend* q = backendOf(queue);
    if (!q) return SQLO_QUEUE_NO_HANDLE;
    // An engine queue's request does not begin with its length: the third
    // argument gives it, and exactly that many bytes go.
    const bool request = q->kind() == kvt::QueueKind::EngineRequests;
    const uint64_t bytes = request ? priority : uint64_t{lengthWord(message)} + sizeof(uint32_t);
    const uint32_t lane = request ? 0 : priority;
    if (lane >= kLanes || bytes < sizeof(uint32_t) || bytes > SQLO_QUEUE_MAX_MESSAGE) return SQLO_CALL_FAILED;
    if (kvt::queueHooksArmed())
        if (int rc = kvtFaultQueue(q->name().c_str(), KVT_FAULT_QUEUE_WRITE)) return rc;
    return q->write(message, static_cast<uint32_t>(bytes), lane);
}

extern "C" KVT_EXPORT int sqlorque2(SQLO_QUE_DESC* queue, void* area, uint32_t options, int32_t timeout) {
    if (!area || timeout < -1) return SQLO_CALL_FAILED;
    kvt::QueueBackend* q = backendOf(queue);
    if (!q) return SQLO_QUEUE_NO_HANDLE;
    if (kvt::queueHooksArmed())
        if (int rc = kvtFaultQueue(q->name().c_str(), KVT_FAULT_QUEUE_READ)) return rc;
    return q->read(area, options, timeout);
}

extern "C" KVT_EXPORT int sqlorqueAny(SQLO_QUE_DESC* const* queues, uint32_t count, void* area, uint32_t options,
                                      int32_t timeout, uint32_t* which) {
    if (!queues || !area || !which || count == 0 || count > kMostWatched || timeout < -1) return SQLO_CALL_FAILED;
    std::array<std::shared_ptr<kvt::QueueBackend>, kMostWatched> held;
    for (uint32_t i = 0; i < count; ++i) {
        held[i] = heldBackendOf(queues[i]);
        if (!held[i]) return SQLO_QUEUE_NO_HANDLE;
        // Only this process's queues tell their writes to a watcher.
        if (held[i]->kind() != kvt::QueueKind::Local) return SQLO_CALL_FAILED;
    }
    const int64_t deadline = timeout > 0 ? kvt::engineNowMicros() + int64_t{timeout} * 1000000 : 0;
    AnyArrival& any = anyArrival();
    for (uint32_t i = 0; i < count; ++i) static_cast<LocalQueue*>(held[i].get())->watch(true);
    any.sleepers.fetch_add(1);
    std::optional<kvt::EduWaitScope> waiting;
    int rc = SQLO_QUEUE_EMPTY;
    for (;;) {
        const uint32_t seen = any.word.load();
        bool answered = false;
        for (uint32_t i = 0; i < count && !answered; ++i) {
            rc = sqlorque2(queues[i], area, options, 0);
            if (rc != SQLO_QUEUE_EMPTY) *which = i, answered = true;
        }
        if (answered || timeout == 0) break;
        if (timeout > 0 && kvt::engineNowMicros() >= deadline) {
            rc = SQLO_TIMED_OUT;
            break;
        }
        if (!waiting) {
            std::string names;
            for (uint32_t i = 0; i < count; ++i) names += (i ? " " : "") + held[i]->name();
            waiting.emplace("queues", names);
        }
        kvt::futexWait(reinterpret_cast<uint32_t*>(&any.word), seen,
                       timeout > 0 ? kvt::MonotonicDeadline(std::chrono::steady_clock::now() + kClockLook)
                                   : std::nullopt);
    }
    any.sleepers.fetch_sub(1);
    for (uint32_t i = 0; i < count; ++i) static_cast<LocalQueue*>(held[i].get())->watch(false);
    return rc;
}

extern "C" KVT_EXPORT int sqlocque(SQLO_QUE_DESC* queue) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (!live(t, queue)) return SQLO_QUEUE_NO_HANDLE;
    retire(t, queue->index);
    return 0;
}

extern "C" KVT_EXPORT int sqlodque(SQLO_QUE_DESC* queue) {
    std::shared_ptr<kvt::QueueBackend> q;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        if (!live(t, queue)) return SQLO_QUEUE_NO_HANDLE;
        q = t.entries[queue->index].queue;
        if (auto at = t.byName.find(q->name()); at != t.byName.end() && at->second == q) t.byName.erase(at);
        for (uint32_t i = 0; i < t.entries.size(); ++i)
            if (t.entries[i].inUse && t.entries[i].queue == q) retire(t, i);
    }
    q->destroy();
    return 0;
}

extern "C" KVT_EXPORT int sqloqque(SQLO_QUE_DESC* queue, uint32_t* count) {
    if (!count) return SQLO_CALL_FAILED;
    kvt::QueueBackend* q = backendOf(queue);
    if (!q) return SQLO_QUEUE_NO_HANDLE;
    return q->count(count);
}

extern "C" KVT_EXPORT int sqloDoesQueExist(uint32_t, const char* name) {
    if (!name) return SQLO_CALL_FAILED;
    const std::string key(name, strnlen(name, kvt::kMaxQueueName));
    Table& t = table();
    std::shared_lock lock(t.mutex);
    if (t.byName.count(key)) return 0;
    if (t.resolver && t.resolver(key)) return 0;
    return SQLO_QUEUE_NOT_FOUND;
}

extern "C" KVT_EXPORT int sqloOpenMLNQue(const char* instance, SQLO_QUE_DESC* queue, const char* name, uint32_t,
                                        uint32_t nodeFlag, uint32_t node) {
    if (!instance || !queue || !name) return SQLO_CALL_FAILED;
    std::shared_ptr<kvt::QueueBackend> found;
    if (int rc = kvt::openEngineQueue(instance, std::string(name, strnlen(name, kvt::kMaxQueueName)), nodeFlag, node,
                                      found))
        return rc;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    giveHandle(t, std::move(found), SQLO_QUE_OPEN_WRITE, queue);
    return 0;
}

extern "C" KVT_EXPORT int sqloCloseInstanceQueues(const char* instance, uint32_t nodeFlag, uint32_t node) {
    if (!instance) return SQLO_CALL_FAILED;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (uint32_t i = 0; i < t.entries.size(); ++i)
        if (t.entries[i].inUse && kvt::isEngineQueueOf(*t.entries[i].queue, instance, nodeFlag, node)) retire(t, i);
    return 0;
}
