// Online and Offline: each answers 997 (pending) and leaves the work to a
// thread of its own, which reports progress and the final state.
#include <mutex>
#include <string>
#include <vector>

#include "batchfiles.h"
#include "clusterres.h"
#include "crtrace.h"
#include "kvtnumbers.h"
#include "nodefilerewrite.h"
#include "profilevalues.h"
#include "servicecalls.h"
#include "sqloenv.h"
#include "sqlofile.h"
#include "sqloinst.h"

namespace clusterres {

namespace {

// Together with the first try this makes 602 tries; a pause of 1000 ms before each later one puts
// the whole wait at about ten minutes.
constexpr int kLockTries = 601;  // after the first
constexpr uint32_t kLockRetryMs = 1000;
constexpr int kLockTimedOut = 5;
constexpr uint32_t kErrorNoMemory = 8;
// The stop marker holds "SIN" alone: it is made anew by each offline.
constexpr uint32_t kStopMarkerOpen = SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_REPLACE;

// Clears the entry's record of the run when it is still this run's.
void clearRun(ResourceEntry& entry, std::shared_ptr<WorkerRun>& slot, const std::shared_ptr<WorkerRun>& run) {
    // The slot is compared with `run` under the entry's mutex, because a later Online or Offline
    // may have put its own run there, and that one must stay in the entry.
    std::lock_guard<std::mutex> lock(entry.mutex);
    if (slot == run) slot.reset();
}

// The instance check of both threads: false (the offline state reported)
// when the instance does not exist or is not clustered.
bool instanceChecked(ResourceEntry& entry, RESOURCE_STATUS& status) {
    const int rc = checkInstanceClustered(entry.instance);
    if (rc == 0) return true;
    logLine(entry.resourceHandle, LOG_ERROR, u"Error %1!u! Instance does NOT exist or is NOT clustered\n",
            {static_cast<uint32_t>(rc)});
    status.ResourceState = CLUSTER_RESOURCE_OFFLINE;
    report(entry.resourceHandle, status);
    return false;
}

// Takes the library lock without blocking, trying again each second with a
// progress report; false when it stays taken, or the run is cancelled.
bool takeLibraryLock(ResourceEntry& entry, RESOURCE_STATUS& status, WorkerRun& run) {
    if (libraryLock().try_lock()) return true;
    for (int tries = 0; tries < kLockTries; ++tries) {
        if (!run.pause(kLockRetryMs)) return false;
        // Each further second of waiting raises the checkpoint, so the cluster service sees
        // progress while another resource holds the lock.
        reportProgress(entry.resourceHandle, status);
        if (libraryLock().try_lock()) return true;
    }
    return false;
}

// Checks the instance, runs the PreOnline batch file, and only then takes the library lock, so a
// slow batch file does not hold up other resources. `entry` and `run` are shared references held
// by value, so both outlive a Close that empties the slot meanwhile. Once the thread sees a cancel
// it leaves without a final report.
void onlineThread(EntryRef entry, std::shared_ptr<WorkerRun> run) {
    Trace trace(kTraceOnlineThread);
    RESOURCE_STATUS status{CLUSTER_RESOURCE_ONLINE_PENDING, 0, 1000, nullptr};
    report(entry->resourceHandle, status);
    if (!instanceChecked(*entry, status)) {
        clearRun(*entry, entry->onlineRun, run);
        return;
    }
    RunInstanceBatchFile(BatchKind::PreOnline, entry->instance, entry->node, entry->resourceHandle, &status, run.get());
    if (run->cancelled()) return;  // Terminate has taken the resource over
    reportProgress(entry->resourceHandle, status);
    if (!takeLibraryLock(*entry, status, *run)) {
        if (run->cancelled()) return;
        logLine(entry->resourceHandle, LOG_ERROR, u"Error %1!u! bringing resource online.\n", {kLockTimedOut});
        status.ResourceState = CLUSTER_RESOURCE_FAILED;
        clearRun(*entry, entry->onlineRun, run);
        report(entry->resourceHandle, status);
        trace.result(kLockTimedOut);
        return;
    }
    int rc = 0;
    std::vector<std::string> arguments;
    // Only a partitioned instance has a node line to move. A failed rewrite skips the start below,
    // and its code becomes the result of the whole online.
    if (entry->partitioned) {
        rc = RewriteNodeFile(*entry, run.get());
        arguments = {"NOMSG", "SN"};
    }
    if (rc == 0 && !run->cancelled())
        rc = StartInstanceService(entry->serviceName, arguments, entry->resourceHandle, status, *run);
    libraryLock().unlock();
    if (run->cancelled()) return;
    // A service that runs already is what Online wants, so this code counts as success and
    // PostOnline still runs.
    if (rc == kErrorServiceAlreadyRunning) rc = 0;
    if (rc == 0) {
        status.ResourceState = CLUSTER_RESOURCE_ONLINE;
    } else {
        logLine(entry->resourceHandle, LOG_ERROR, u"Error %1!u! bringing resource online.\n",
                {static_cast<uint32_t>(rc)});
        status.ResourceState = CLUSTER_RESOURCE_FAILED;
    }
    // The run is cleared first, so when the cluster service hears the final state the entry no
    // longer holds a finished run.
    clearRun(*entry, entry->onlineRun, run);
    report(entry->resourceHandle, status);
    if (status.ResourceState == CLUSTER_RESOURCE_ONLINE)
        RunInstanceBatchFile(BatchKind::PostOnline, entry->instance, entry->node, nullptr, nullptr, nullptr);
    trace.result(rc);
}

// The stop marker of a node's instance: "ctrl/kvtstp.lck" holding "SIN".
void writeStopMarker(const ResourceEntry& entry, const Trace& trace) {
    // A failure here is only traced: the caller gets no result, and the offline goes on without
    // the marker.
    char folder[SQLO_PATH_SIZE] = {};
    if (sqloQualifyInstancePath(folder, entry.instance.c_str()) != 0) {
        trace.error(kServiceErrorComponent, 20, SQLO_INSTANCE_NOT_VALID);
        return;
    }
    const std::string path = std::string(folder) + "/ctrl/kvtstp.lck";
    SQLO_FHANDLE file = -1;
    const int rc = sqloopenp(path.c_str(), kStopMarkerOpen, 0600, &file);
    if (rc != 0 && rc != SQLO_FILE_EXISTED) {
        trace.error(kServiceErrorComponent, 20, rc);
        return;
    }
    size_t written = 0;
    const int wrote = sqlowrite(file, "SIN", 3, &written);
    // The count is checked besides the code: if 2 bytes were written with code 0, the traced value
    // is 2, the count itself.
    if (wrote != 0 || written != 3) trace.error(kServiceErrorComponent, 10, wrote != 0 ? wrote : static_cast<int>(written));
    sqloclose(file);
}

// The stop's control: a forced stop when the instance's cluster value says
// so, else the standard stop.
uint32_t stopControl(const ResourceEntry& entry, SQLO_PREG_HANDLE registry) {
    // The standard stop is the fallback for a registry that is not open, a failed read, and a text
    // that does not give the flag 1. Only with the flag set does `partitioned` choose between the
    // two forced controls.
    std::string forced;
    if (!registry || readClusterValue(registry, entry.instance, -1, SQLO_ENV_FORCED_STOP, forced) != 0 ||
        sqloStr2Flag(forced.c_str()) != 1)
        return kControlStop;
    return entry.partitioned ? kControlForcedNodeStop : kControlForcedStop;
}

// The stop control is chosen before the PreOffline batch file runs, so a change that the batch
// file makes to the forced stop value does not count for this stop. The final state is offline
// after rc 0 and online after any other code.
void offlineThread(EntryRef entry, std::shared_ptr<WorkerRun> run) {
    Trace trace(kTraceOfflineThread);
    // Not reported now: the first progress report carries it.
    RESOURCE_STATUS status{CLUSTER_RESOURCE_OFFLINE_PENDING, 1, 0, nullptr};
    if (!instanceChecked(*entry, status)) {
        clearRun(*entry, entry->offlineRun, run);
        return;
    }
    if (entry->partitioned) writeStopMarker(*entry, trace);
    SQLO_PREG_HANDLE registry = nullptr;
    if (sqloPRegClusterOpen(0, &registry) != 0) registry = nullptr;
    const uint32_t control = stopControl(*entry, registry);
    RunInstanceBatchFile(BatchKind::PreOffline, entry->instance, entry->node, entry->resourceHandle, &status, run.get());
    int rc = 0;
    if (entry->partitioned) {
        // The lock keeps this stop from overlapping the node file rewrite and service start of an
        // online thread in this process. The guard's block ends with the stop, so the final report
        // is made without the lock.
        std::lock_guard<std::recursive_timed_mutex> lock(libraryLock());
        rc = StopInstanceService(*entry, status, control, *run);
    } else {
        rc = StopInstanceService(*entry, status, control, *run);
    }
    if (registry) sqloPRegClusterClose(registry);
    if (rc == 0) {
        status.ResourceState = CLUSTER_RESOURCE_OFFLINE;
    } else {
        logLine(entry->resourceHandle, LOG_ERROR, u"Error %1!u! bringing resource offline.\n",
                {static_cast<uint32_t>(rc)});
        status.ResourceState = CLUSTER_RESOURCE_ONLINE;
    }
    clearRun(*entry, entry->offlineRun, run);
    report(entry->resourceHandle, status);
    if (status.ResourceState == CLUSTER_RESOURCE_OFFLINE)
        RunInstanceBatchFile(BatchKind::PostOffline, entry->instance, entry->node, nullptr, nullptr, nullptr);
    trace.result(rc);
}

// Records the run in the entry and starts its thread: 997, or the error.
uint32_t startRun(const EntryRef& entry, std::shared_ptr<WorkerRun> ResourceEntry::*slot,
                  void (*body)(EntryRef, std::shared_ptr<WorkerRun>)) {
    std::shared_ptr<WorkerRun> run;
    try {
        run = std::make_shared<WorkerRun>();
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    {
        // The run must be in the entry before its thread starts: a cancel that comes at once then
        // finds it, and a thread that ends quickly can clear it.
        std::lock_guard<std::mutex> lock(entry->mutex);
        (*entry).*slot = run;
    }
    if (startWorker(body, entry, run)) return CLUSTER_ERROR_IO_PENDING;
    // After a failed start no thread will clear the slot, so it is done here, unless another call
    // has replaced the run since the mutex was released.
    std::lock_guard<std::mutex> lock(entry->mutex);
    if ((*entry).*slot == run) ((*entry).*slot).reset();
    return kErrorNoMemory;
}

}  // namespace

uint32_t Online(RESID id, void**) {
    Trace trace(kTraceOnline);
    EntryRef entry = entryOf(id);
    if (!entry) return trace.result(CLUSTER_ERROR_RESOURCE_NOT_FOUND);
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        // Offline compares this number with its own id. It starts at 0, and entryOf finds entries
        // only for 1 to 100, so an entry still at 0 is refused there.
        entry->onlineId = idNumber(id);
    }
    return trace.result(startRun(entry, &ResourceEntry::onlineRun, onlineThread));
}

uint32_t Offline(RESID id) {
    Trace trace(kTraceOffline);
    EntryRef entry = entryOf(id);
    if (!entry) return trace.result(CLUSTER_ERROR_RESOURCE_NOT_FOUND);
    uint32_t onlineId = 0;
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        onlineId = entry->onlineId;
    }
    if (onlineId != idNumber(id)) {
        logLine(entry->resourceHandle, LOG_ERROR, u"Offline resource sanity check failed! ResourceId = %1!u!.\n",
                {idNumber(id)});
        return trace.result(CLUSTER_ERROR_RESOURCE_NOT_FOUND);
    }
    return trace.result(startRun(entry, &ResourceEntry::offlineRun, offlineThread));
}

}  // namespace clusterres
