/*
 * Runs the work routine as a service and carries a stop request from the control handler to the
 * waiting serviceMain. start passes the table to the dispatcher; serviceMain then registers the
 * handler, creates the stop event, starts the work thread and blocks in awaitStop until stop
 * signals the event, after which cleanUp reports stopped. The static routines reach the object
 * through gInstance. The order matters: the status handle must exist before a status is reported,
 * and stopRequested holds a stop that arrives before the event exists.
 */
#include "ZQNTService.h"

#include <mutex>
#include <string>
#include <vector>

#include "ZQabsEventSemaphore.h"
#include "ZQabsFactory.h"
#include "failure.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

std::atomic<ZQNTService*> gInstance{nullptr};

// The start-argument block of the work thread and the texts it points at;
// both live until the process ends, as the work thread may outlive the shell.
tThreadArgs gStartArgs;
std::vector<std::string> gStartTexts;

// The failure of the last call that serviceMain reports as its exit code.
thread_local int gLastError = 0;

void handlerDetail(const char* text) {
    if (getDebugBasert() > 3) traceDetail(kBasertTsSpaced, text);
}

}  // namespace

ZQNTService::ZQNTService(const ZQSTRING& name, std::uint32_t type, ZQThreadRoutine work)
    : serviceName(name), serviceType(type), workRoutine(work), nameText(name.toAscii()) {
    BasertTrace trace("ZQNTService::ZQNTService()");
    ZQNTService* none = nullptr;
    // Only the shell that finds the slot empty gets a table; without one, start goes straight to
    // its failure return.
    if (gInstance.compare_exchange_strong(none, this)) {
        serviceTable = std::make_unique<win::ServiceTableEntry[]>(2);
        serviceTable[0] = {nameText.c_str(), &ZQNTService::serviceMain};
        serviceTable[1] = {nullptr, nullptr};
    }
}

ZQNTService::~ZQNTService() {
    BasertTrace trace("ZQNTService::~ZQNTService()");
    ZQNTService* self = this;
    // Clears the slot only if it holds this shell, so destroying an inert one leaves the active
    // instance in place.
    gInstance.compare_exchange_strong(self, nullptr);
}

ZQNTService* ZQNTService::instance() { return gInstance.load(); }

ZQRC ZQNTService::start() {
    BasertTrace trace("ZQNTService::start()");
    int error = 0;
    if (serviceTable && win::startServiceCtrlDispatcher(serviceTable.get(), error)) return ZQRC();
    return makeFailure(
        {.code = zqcode::kNotService, .method = "ZQNTService::start()", .tokens = {serviceName}});
}

void ZQNTService::serviceMain(int argc, char** argv) {
    BasertTrace trace("ZQNTService::serviceMain()");
    ZQNTService* service = instance();
    if (!service) return;
    gLastError = 0;
    // Each step runs only if the one before it succeeded; the first failure skips to the last
    // cleanUp, which takes its code from gLastError.
    if (service->registerEventHandler() && service->createStopEvent() &&
        service->updateSvcCtrlMgr(win::kServiceStartPending, 1000, 2, 0, 0) &&
        service->setUP(argc, argv)) {
        service->awaitStop();
        service->cleanUp(0);
        return;
    }
    service->cleanUp(static_cast<std::uint32_t>(gLastError));
}

void ZQNTService::handleServiceEvent(std::uint32_t control) {
    BasertTrace trace("ZQNTService::handleServiceEvent()");
    ZQNTService* service = instance();
    if (!service) return;
    switch (control) {
        case win::kControlInterrogate:
            handlerDetail("Send current status to SCM");
            return;
        case win::kControlShutdown:
            handlerDetail("NT system shutdown");
            return;
        case win::kControlStop:
            handlerDetail("Stop the service");
            break;
        default:
            break;
    }
    // Reported before stop: the other way round, serviceMain could wake and report stopped first,
    // with this pending status following it.
    service->updateSvcCtrlMgr(win::kServiceStopPending, 5000, 1, 0, 0);
    service->stop();
}

