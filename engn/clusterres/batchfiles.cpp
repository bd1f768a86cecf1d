#include "batchfiles.h"

#include "crtrace.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "profilevalues.h"
#include "sqlofile.h"
#include "sqloproc.h"
#include "sqlotime.h"

namespace clusterres {

namespace {

constexpr int kNetworkRetries = 30;
constexpr uint32_t kNetworkRetryMs = 2000;
constexpr uint32_t kWaitSliceMs = 50;
constexpr uint32_t kWaitMs = 1000;
constexpr char kShell[] = "/bin/sh";

// A file that could not be looked at because its network path cannot be
// reached now (a remote file system that does not answer).
bool isUnreachable(int rc) { return rc == SQLO_REMOTE_FAILED || rc == SQLO_CONNECTION_REFUSED; }

// A zero-separated block of texts, ended by one more zero.
std::string blockOf(std::initializer_list<std::string> texts) {
    std::string block;
    for (const std::string& t : texts) {
        block += t;
        block += '\0';
    }
    block += '\0';
    return block;
}

// Pauses, on the run when there is one: false when the run was cancelled.
bool pauseFor(WorkerRun* run, uint32_t ms) {
    if (run) return run->pause(ms);
    sqlorest(ms);
    return true;
}

// Waits up to `ms` for the process to end: true when it has.
bool waitForEnd(SQLO_PROCESS_ID pid, uint32_t ms, WorkerRun* run) {
    for (uint32_t waited = 0;; waited += kWaitSliceMs) {
        if (sqloqprc(pid) != 0) return true;
        if (waited >= ms) return false;
        if (!pauseFor(run, kWaitSliceMs)) return false;
    }
}

}  // namespace

const char* batchFileName(BatchKind kind) {
    switch (kind) {
    case BatchKind::PreOnline: return "KVTCPRE.BAT";
    case BatchKind::PostOnline: return "KVTCPOST.BAT";
    case BatchKind::PreOffline: return "KVTAPRE.BAT";
    case BatchKind::PostOffline: return "KVTAPOST.BAT";
    }
    return "";
}

int RunBatchProcess(const std::string& instance, int node, const std::string& path, RESOURCE_HANDLE resource,
                    RESOURCE_STATUS* status, uint32_t waitSeconds, WorkerRun* run) {
    Trace trace(kTraceBatchProcess);
    const bool reports = resource && status;
    if (reports) reportProgress(resource, *status);
    const std::string arguments = blockOf({"sh", path});
    const std::string environment = node == kNoNode
                                        ? blockOf({"KVTINSTANCE=" + instance})
                                        : blockOf({"KVTINSTANCE=" + instance, "KVTNODE=" + std::to_string(node)});
    SQLO_PROCESS_ID pid = 0;
    if (const int rc = sqloexec2(kShell, arguments.c_str(), environment.c_str(), SQLO_EXEC_DETACHED, 0, nullptr, &pid, 0))
        return trace.result(rc);
    bool ended = waitSeconds == 0 ? false : sqloqprc(pid) != 0;
    for (uint32_t second = 0; !ended && second < waitSeconds; ++second) {
        if (reports) reportProgress(resource, *status);
        ended = waitForEnd(pid, kWaitMs, run);
        if (!ended && run && run->cancelled()) break;
    }
    if (waitSeconds > 0 && !ended && reports) reportProgress(resource, *status);
    if (ended) {
        SQLO_RESULTCODES ignored{};
        sqlowchd(pid, &ignored);  // the batch file's own exit code is not read
    } else {
        (void)kvtCollectLater(pid);  // it runs on: the layer collects it once it ends
    }
    return trace.result(waitSeconds == 0 || ended ? 0 : kWaitTimeout);
}

int RunInstanceBatchFile(BatchKind kind, const std::string& instance, int node, RESOURCE_HANDLE resource,
                         RESOURCE_STATUS* status, WorkerRun* run) {
    Trace trace(kTraceBatchFile);
    const bool pre = kind == BatchKind::PreOnline || kind == BatchKind::PreOffline;
    const uint32_t waitSeconds = pre ? kBatchWaitSeconds : 0;
    std::string root;
    if (const int rc = ReadClusterProfileValue(instance, SQLO_ENV_INSTANCE_ROOT, root)) return trace.result(rc);
    // The instance name is checked before a path is made of it.
    const std::optional<kvt::inst::InstanceLayout> layout = kvt::inst::InstanceLayout::make(root, instance);
    if (!layout) return trace.result(SQLO_INSTANCE_NOT_VALID);
    const std::string path = layout->folder() + "/" + batchFileName(kind);
    trace.data(kTraceBatchPath, path.size(), path.c_str());
    int rc = 0;
    for (int retry = 0;; ++retry) {
        uint32_t attributes = 0;
        rc = sqloFileAttrib(path.c_str(), &attributes);
        if (rc == 0) {
            rc = RunBatchProcess(instance, node, path, resource, status, waitSeconds, run);
            break;
        }
        // Only the pre-online file waits for a network path to come back.
        if (kind != BatchKind::PreOnline || !isUnreachable(rc) || retry == kNetworkRetries) break;
        if (resource && status) reportProgress(resource, *status);
        if (!pauseFor(run, kNetworkRetryMs)) break;
    }
    if (pre && resource && status) reportProgress(resource, *status);
    return trace.result(rc);
}

}  // namespace clusterres
