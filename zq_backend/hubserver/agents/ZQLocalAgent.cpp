/*
 * Runs an agent as a child process: Initialize starts it and takes its start notice, Shutdown asks
 * it to stop and waits for its end, and Terminate ends it by force and drops the process object. A
 * null process therefore means not started or already terminated. The end of the process reaches
 * the job's queue through endWatch, a shared record with its own mutex that the handler can still
 * use after this object is gone.
 */
#include "ZQLocalAgent.h"

#include <cstdlib>

#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQabsFactory.h"
#include "ZQabsProcess.h"
#include "agentwait.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr std::size_t kMemoryProbeBytes = 10000000;

// Whether the memory for a start can be had. malloc neither throws nor
// calls the program's memory-exhaustion handler; volatile keeps the
// compiler from leaving the allocation out. With overcommit it rarely fails.
bool memoryAvailable() {
    void* volatile block = std::malloc(kMemoryProbeBytes);
    const bool available = block != nullptr;
    std::free(block);
    return available;
}

}  // namespace

ZQLocalAgent::ZQLocalAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword)
    : ZQDBAgent(address, siteUserId, sitePassword) {
    KernelTrace trace("ZQLocalAgent::Constructor");
}

ZQLocalAgent::~ZQLocalAgent() {
    KernelTrace trace("ZQLocalAgent::Destructor");
    StopWatching();
}

void ZQLocalAgent::WatchEnd(ZQMessageQ& queue) {
    if (!process) return;
    const ZQSTRING pid = ZQSTRING::number(static_cast<long>(process->GetProcessId()));
    {
        // The queue is stored before the handler is registered, so a process that ends right away
        // still finds it.
        std::lock_guard lock(endWatch->mutex);
        endWatch->queue = &queue;
    }
    // The job's queue outlives the watch: StopWatching, which every release
    // and shutdown calls before the queue goes, silences the handler.
    process->WatchEnd([watch = endWatch, pid](const std::string& how) {
        // The lock is held while the notice is posted, so once StopWatching has returned, no post
        // to the queue is still running.
        std::lock_guard lock(watch->mutex);
        if (watch->queue)
            watch->queue->PostDeadClientNotice(u"AGENT: the agent process " + pid + u" ended (" + ZQSTRING(how) + u")");
    });
}

void ZQLocalAgent::StopWatching() {
    std::lock_guard lock(endWatch->mutex);
    endWatch->queue = nullptr;
}

int ZQLocalAgent::GetProcessId() const { return process ? process->GetProcessId() : 0; }

ZQRC ZQLocalAgent::Initialize(ZQMessageQ& queue, const ZQSTRING& moduleName) {
    static constexpr const char* kMethod = "ZQLocalAgent::Initialize";
    KernelTrace trace(kMethod);
    ZQSTRING program;
    ZQRC rc = AgentModule(moduleName, program, kMethod);
    if (rc != 0) return rc;
    rc = startProcess(program);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kLocalAgentNotStarted, ZQSTRING(), 0, {program});
        return rc;
    }
    ZQKernelMessage notice;
    notice.Reset();
    rc = ReceiveStartMessageReply(notice, queue);
    if (rc == 0) rc = AcceptStartNotice(notice, queue, kMethod);
    // An agent whose notice carried its own failure ends by itself.
    if (rc != 0 && rc != srvcode::kAgentStartFailed) (void)Terminate(queue);
    return rc;
}

ZQRC ZQLocalAgent::startProcess(const ZQSTRING& program) {
    process.reset(ZQabsFactory::Instance()->CreateProcessW(program, ZQSTRING(), startArguments, 0));
    if (!memoryAvailable()) {
        ZQRC rc;
        logRunTimeError(rc, "ZQLocalAgent::Initialize", srvcode::kAgentMemoryProbe, ZQSTRING(), 0);
        return rc;
    }
    if (!siteUserId.empty() && !sitePassword.empty()) return process->StartProcess(siteUserId, sitePassword);
    return process->StartProcess();
}

// A wait of 0 only asks whether the process has ended, so the start wait can call this between its
// slices.
bool ZQLocalAgent::agentEnded() { return process && process->WaitForEnd(0); }

ZQRC ZQLocalAgent::Shutdown(ZQMessageQ& queue, int waitForReply) {
    KernelTrace trace("ZQLocalAgent::Shutdown");
    StopWatching();  // its end is expected now
    ZQRC rc = ZQDBAgent::Shutdown(queue, waitForReply);
    if (!process) return rc;  // terminated already
    ZQRC read;
    const int timeout = startStopTimeout(read);
    // An unreadable or non-positive time-out leaves nothing to wait for, so the process is
    // terminated at once. With 5000 it gets up to 5000 ms, and if it ends in that time the base's
    // result stands.
    if (read != 0 || timeout < 1 || !process->WaitForEnd(static_cast<unsigned>(timeout))) rc = Terminate(queue);
    return rc;
}

ZQRC ZQLocalAgent::Terminate(ZQMessageQ&) {
    static constexpr const char* kMethod = "ZQLocalAgent::Terminate";
    KernelTrace trace(kMethod);
    ZQRC rc;
    StopWatching();
    if (process && !process->WaitForEnd(0)) {
        rc = process->TerminateProcess();
        if (rc != 0) logRunTimeError(rc, kMethod, srvcode::kLocalAgentNotEnded, ZQSTRING(), 0);
    }
    // Dropped even when the termination failed: GetProcessId then gives 0, and a second Terminate
    // has nothing to do and returns success.
    process.reset();
    return rc;
}
