/*
 * Keeps the process-wide state behind the resource operations: callbacks, open entries, the
 * library lock and the running workers. Callbacks, table and worker list each have a mutex of
 * their own, held briefly and not nested in one another here. An operation turns its id into a
 * shared entry, hands that with a run to startWorker, and the detached thread reports through the
 * stored callbacks until it takes its run off the list.
 */
#include "resourcetable.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <list>
#include <thread>

#include "kvtnumbers.h"

namespace clusterres {

namespace {

std::atomic<PSET_RESOURCE_STATUS_ROUTINE> g_setStatus{nullptr};
std::atomic<PLOG_EVENT_ROUTINE> g_logEvent{nullptr};
std::mutex g_callbacksMutex;

struct Table {
    std::mutex mutex;
    std::array<EntryRef, kMaxResources + 1> slots;  // slot 0 is never used
};
Table& table() {
    static Table* t = new Table;  // never destroyed: threads may look up late
    return *t;
}

// The worker threads that run, with their runs.
struct Workers {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<std::shared_ptr<WorkerRun>> runs;
};
Workers& workers() {
    static Workers* w = new Workers;
    return *w;
}

}  // namespace

bool storeCallbacks(PSET_RESOURCE_STATUS_ROUTINE setStatus, PLOG_EVENT_ROUTINE logEvent) {
    std::lock_guard<std::mutex> lock(g_callbacksMutex);
    if (g_logEvent.load()) return false;
    // g_logEvent is stored last because haveCallbacks tests it without the mutex: whoever sees it
    // set can also load the status callback.
    g_setStatus = setStatus;
    g_logEvent = logEvent;
    return true;
}

bool haveCallbacks() { return g_logEvent.load() != nullptr; }

void logLine(RESOURCE_HANDLE resource, LOG_LEVEL level, const char16_t* format, std::initializer_list<uint32_t> values) {
    PLOG_EVENT_ROUTINE log = g_logEvent.load();
    if (!log) return;
    // The callback reads as many numbers as the format names; the library's
    // formats name at most five.
    uint32_t v[5] = {};
    // Unused places stay 0: with one value given, v[1] to v[4] are passed as 0, and values beyond
    // the fifth are dropped.
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 5), v);
    log(resource, level, format, v[0], v[1], v[2], v[3], v[4]);
}

void report(RESOURCE_HANDLE resource, RESOURCE_STATUS& status) {
    if (PSET_RESOURCE_STATUS_ROUTINE set = g_setStatus.load()) set(resource, &status);
}

void reportProgress(RESOURCE_HANDLE resource, RESOURCE_STATUS& status) {
    ++status.CheckPoint;
    report(resource, status);
}

WorkerRun::WorkerRun() { sqloInitEDUWaitPost(&m_wake, 0); }

WorkerRun::~WorkerRun() { sqloTermEDUWaitPost(&m_wake); }

void WorkerRun::cancel() {
    // The flag is set before the post, so a pause that the post wakes already finds the run
    // cancelled.
    m_cancelled = true;
    sqloPostIPCWaitPost(&m_wake, 1);
}

bool WorkerRun::pause(uint32_t ms) {
    if (m_cancelled) return false;
    int32_t code = 0;
    const int rc = sqloWaitIPCWaitPost(&m_wake, &code, static_cast<int32_t>(ms), 0);
    // Only a wait that ran its full time counts as a pause; a post or a failed wait gives false,
    // as does a cancel just at the timeout.
    return rc == SQLO_TIMED_OUT && !m_cancelled;
}

uint32_t idNumber(RESID id) {
    const auto number = reinterpret_cast<uintptr_t>(id);
    // The id is a small number carried in a pointer, not an address: 100 is accepted, while null
    // and 101 both give 0.
    return number >= 1 && number <= kMaxResources ? static_cast<uint32_t>(number) : 0;
}

EntryRef entryOf(RESID id) {
    const uint32_t number = idNumber(id);
    if (number == 0) return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.slots[number];
}

uint32_t addEntry(const EntryRef& entry) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (uint32_t id = 1; id <= kMaxResources; ++id) {
        if (t.slots[id]) continue;
        t.slots[id] = entry;
        return id;
    }
    return 0;
}

void removeEntry(uint32_t id, const EntryRef& entry) {
    if (id < 1 || id > kMaxResources) return;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The slot may have been freed and given to another resource since the caller looked, and that
    // newer entry must stay.
    if (t.slots[id] == entry) t.slots[id].reset();
}

std::recursive_timed_mutex& libraryLock() {
    static auto* lock = new std::recursive_timed_mutex;  // created once, never destroyed
    return *lock;
}

bool startWorker(void (*body)(EntryRef, std::shared_ptr<WorkerRun>), EntryRef entry, std::shared_ptr<WorkerRun> run) {
    Workers& w = workers();
    std::list<std::shared_ptr<WorkerRun>>::iterator at;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        // Listed before the thread exists, so the thread always finds its place to erase. A
        // std::list iterator stays valid while other runs come and go.
        at = w.runs.insert(w.runs.end(), run);
    }
    try {
        std::thread([body, entry = std::move(entry), run = std::move(run), at]() mutable {
            body(std::move(entry), run);
            // The thread drops its reference before it leaves the list, so an empty list means
            // that no worker still holds a run or an entry.
            run.reset();
            Workers& ws = workers();
            std::lock_guard<std::mutex> lock(ws.mutex);
            ws.runs.erase(at);
            ws.ended.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.runs.erase(at);
        return false;
    }
}

int runningWorkers() {
    Workers& w = workers();
    std::lock_guard<std::mutex> lock(w.mutex);
    return static_cast<int>(w.runs.size());
}

bool resetForTests(unsigned boundMs) {
    Workers& w = workers();
    {
        std::unique_lock<std::mutex> lock(w.mutex);
        for (const auto& run : w.runs) run->cancel();
        // The wait releases the mutex, which the ending workers need to erase themselves. On a
        // timeout the table and the callbacks are left as they are, since a worker may still use
        // them.
        if (!w.ended.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return w.runs.empty(); }))
            return false;
    }
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (EntryRef& slot : t.slots) {
            if (slot && slot->parametersKey) ClusterRegCloseKey(slot->parametersKey);
            slot.reset();
        }
    }
    std::lock_guard<std::mutex> lock(g_callbacksMutex);
    g_setStatus = nullptr;
    g_logEvent = nullptr;
    return true;
}

}  // namespace clusterres
