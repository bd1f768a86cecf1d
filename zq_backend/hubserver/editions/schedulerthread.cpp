// The scheduler's thread: Start and Stop, the loop that starts the due
// editions, the first pass over overdue editions and the populate request.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "RuntimeClock.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "ZQScheduler.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kCalculate = "ZQScheduler::CalculateTimeToWait";
constexpr const char* kOverdue = "ZQScheduler::HandleOverDueEditions";
// How long the thread leaves the list to a waiting job, at most, in yields.
constexpr int kYieldsForWaiters = 10000;

bool ofProcess(const ZQBusinessEdition& e) { return e.getBVType() == ZQBusinessEdition::kProcessBVType; }

// The name an edition runs under: its process's, or its step's.
const ZQSTRING& runName(const ZQBusinessEdition& e) { return ofProcess(e) ? e.getProcessName() : e.getBusinessView(); }

void traceAt4(const char* text, std::string_view value = {}) {
    if (kernelTraceLevel() > 3) traceDetail(kKernelTs, text, value);
}

// The instant an edition falls due: the start of its second.
RuntimeClock::TimePoint dueInstant(const ZQBusinessEdition& e) {
    const auto seconds = static_cast<std::int32_t>(e.getScheduleTS().get_Stamp());
    return RuntimeClock::TimePoint(std::chrono::seconds(seconds));
}

}  // namespace

ZQRC ZQScheduler::Start(int initialMode) {
    static constexpr const char* kMethod = "ZQScheduler::Start";
    KernelTrace trace(kMethod);
    std::unique_lock life(lifeMutex);
    if (isRunning) return ZQRC();
    // A thread that Stop asked to end may still finish its last iteration:
    // two threads never serve the list.
    lifeChanged.wait(life, [this] { return liveThreads == 0; });
    // Set only now: a thread that Stop ended before it began marks the
    // overdue editions handled on its way, and the mode of this start must
    // not be overwritten by it.
    overdueHandled = initialMode;
    ZQRC rc = reload();
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kScheduledNotLoaded, ZQSTRING(), 0);
        return rc;
    }
    isRunning = 1;
    ++liveThreads;
    // The thread object only holds the handle: the thread runs on without it.
    const std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(StartScheduleThread, this));
    if ((rc = thread->StartThread()) != 0) {
        isRunning = 0;
        --liveThreads;
        logRunTimeError(rc, kMethod, srvcode::kScheduleThreadFailed, ZQSTRING(), 0);
    }
    return rc;
}

ZQRC ZQScheduler::reload() {
    static constexpr const char* kMethod = "ZQScheduler::Start";
    ZQRC rc = lock(kMethod);
    if (rc != 0) return rc;
    scheduledEditions.clear();
    rc = ZQBusinessEdition::GetScheduledEditions(scheduledEditions);
    (void)unlock(kMethod);
    return rc;
}

ZQRC ZQScheduler::Stop() {
    static constexpr const char* kMethod = "ZQScheduler::Stop";
    KernelTrace trace(kMethod);
    std::lock_guard life(lifeMutex);
    if (!isRunning) return ZQRC();
    // Under the list's lock: the thread sees the change whether it is
    // waiting or about to wait.
    const bool locked = lock(kMethod) == 0;
    isRunning = 0;
    ++changes;
    if (locked) (void)unlock(kMethod);
    wakeEvent.notify_all();
    return ZQRC();
}

void ZQScheduler::threadEnded() {
    std::lock_guard life(lifeMutex);
    isRunning = 0;
    --liveThreads;
    lifeChanged.notify_all();
}

std::uint32_t StartScheduleThread(void* argument) {
    static constexpr const char* kMethod = "StartScheduleThread";
    KernelTrace trace(kMethod);
    auto* scheduler = static_cast<ZQScheduler*>(argument);
    std::uint32_t code = 0;
    try {
        scheduler->ProcessSchedules();
    } catch (...) {
        ZQRC rc;
        logRunTimeError(rc, kMethod, srvcode::kScheduleThreadFailed, ZQSTRING(), 0);
        traceDetail("ZQTrace: ts =", "StartScheduleThread -> ZQ_K_ERR_START_SCHEDULE_THREAD");
        code = srvcode::kScheduleThreadFailed;
    }
    scheduler->threadEnded();
    return code;
}

void ZQScheduler::ProcessSchedules() {
    static constexpr const char* kMethod = "ZQScheduler::ProcessSchedules";
    KernelTrace trace(kMethod);
    if (lock(kMethod) != 0) return;  // reported: without its lock the list cannot be served
    ListLock list(*listMutex);
    std::unique_lock<ListLock> held(list, std::adopt_lock);
    int wait = overdueHandled ? CalculateTimeToWait() : HandleOverDueEditions();
    overdueHandled = 1;
    do {
        if (kernelTraceLevel() > 3) kernelTraceEnter(std::to_string(wait) + " (scheduler wait in milliseconds)");
        // Until the wait is over, a new first edition or a Stop.
        const std::uint64_t seen = changes;
        RuntimeClock::waitUntil(held, wakeEvent, waitEnd(wait), [&] { return changes != seen || !isRunning; },
                                ZQabsThread::StopToken());
        // Due when its time is not later than now; one start per iteration.
        if (!scheduledEditions.isEmpty() && !(scheduledEditions.first().getScheduleTS() > TimeStamp())) {
            (void)PopulateEdition();
            letWaitersIn(held);
        }
        wait = CalculateTimeToWait();
    } while (isRunning && !ZQabsThread::StopRequested());
}

