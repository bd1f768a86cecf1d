// The kernel's end: Shutdown ends the loop, Terminate what the kernel holds.
#include <algorithm>
#include <chrono>

#include "ZQDispatcher.h"
#include "ZQKernel.h"
#include "ZQKernelLogger.h"
#include "ZQProcessManager.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kTerminate = "ZQKernel::Terminate";
// The end takes in what still arrives until the port has been quiet this
// long, for at most kRefuseBoundMs: so that a request sent while the kernel
// ends (a second service stop) is answered rather than lost with the port.
constexpr unsigned kQuietMs = 100;
constexpr unsigned kRefuseBoundMs = 5000;

}  // namespace

ZQRC ZQKernel::Shutdown() {
    KernelTrace trace("ZQKernel::Shutdown");
    ZQRC rc = scheduler.Stop();
    if (rc != 0) logKernelContext(rc, "ZQKernel::Shutdown", srvcode::kSchedulerNotStopped, ZQSTRING(), 0);
    runState = kShuttingDown;
    // The process runs waiting for their steps end now (as cancelled).
    ZQProcessManager::getInstance()->wakeAll();
    return rc;
}

ZQRC ZQKernel::Terminate() {
    KernelTrace trace(kTerminate);
    // Every step runs whatever the one before gave: the requester of the
    // shutdown waits for its answer, and the logger for the stop event.
    ZQRC rc = ZQDispatcher::Instance()->Terminate(mainQueue);
    if (rc != 0) logKernelContext(rc, kTerminate, srvcode::kAgentsNotShutDown, ZQSTRING(), 0);
    if (queueOpen) {
        RefuseWhileEnding(kQuietMs, kRefuseBoundMs);
        // The port closes first, then what came in meanwhile is answered.
        ZQRC destroyed = mainQueue.Destroy(0);
        if (destroyed != 0) logRunTimeError(destroyed, kTerminate, srvcode::kMainQueueNotDestroyed, ZQSTRING(), 0);
        RefuseWhileEnding(0, 0);
        (void)mainQueue.Purge(ZQMessageQ::kAllMessages);  // nothing is left but what cannot be read
        queueOpen = false;
        if (rc == 0) rc = destroyed;
    }
    (void)ZQKernelLogger::Event(srvcode::kEventServerStopped);
    traceWrite("ZQKernel::Terminate: Server Stopped");
    if (shutdownRequest) {
        ZQRC result = rc;
        (void)shutdownRequest->NfyDone(result);  // a reply that cannot be sent is reported there
        shutdownRequest.reset();
    }
    ended = true;
    return rc;
}

void ZQKernel::RefuseWhileEnding(unsigned quietMs, unsigned boundMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    // Messages that cannot be read are dropped one by one; a queue that keeps
    // failing otherwise ends the wait.
    constexpr int kMostFailures = 1000;
    int failures = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (boundMs > 0 && left <= 0) return;
        const unsigned wait = boundMs == 0 ? 0 : static_cast<unsigned>(std::min<long long>(quietMs, left));
        ZQKernelMessage request;
        const ZQRC received = mainQueue.Receive(request, wait);
        if (received == zqcode::kQueueTimeout) return;
        if (received != 0) {
            if (++failures > kMostFailures) return;
            continue;
        }
        if (!request.GetReplyNeeded()) continue;
        ZQRC rc;
        // The request's own step and edition stay out: nothing is read for them now.
        logKernelError(rc, kTerminate, srvcode::kShuttingDown, ZQSTRING(), 0,
                       {ZQSTRING::number(static_cast<long>(request.GetCommand()))});
        answerRequest(request, ZQSTRING(mainQueue.LastSender()), rc);
    }
}
