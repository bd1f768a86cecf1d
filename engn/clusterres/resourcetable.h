// The library's state: the callbacks of the first Startup, the table of open
// resources (ids 1 to 100), the library lock, and the worker threads that
// Online and Offline start.
//
// Entries are shared: a lookup hands out a reference under the table's own
// short lock, so that Close may free a slot while a thread or a poll still
// uses its entry. The library lock is the one lock of the resource work
// (Terminate, the online thread's node file rewrite and service start, a
// partitioned instance's stop); slot changes do not wait for it.
//
// A worker thread is never ended from outside: Terminate cancels its run,
// which wakes it from any pause, and the thread ends at its next step.
#pragma once

#include <atomic>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "clusterapi.h"
#include "sqlowaitpost.h"

namespace clusterres {

inline constexpr uint32_t kMaxResources = 100;
inline constexpr std::size_t kMaxResourceName = 63;  // wide characters
inline constexpr std::size_t kMaxInstanceName = 11;
inline constexpr int kNoNode = -1;

// The cluster service's callbacks, kept from the first Startup.
bool storeCallbacks(PSET_RESOURCE_STATUS_ROUTINE setStatus, PLOG_EVENT_ROUTINE logEvent);
bool haveCallbacks();
// A log line of the resource through LogEvent (nothing before Startup):
// the format's inserts are the 32-bit numbers given, %1 the first.
void logLine(RESOURCE_HANDLE resource, LOG_LEVEL level, const char16_t* format,
             std::initializer_list<uint32_t> values = {});
// A status report, and a report of progress (the checkpoint grows first).
void report(RESOURCE_HANDLE resource, RESOURCE_STATUS& status);
void reportProgress(RESOURCE_HANDLE resource, RESOURCE_STATUS& status);

// One online or offline thread's run: cancelled by Terminate.
class WorkerRun {
public:
    WorkerRun();
    ~WorkerRun();
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    // Pauses `ms` milliseconds of engine time; false (at once) when the run
    // is or gets cancelled.
    bool pause(uint32_t ms);

private:
    std::atomic<bool> m_cancelled{false};
    SQLO_WAITPOST_AREA m_wake{};
};

struct ResourceEntry {
    uint32_t onlineId = 0;
    uint32_t id = 0;
    HKEY parametersKey = nullptr;
    RESOURCE_HANDLE resourceHandle = nullptr;
    std::u16string resourceName;
    std::string serviceName;   // the resource name as 8-bit text
    bool partitioned = false;
    std::string instance;
    int node = kNoNode;

    // The running threads' runs; under `mutex`.
    std::mutex mutex;
    std::shared_ptr<WorkerRun> onlineRun;
    std::shared_ptr<WorkerRun> offlineRun;
};
using EntryRef = std::shared_ptr<ResourceEntry>;

// The entry of an id (1 to 100), or null.
EntryRef entryOf(RESID id);
uint32_t idNumber(RESID id);
// Puts the entry in the lowest free slot: its id, or 0 when all are taken.
uint32_t addEntry(const EntryRef& entry);
// Empties the slot when it still holds the entry.
void removeEntry(uint32_t id, const EntryRef& entry);

// The library lock: recursive for its owner thread.
std::recursive_timed_mutex& libraryLock();

// Starts a worker thread that runs `body`; false when it cannot be started.
// The threads that run are counted, so that a test can wait for their end.
bool startWorker(void (*body)(EntryRef, std::shared_ptr<WorkerRun>), EntryRef entry, std::shared_ptr<WorkerRun> run);

// For tests: cancels every run, waits for the worker threads to end (false
// when one does not end within the bound), then empties the table and
// forgets the callbacks.
bool resetForTests(unsigned boundMs = 60000);
// The number of worker threads that run now.
int runningWorkers();

}  // namespace clusterres