// The wait in milliseconds is rounded up: it would end up to a millisecond
// after the first edition's instant. It ends at that instant itself.
RuntimeClock::TimePoint ZQScheduler::waitEnd(int wait) const {
    const RuntimeClock::TimePoint end = RuntimeClock::now() + std::chrono::milliseconds(wait);
    if (scheduledEditions.isEmpty()) return end;
    return std::min(end, dueInstant(scheduledEditions.first()));
}

void ZQScheduler::letWaitersIn(std::unique_lock<ListLock>& held) {
    if (lockWaiters == 0) return;
    // The list's mutex is not fair: without a pause the thread would take
    // it again at once, and a burst of due editions would shut jobs out.
    const std::uint64_t passes = lockPasses;
    held.unlock();
    for (int i = 0; i < kYieldsForWaiters && lockPasses == passes && lockWaiters > 0; ++i) std::this_thread::yield();
    held.lock();
}

int ZQScheduler::CalculateTimeToWait() {
    KernelTrace trace(kCalculate);
    if (scheduledEditions.isEmpty()) {
        traceAt4("ZQScheduler::CalculateTimeToWait - no entries in the schedule");
        return kDayMillis;
    }
    // To the instant the first edition falls due, not to a whole second.
    const auto left = dueInstant(scheduledEditions.first()) - RuntimeClock::now();
    const long long millis = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (kernelTraceLevel() > 3)
        traceDetail(kKernelTs, "ZQScheduler::CalculateTimeToWait - time to wait in seconds",
                    static_cast<long>(millis / 1000));
    if (millis < 0) traceAt4("ZQScheduler::CalculateTimeToWait - time to wait < 0 - reset to 0");
    if (millis > kDayMillis) traceAt4("ZQScheduler::CalculateTimeToWait - time to wait > one day - reset to one day");
    return static_cast<int>(std::clamp<long long>(millis, 0, kDayMillis));
}

int ZQScheduler::HandleOverDueEditions() {
    KernelTrace trace(kOverdue);
    // All overdue editions leave the list first: each is completed once,
    // even when its row cannot be written and the record is scheduled again.
    const TimeStamp now;
    ZQLIST<ZQBusinessEdition> overdue;
    while (!scheduledEditions.isEmpty() && scheduledEditions.first().getScheduleTS() < now)
        overdue.append(scheduledEditions.removeFirst());
    for (ZQBusinessEdition& e : overdue) {
        const ZQSTRING name = runName(e);
        traceAt4("ZQScheduler::HandleOverDueEditions - remove from scheduled editions, overdue", name.toAscii());
        ZQRC reported;
        logKernelError(reported, kOverdue, srvcode::kEditionOverdue, name, e.getEditionNumber());
        traceAt4("ZQScheduler::HandleOverDueEditions - call CompletePop.", name.toAscii());
        // The run never started: a schedule in mode 1 plans its next edition.
        ZQRC rc = ofProcess(e) ? e.CompletePopulationProcess(ZQBusinessEdition::kFailed)
                               : e.CompletePopulation(ZQBusinessEdition::kFailed);
        if (rc == 0) continue;
        logQMDError(rc, kOverdue, srvcode::kOverdueNotCompleted, name, e.getEditionNumber());
        // Its row is still scheduled: the next Start finds it again.
        (void)Unschedule(e);
    }
    if (scheduledEditions.isEmpty()) traceAt4("ZQScheduler::HandleOverDueEditions - scheduledEditions.isEmpty");
    const int wait = CalculateTimeToWait();
    if (kernelTraceLevel() > 3)
        traceDetail(kKernelTs, "ZQScheduler::HandleOverDueEditions - exit waitSeconds", static_cast<long>(wait / 1000));
    return wait;
}

ZQRC ZQScheduler::PopulateEdition() {
    static constexpr const char* kMethod = "ZQScheduler::PopulateEdition";
    KernelTrace trace(kMethod);
    // Taken out for good: a failed request loses only this start, and the
    // row, still in status 1, is loaded again by the next Start.
    const ZQBusinessEdition e = scheduledEditions.removeFirst();
    const ZQSTRING name = runName(e);
    if (kernelTraceLevel() > 1) traceDetail(kKernelTs, name.toAscii() + "... ZQScheduler::PopulateEdition, sched. popped");
    ZQKernelMessage request;
    ZQRC rc = addressToKernel(request, 0, 0);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kPopulateNotAddressed, e.getBusinessView(), e.getEditionNumber());
        return rc;
    }
    request.SetBVName(name);
    request.SetBENumber(static_cast<std::uint32_t>(e.getEditionNumber()));
    request.SetCommand(ofProcess(e) ? POPULATE_PROCESS : POPULATE_BV);
    if ((rc = request.Send()) != 0)
        logRunTimeError(rc, kMethod, srvcode::kPopulateNotSent, e.getBusinessView(), e.getEditionNumber());
    return rc;
}
