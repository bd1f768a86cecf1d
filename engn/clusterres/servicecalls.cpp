#include "servicecalls.h"

#include <cstdio>

#include "crtrace.h"
#include "kvtnumbers.h"
#include "profilevalues.h"
#include "servicetool.h"
#include "sqlocluster.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqlotime.h"

namespace clusterres {

namespace {

using kvt::inst::ServiceToolChild;
using kvt::inst::ServiceToolRun;

constexpr int kStartRetries = 30;
constexpr uint32_t kStartRetryMs = 2000;
constexpr uint32_t kPollMs = 250;
constexpr uint32_t kSpawnPollMs = 20;
constexpr int64_t kStartLimitMs = 600000;
constexpr int64_t kShutdownEventMs = 600000;
constexpr int kToolEndedDuringStart = 1067;
constexpr int kToolInvalidControl = 1052;
constexpr int kToolInvalidName = 123;

// A state number of the service manager; anything else a query answers is
// an error in its place.
bool isState(uint32_t value) { return value >= 1 && value <= 7; }

int64_t engineMillis() {
    SQLO_TIME now{};
    sqlogmt2(&now);
    return static_cast<int64_t>(now.seconds) * 1000 + now.microseconds / 1000;
}

// The service's state, with a failed query told apart from a missing
// service: the manager (probe 10) or the service (probe 20).
uint32_t queryState(const std::string& service, bool& managerFailed) {
    kvt::inst::ServiceToolState state;
    int code = 0;
    managerFailed = false;
    if (const int32_t rc = kvt::inst::queryServiceTool(service, state, code)) {
        managerFailed = true;
        return static_cast<uint32_t>(rc);
    }
    if (code != 0) return static_cast<uint32_t>(code);
    if (!state.installed) return kErrorServiceDoesNotExist;
    return state.state;
}

// The start request: the manager's start runs in `child` until the
// service's process is up or the start has ended. 0 when the start went
// through (the poll then tells how it went), else its error.
int requestStart(ServiceToolChild& child, const std::string& service, const std::vector<std::string>& arguments,
                 WorkerRun& run) {
    std::vector<std::string> words = {"start", service};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (const int32_t rc = child.start(words)) return rc;
    // The manager's start mostly ends soon, with the service running; the
    // state is asked about every 250 ms of a start that takes longer.
    constexpr uint32_t kAskEvery = kPollMs / kSpawnPollMs;
    for (uint32_t slice = 0;; ++slice) {
        if (!child.running()) {
            ServiceToolRun ended;
            if (const int32_t rc = child.finish(ended)) return rc;
            // A service that ended during its start was started: the poll
            // finds it stopped.
            return ended.code == kToolEndedDuringStart ? 0 : ended.code;
        }
        if (slice > 0 && slice % kAskEvery == 0) {
            const uint32_t state = QueryServiceState(service);
            if (isState(state) && state != kServiceStopped) return 0;
        }
        if (!run.pause(kSpawnPollMs)) return kErrorServiceRequestTimeout;
    }
}

// The pause between two polls of a starting service: 250 ms, or less when
// the manager's own start ends meanwhile (the service then runs or has
// stopped, and the next poll tells). False when the run was cancelled.
bool pauseBetweenPolls(const ServiceToolChild& child, bool& startEnded, WorkerRun& run) {
    for (uint32_t waited = 0; waited < kPollMs; waited += kSpawnPollMs) {
        if (!startEnded && !child.running()) {
            startEnded = true;
            return true;
        }
        if (!run.pause(kSpawnPollMs)) return false;
    }
    return true;
}

// Sets the instance's shutdown event for the node: the marker file
// "KVTSHUTDOWNSEM<first number of value 148, 8 hex digits>" that the
// instance's process watches in its run folder. True when it was set.
bool setShutdownEvent(const std::string& instance, int node) {
    SQLO_PREG_HANDLE registry = nullptr;
    if (sqloPRegClusterOpen(0, &registry) != 0) return false;
    std::string value;
    int first = 0, second = 0, third = 0;
    bool set = false;
    char folder[SQLO_PATH_SIZE] = {};
    if (readClusterValue(registry, instance, node, SQLO_ENV_SHUTDOWN_EVENTS, value) == 0 &&
        std::sscanf(value.c_str(), "%d %d %d", &first, &second, &third) == 3 &&
        sqloQualifyInstancePath(folder, instance.c_str()) == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "KVTSHUTDOWNSEM%8.8lx", static_cast<unsigned long>(static_cast<uint32_t>(first)));
        const std::string path = std::string(folder) + "/run/" + name;
        // Only an event that exists is set; the open never follows a link.
        uint32_t attributes = 0;
        SQLO_FHANDLE file = -1;
        if (sqloFileAttrib(path.c_str(), &attributes) == 0) {
            const int rc = sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_KEEP, 0600, &file);
            if (rc == 0 || rc == SQLO_FILE_EXISTED) {
                size_t written = 0;
                set = sqlowrite(file, "1", 1, &written) == 0 && written == 1;
                sqloclose(file);
            }
        }
    }
    sqloPRegClusterClose(registry);
    return set;
}

