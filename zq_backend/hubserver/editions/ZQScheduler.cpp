// The scheduler's list: construction, Schedule and Unschedule.
#include "ZQScheduler.h"

#include "ZQabsFactory.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

ZQScheduler::ZQScheduler() : listMutex(ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING())) {
    KernelTrace trace("ZQScheduler::Constructor");
}

ZQScheduler::~ZQScheduler() {
    KernelTrace trace("ZQScheduler::Destructor");
    (void)Stop();
    std::unique_lock life(lifeMutex);
    // The thread works on this object's list and lock, so the members must not be destroyed before
    // it ends. The predicate is checked under lifeMutex, which also covers a thread that ended
    // before the wait began.
    lifeChanged.wait(life, [this] { return liveThreads == 0; });
}

ZQRC ZQScheduler::lock(const char* method) const {
    // Counted before the Acquire, so that a blocked caller is visible while it waits. lockPasses
    // goes up even when the Acquire fails: it counts finished attempts.
    ++lockWaiters;
    ZQRC rc = listMutex->Acquire();
    --lockWaiters;
    ++lockPasses;
    if (rc != 0) logRunTimeError(rc, method, srvcode::kMutexNotTaken, ZQSTRING(), 0);
    return rc;
}

ZQRC ZQScheduler::unlock(const char* method) const {
    ZQRC rc = listMutex->Release();
    if (rc != 0) logRunTimeError(rc, method, srvcode::kMutexNotGivenBack, ZQSTRING(), 0);
    return rc;
}

ZQRC ZQScheduler::Schedule(const ZQBusinessEdition& edition) {
    static constexpr const char* kMethod = "ZQScheduler::Schedule";
    KernelTrace trace(kMethod);
    if (ZQRC rc = lock(kMethod); rc != 0) return rc;
    // Before the first copy whose time is not earlier: a later insert of an
    // equal time comes first.
    std::size_t i = 0;
    while (i < scheduledEditions.entries() && scheduledEditions[i].getScheduleTS() < edition.getScheduleTS()) ++i;
    // With 10:00 and 11:00 listed, another 11:00 goes in at index 1 and the former one moves to 2.
    scheduledEditions.insertAt(i, edition);
    if (kernelTraceLevel() > 3)
        traceDetail(kKernelTs, "ZQScheduler::Schedule - insert edition at index", static_cast<long>(i));
    if (i == 0) {
        // A new first edition: the thread computes its wait again.
        ++changes;
        wakeEvent.notify_all();
    }
    // A failure here still leaves the copy in the list.
    return unlock(kMethod);
}

ZQRC ZQScheduler::Unschedule(const ZQBusinessEdition& edition) {
    static constexpr const char* kMethod = "ZQScheduler::Unschedule";
    KernelTrace trace(kMethod);
    if (kernelTraceLevel() > 3)
        traceDetail(kKernelTs, "ZQScheduler::UNSchedule edition", edition.getBusinessView().toAscii());
    if (ZQRC rc = lock(kMethod); rc != 0) return rc;
    for (std::size_t i = 0; i < scheduledEditions.entries(); ++i) {
        // Matched by number, not by time, so a copy is found even if the edition's schedule time
        // has changed since.
        if (scheduledEditions[i].getEditionNumber() != edition.getEditionNumber()) continue;
        (void)scheduledEditions.removeAt(i);
        break;
    }
    return unlock(kMethod);
}

ZQLIST<ZQBusinessEdition> ZQScheduler::Scheduled() const {
    static constexpr const char* kMethod = "ZQScheduler::Scheduled";
    ZQLIST<ZQBusinessEdition> copy;
    if (lock(kMethod) != 0) return copy;
    // Copied under the lock, so the caller can walk the result without holding it.
    copy = scheduledEditions;
    (void)unlock(kMethod);
    return copy;
}

int ZQScheduler::LiveThreads() const {
    std::lock_guard life(lifeMutex);
    return liveThreads;
}