bool ZQNTService::registerEventHandler() {
    BasertTrace trace("ZQNTService::registerEventHandler()");
    statusHandle = win::registerServiceCtrlHandler(nameText.c_str(), &ZQNTService::handleServiceEvent,
                                                   gLastError);
    if (!statusHandle) return false;
    return updateSvcCtrlMgr(win::kServiceStartPending, 5000, 1, 0, 0);
}

bool ZQNTService::createStopEvent() {
    std::unique_ptr<ZQabsEventSemaphore> event(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
    if (!event || event->state != 1) {
        gLastError = ENOMEM;
        return false;
    }
    // Under the lock a concurrent stop either finds the event and signals it, or has left
    // stopRequested for the check below.
    std::lock_guard<std::mutex> lock(eventMutex);
    // A stop that came before the event stops the service at once.
    // The event exists (state 1), so setting it cannot fail.
    if (stopRequested) (void)event->SetSignal();
    stopEvent = std::move(event);
    return true;
}

void ZQNTService::awaitStop() {
    // Only this thread replaces the event, so it may wait without the lock.
    while (stopEvent && stopEvent->Wait(ZQ_INFINITE) != 0) {
    }
}

bool ZQNTService::setUP(int argc, char** argv) {
    BasertTrace trace("ZQNTService::setUP()");
    gStartTexts.assign(argv, argv + argc);
    gStartArgs.argc = argc;
    // Parameters past kMaxArgs are dropped while argc keeps the full count: with 13 parameters,
    // argc is 13 but only argv[0] to argv[10] are filled. A reader has to respect both bounds.
    for (int i = 0; i < tThreadArgs::kMaxArgs; ++i)
        gStartArgs.argv[i] = i < argc ? gStartTexts[static_cast<std::size_t>(i)].data() : nullptr;
    // Set first: the work routine may look at it as soon as it runs.
    running = 1;
    workThread.reset(ZQabsFactory::Instance()->CreateThread(workRoutine, &gStartArgs));
    if (!workThread || workThread->StartThread() != 0) {
        running = 0;
        workThread.reset();
        gLastError = EAGAIN;
        return false;
    }
    // If this report fails, the thread has already been started; updateSvcCtrlMgr has then called
    // stop, and serviceMain goes on to cleanUp.
    return updateSvcCtrlMgr(win::kServiceRunning, 0, 0, 0, 0);
}

void ZQNTService::stop() {
    BasertTrace trace("ZQNTService::stop()");
    running = 0;
    std::lock_guard<std::mutex> lock(eventMutex);
    stopRequested = true;
    if (stopEvent) (void)stopEvent->SetSignal();  // it exists (createStopEvent): cannot fail
}

void ZQNTService::cleanUp(std::uint32_t error) {
    BasertTrace trace("ZQNTService::cleanUp()");
    {
        // Keeps a stop on the control thread from signalling an event that is being destroyed; a
        // later one finds null and only sets the flags.
        std::lock_guard<std::mutex> lock(eventMutex);
        stopEvent.reset();
    }
    if (statusHandle) updateSvcCtrlMgr(win::kServiceStopped, 0, 0, error, 0);
    // Deleting the thread object leaves the thread running.
    workThread.reset();
}

bool ZQNTService::updateSvcCtrlMgr(std::uint32_t state, std::uint32_t waitHint, std::uint32_t checkPoint,
                                   std::uint32_t win32ExitCode, std::uint32_t specificExitCode) {
    BasertTrace trace("ZQNTService::updateSvcCtrlMgr()");
    win::ServiceStatus status;
    status.serviceType = serviceType;
    status.currentState = state;
    const bool pending = state == win::kServiceStartPending || state == win::kServiceStopPending;
    status.controlsAccepted = pending ? 0 : win::kAcceptStop | win::kAcceptShutdown;
    status.win32ExitCode = win32ExitCode;
    status.serviceSpecificExitCode = specificExitCode;
    status.checkPoint = checkPoint;
    status.waitHint = waitHint;
    if (win::setServiceStatus(statusHandle, status, gLastError)) return true;
    handlerDetail("Status update failed, shutdown the service");
    // This class's stop reports no status, so a failed report does not lead back here. It takes
    // eventMutex, so this method must not be called with that lock held.
    stop();
    return false;
}