// What the finished stop request says: 0 to go on polling, else the result.
int stopRequestEnded(ServiceToolChild& child, bool& decided) {
    ServiceToolRun ended;
    decided = false;
    if (const int32_t rc = child.finish(ended)) {
        decided = true;
        return rc;
    }
    // Not running: the stop is done. A control no service takes or a name
    // that is none is the answer; any other code (the service's own exit
    // code, a stop it refused, one it did not answer in time) leaves the
    // state to tell.
    if (ended.code == kErrorServiceNotActive) {
        decided = true;
        return 0;
    }
    if (ended.code == kToolInvalidControl || ended.code == kToolInvalidName ||
        ended.code == kErrorServiceDoesNotExist) {
        decided = true;
        return ended.code;
    }
    return 0;
}

}  // namespace

uint32_t QueryServiceState(const std::string& service) {
    Trace trace(kTraceQueryService);
    bool managerFailed = false;
    return trace.result(queryState(service, managerFailed));
}

int StartInstanceService(const std::string& service, const std::vector<std::string>& arguments,
                         RESOURCE_HANDLE resource, RESOURCE_STATUS& status, WorkerRun& run) {
    Trace trace(kTraceStartService);
    bool managerFailed = false;
    const uint32_t opened = queryState(service, managerFailed);
    if (!isState(opened)) {
        trace.error(kServiceErrorComponent, managerFailed ? 10 : 20, opened);
        return trace.result(static_cast<int>(opened));
    }
    ServiceToolChild child;
    int rc = 0;
    for (int retry = 0;; ++retry) {
        rc = requestStart(child, service, arguments, run);
        if (rc != kErrorServiceRequestTimeout || retry == kStartRetries || run.cancelled()) break;
        if (!run.pause(kStartRetryMs)) break;
    }
    if (rc != 0) {
        trace.error(kServiceErrorComponent, 30, rc);
        return trace.result(rc);
    }
    const int64_t started = engineMillis();
    bool startEnded = false;
    for (;;) {
        const uint32_t state = QueryServiceState(service);
        if (!isState(state)) {
            trace.error(kServiceErrorComponent, 40, state);
            rc = static_cast<int>(state);
            break;
        }
        if (state == kServiceStopped) {
            rc = kErrorServiceNeverStarted;
            break;
        }
        if (state == kServiceRunning) {
            rc = 0;
            break;
        }
        // Still starting: bounded, unlike the manager's own report.
        if (engineMillis() - started > kStartLimitMs) {
            rc = kErrorServiceRequestTimeout;
            break;
        }
        if (run.cancelled()) {
            rc = kErrorServiceRequestTimeout;
            break;
        }
        reportProgress(resource, status);
        if (!pauseBetweenPolls(child, startEnded, run)) {
            rc = kErrorServiceRequestTimeout;
            break;
        }
    }
    return trace.result(rc);  // the manager's start, if it still runs, is waited for as it goes
}

int StopInstanceService(const ResourceEntry& entry, RESOURCE_STATUS& status, uint32_t control, WorkerRun& run) {
    Trace trace(kTraceStopService);
    const int node = entry.partitioned ? entry.node : kNoNode;
    const std::string& service = entry.serviceName;
    bool managerFailed = false;
    const uint32_t opened = queryState(service, managerFailed);
    if (!isState(opened)) return trace.result(static_cast<int>(opened));
    if (opened == kServiceStopped) return trace.result(0);  // not active: stopped already
    // The control goes through the manager's stop, which returns once the
    // service has answered it (by ending, or by reporting running: a
    // refusal); while it runs, a report of running is no answer yet.
    ServiceToolChild child;
    if (const int32_t rc = child.start({"stop", service, std::to_string(control)})) return trace.result(rc);
    bool requestDone = false;
    int64_t since = engineMillis();
    int rc = 0;
    for (;;) {
        if (!requestDone && !child.running()) {
            requestDone = true;
            bool decided = false;
            rc = stopRequestEnded(child, decided);
            if (decided) break;
        }
        const uint32_t state = QueryServiceState(service);
        if (!isState(state)) {
            rc = static_cast<int>(state);
            break;
        }
        if (state == kServiceStopped) {
            rc = 0;
            break;
        }
        if (state == kServiceRunning && requestDone) {
            if (control == kControlStop) {
                rc = kErrorAccessDenied;
                break;
            }
            // A forced stop that left the service running: end it at once,
            // and the instance's other nodes here with it.
            kvt::inst::ServiceToolRun ignored;
            (void)kvt::inst::runServiceTool({"control", service, std::to_string(kControlEndNow)}, ignored);
            if (entry.partitioned) sqloClusterKillOtherMLNNodes(entry.instance.c_str(), node);
        } else {
            reportProgress(entry.resourceHandle, status);
        }
        if (engineMillis() - since > kShutdownEventMs) {
            if (setShutdownEvent(entry.instance, node)) since = engineMillis();
            if (entry.partitioned) sqloClusterKillOtherMLNNodes(entry.instance.c_str(), node);
        }
        if (!run.pause(kPollMs)) {
            rc = kErrorServiceRequestTimeout;
            break;
        }
    }
    return trace.result(rc);
}

}  // namespace clusterres
