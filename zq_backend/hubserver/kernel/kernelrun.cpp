// The kernel's run: Go and its start-up, Initialize.
#include <chrono>
#include <string>
#include <thread>

#include "ZQConfiguration.h"
#include "ZQDispatcher.h"
#include "ZQKernel.h"
#include "ZQKernelLogger.h"
#include "ZQProcessManager.h"
#include "kernelreport.h"
#include "kernelsettings.h"
#include "kerneltrace.h"
#include "qmdtrace.h"
#include "servercodes.h"
#include "trace.h"
#include "tracelevels.h"

namespace {

constexpr const char* kInitialize = "ZQKernel::Initialize";
constexpr const char* kExecutable = "HUBSERVER";
constexpr const char* kScheduleModeRow = "INITSCHEDULEMODE";

// The runtime's trace level for a kernel level: up to 2 none, 3 and 4 the
// runtime's enter and exit lines (3), from 5 on the same level.
int basertLevelFor(int kernelLevel) {
    if (kernelLevel <= 2) return 0;
    return kernelLevel <= 4 ? 3 : kernelLevel;
}

}  // namespace

// Each stage runs only if the one before it gave 0, but Terminate runs in any case, so it must
// cope with a start that stopped half way. Its own result is dropped: the caller gets the first
// failure. The choice between RestartJobs and CleanUpOldJobs rests on automaticScheduling, which
// Initialize sets from the configuration.
ZQRC ZQKernel::Go(bool logStream, const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                  const ZQSTRING& password) {
    KernelTrace trace("ZQKernel::Go");
    ZQRC rc = Initialize(database, prefix, userId, password);
    (void)ZQProcessManager::getInstance();  // before any job runs, whatever the start gave
    if (rc == 0) rc = automaticScheduling ? RestartJobs() : CleanUpOldJobs();
    if (rc == 0) rc = ProcessMessages(logStream);
    (void)Terminate();  // reported where it failed
    return rc;
}

ZQRC ZQKernel::Initialize(const ZQSTRING& database, const ZQSTRING& /*prefix*/, const ZQSTRING& userId,
                          const ZQSTRING& /*password*/) {
    KernelTrace trace(kInitialize);
    // Set a first time with an empty host name, because a failure in AwaitLogger or
    // ResolveKernelAddress is reported before the kernel's host is known, and fillReported takes
    // its names from these settings.
    setKernelTraceSettings(programTraceLevel, ZQSTRING(), kExecutable);
    ZQRC rc = AwaitLogger(database, userId);
    if (rc != 0) return rc;
    if ((rc = ResolveKernelAddress()) != 0) return rc;
    SetTraceLevels();
    // Set again now that the address is resolved, and after SetTraceLevels, which may have changed
    // programTraceLevel.
    setKernelTraceSettings(programTraceLevel, kernelAddress.getHostName(), kExecutable);

    const unsigned port = static_cast<unsigned>(kernelAddress.getPort());
    if (programTraceLevel > 1) kernelTidLine("Create Kernel's Main Message queue on port" + std::to_string(port));
    if ((rc = mainQueue.Create(port, kMainQueueBacklog)) != 0) {
        logRunTimeError(rc, kInitialize, srvcode::kMainQueueNotCreated, ZQSTRING(), 0,
                        {ZQSTRING::number(static_cast<long>(port))});
        return rc;
    }
    // Set only once Create has succeeded, so a failed Create leaves it as it was. The dispatcher
    // comes after this point because it is handed the queue.
    queueOpen = true;
    if ((rc = ZQDispatcher::Instance()->Initialize(mainQueue)) != 0) {
        // logKernelContext leaves rc alone, so Go returns the dispatcher's own code. After
        // logRunTimeError, as for the queue above, it returns the server's message number instead.
        logKernelContext(rc, kInitialize, srvcode::kAgentPoolNotPrepared, ZQSTRING(), 0);
        return rc;
    }
    const ZQSTRING mode = ZQConfiguration::getValueString(COMP_RTK, kScheduleModeRow, rc);
    if (rc != 0) {
        logRunTimeError(rc, kInitialize, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kScheduleModeRow});
        return rc;
    }
    // Exactly "AUTOMATIC": any other text, "automatic" too, is the manual mode.
    automaticScheduling = mode == ZQSTRING("AUTOMATIC");
    if ((rc = scheduler.Start(automaticScheduling ? 1 : 0)) != 0) {
        logKernelContext(rc, kInitialize, srvcode::kSchedulerNotStarted, ZQSTRING(), 0);
        return rc;
    }
    // Reached only when the queue, the dispatcher and the scheduler have all started; each earlier
    // failure returns with runState unchanged.
    runState = 1;
    traceWrite("ZQKernel::Initialize: Server Started");
    (void)ZQKernelLogger::Event(srvcode::kEventServerStarted);  // the first one reached the logger
    return rc;
}

// The start event until the logger takes it: the logger records the start,
// and the server's reports reach it from then on.
ZQRC ZQKernel::AwaitLogger(const ZQSTRING& database, const ZQSTRING& userId) {
    const KernelWait wait = loggerWait();
    ZQRC rc;
    for (int attempt = 1; attempt <= wait.tries; ++attempt) {
        if (programTraceLevel > 1) kernelTidLine("ZQKernel::Initialize: Waiting for Logger");
        if ((rc = ZQKernelLogger::Event(srvcode::kEventServerStarted)) == 0) {
            traceWrite("ZQKernel::Initialize: Logger is already up");
            return rc;
        }
        // The pause also follows the last failed try: 3 tries with a pause of 500 ms wait 1500 ms
        // before the failure is reported.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait.pauseMs));
    }
    // The reporter puts kLoggerNotReached into rc and keeps the last try's code as secondary code.
    // With wait.tries at 0 the loop is skipped and rc is still 0, yet the start fails here all the
    // same.
    logRunTimeError(rc, kInitialize, srvcode::kLoggerNotReached, ZQSTRING(), 0, {database, userId});
    return rc;
}

void ZQKernel::SetTraceLevels() {
    // A level set before the start wins; only 0 is replaced by the configured one. The runtime's
    // level below follows from the result, so a kernel level of 4 gives 3 there and 5 gives 5,
    // while the QMD level is read separately.
    if (programTraceLevel == 0) programTraceLevel = traceLevel(COMP_RTK);
    const int qmdLevel = traceLevel(COMP_QMD);
    setDebugQMD(qmdLevel);
    const int basertLevel = basertLevelFor(programTraceLevel);
    setDebugBasert(basertLevel);
    traceWrite("vkkernel::Initialize()");
    traceWrite("DW Server Version: 8.1.0");
    traceWrite("Current CSD level: 8.1.0.0");
    traceWrite("Kernel Trace Level = " + std::to_string(programTraceLevel));
    traceWrite("Basert Trace Level = " + std::to_string(basertLevel));
    traceWrite("QMD Trace Level = " + std::to_string(qmdLevel));
    traceWrite("Kernel Host Name = " + kernelAddress.getHostName().toAscii());
    traceWrite(std::string("Kernel Executable Name = ") + kExecutable);
}
